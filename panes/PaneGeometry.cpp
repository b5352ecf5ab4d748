#include "panes/PaneGeometry.h"

#include <algorithm>
#include <climits>

namespace {

int toInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

int digitsOf(qint64 number)
{
    int digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

} // namespace

// A bar only takes room from the text area, so a bar found needed stays
// needed, and the gutter keeps the widest it was found to need: adding them
// until nothing changes gives the layout the scroll area shows once the
// bars' ranges are set, without settling back and forth.
PaneGeometry::PaneGeometry(const PaneFigures& figures)
    : in(figures), gutter(figures.gutterSize + figures.markColumn + figures.timeColumn)
{
    for (;;) {
        text =
            QSize(std::max(0, in.area.width() - gutter - (vertical ? in.barThickness.width() : 0)),
                  std::max(0, in.area.height() - (horizontal ? in.barThickness.height() : 0)));
        const bool needVertical = vertical || verticalMax() > 0;
        const bool needHorizontal = horizontal || horizontalMax() > 0;
        const int needGutter = std::max(gutter, wantedGutter(text));
        if (needVertical == vertical && needHorizontal == horizontal && needGutter == gutter)
            return;
        vertical = needVertical;
        horizontal = needHorizontal;
        gutter = needGutter;
    }
}

int PaneGeometry::rowsIn(int height) const
{
    return std::max(1, height / in.cell.height);
}

qint64 PaneGeometry::contentWidth() const
{
    return TextMargin + (in.longestLine + 1) * qint64(in.cell.width);
}

// Wide enough for the largest number any scroll position shows (the gutter
// numbers every row it has, below the text too), so that the text does not
// shift sideways while the view scrolls; the marks and times come on top.
int PaneGeometry::wantedGutter(QSize textArea) const
{
    const int columns = in.markColumn + in.timeColumn;
    if (in.gutterSize == 0) return columns;
    const int rowsDrawn = std::max(1, (textArea.height() + in.cell.height - 1) / in.cell.height);
    const qint64 largest =
        std::max<qint64>(0, in.lineCount - rowsIn(textArea.height())) + rowsDrawn;
    return columns +
           std::max(int(in.gutterSize), digitsOf(largest) * in.cell.digitWidth + 2 * NumberMargin);
}

int PaneGeometry::visibleRows() const
{
    return rowsIn(text.height());
}

qint64 PaneGeometry::visibleColumns() const
{
    return text.width() / in.cell.width;
}

qint64 PaneGeometry::verticalMax() const
{
    const int rows = in.lineUpRows > 0 ? std::min(visibleRows(), in.lineUpRows) : visibleRows();
    return std::max<qint64>(0, in.lineCount - rows);
}

int PaneGeometry::horizontalMax() const
{
    return toInt(contentWidth() - std::max(1, text.width()));
}

ScrollOffsets PaneGeometry::clamped(ScrollOffsets offsets) const
{
    return {std::clamp<qint64>(offsets.firstLine, 0, verticalMax()),
            std::clamp(offsets.x, 0, horizontalMax())};
}

ScrollOffsets PaneGeometry::showing(ScrollOffsets offsets, LineColumn cell) const
{
    const int rows = visibleRows();
    if (cell.line < offsets.firstLine)
        offsets.firstLine = cell.line;
    else if (cell.line >= offsets.firstLine + rows)
        offsets.firstLine = cell.line - rows + 1;

    const qint64 x = TextMargin + cell.column * in.cell.width;
    if (x < offsets.x + TextMargin)
        offsets.x = toInt(x - TextMargin);
    else if (x + in.cell.width > offsets.x + text.width())
        offsets.x = toInt(x + in.cell.width - text.width());
    return offsets;
}

qint64 PaneGeometry::firstVisibleColumn(ScrollOffsets offsets) const
{
    return std::max(0, offsets.x - TextMargin) / in.cell.width;
}

int PaneGeometry::columnX(ScrollOffsets offsets, qint64 column) const
{
    return toInt(TextMargin + column * in.cell.width) - offsets.x;
}

QRect PaneGeometry::cellRect(ScrollOffsets offsets, LineColumn cell) const
{
    const qint64 row =
        std::clamp<qint64>(cell.line - offsets.firstLine, -1, INT_MAX / in.cell.height - 1);
    return QRect(columnX(offsets, cell.column), int(row) * in.cell.height, in.cell.width,
                 in.cell.height);
}

LineColumn PaneGeometry::cellAt(ScrollOffsets offsets, QPoint point) const
{
    const qint64 row = point.y() < 0 ? -1 : point.y() / in.cell.height;
    const qint64 line = std::clamp<qint64>(offsets.firstLine + row, 0, in.lineCount - 1);
    const qint64 x = qint64(point.x()) + offsets.x - TextMargin;
    // Division truncates toward zero: a point just left of the text is column 0.
    const qint64 column = (x + in.cell.width / 2) / in.cell.width;
    return {line, std::max<qint64>(0, column)};
}

std::optional<LineColumn> PaneGeometry::cellUnder(ScrollOffsets offsets, QPoint point) const
{
    const qint64 x = qint64(point.x()) + offsets.x - TextMargin;
    if (point.y() < 0 || x < 0) return std::nullopt;
    const qint64 line = offsets.firstLine + point.y() / in.cell.height;
    if (line >= in.lineCount) return std::nullopt;
    return LineColumn{line, x / in.cell.width};
}
