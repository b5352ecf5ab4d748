#include "panes/PanePainter.h"

#include "log/ControlNames.h"
#include "log/EntryTimes.h"
#include "log/LogView.h"
#include "log/PaneText.h"
#include "log/TrafficLog.h"
#include "panes/ControlPictures.h"
#include "panes/EventMarks.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <vector>

void PanePainter::paintText(QPainter& painter, const QRect& area, qint64 selStart,
                            qint64 selEnd) const
{
    const int rowHeight = cells.size.height;
    const int firstRow = std::max(0, area.top() / rowHeight);
    const int lastRow = area.bottom() / rowHeight;
    const QColor highlight = palette.color(QPalette::Highlight);
    const Inks inks{{palette.color(QPalette::Text), controlInks(background)},
                    {palette.color(QPalette::HighlightedText), controlInks(highlight)}};
    for (int row = firstRow; row <= lastRow; ++row) {
        const qint64 line = view.firstLine + row;
        if (line >= text.lineCount()) break;
        paintRow(painter, line, row * rowHeight, selStart, selEnd, inks);
    }
}

void PanePainter::paintLineNumbers(QPainter& painter, const QRect& gutter, const QColor& background,
                                   const QColor& numbers) const
{
    painter.fillRect(gutter, background);
    painter.setFont(font);
    painter.setPen(numbers);
    const QFontMetrics metrics(font);
    const int right = gutter.width() - PaneGeometry::NumberMargin;
    const int rowHeight = cells.size.height;
    const bool showTimes = times && !geometry.timeColumn().isEmpty();
    const int timeX = geometry.timeColumn().left() + PaneGeometry::NumberMargin;
    int rows = 0;
    for (qint64 row = 0; row * rowHeight < gutter.height(); ++row) {
        ++rows;
        const qint64 line = view.firstLine + row;
        const QString number = QString::number(line + 1);
        const int y = int(row) * rowHeight;
        painter.drawText(right - metrics.horizontalAdvance(number), y + cells.baseline, number);
        if (!showTimes || line >= text.lineCount()) continue;
        if (const std::optional<qint64> entry = times->entryBeginning(line))
            painter.drawText(timeX, y + cells.baseline,
                             entryTimeText(*times->log(), *entry, timeStyle));
    }
    if (events && !geometry.markColumn().isEmpty()) paintEventMarks(painter, rows);
}

void PanePainter::paintEventMarks(QPainter& painter, int rows) const
{
    const int rowHeight = cells.size.height;
    const int width = geometry.markColumn().width();
    for (const LogView::EventMark& mark :
         events->eventMarks(view.firstLine, view.firstLine + rows - 1))
        drawEventMark(painter,
                      QRect(0, int(mark.line - view.firstLine) * rowHeight, width, rowHeight),
                      mark.latest->kind);
}

void PanePainter::paintRow(QPainter& painter, qint64 line, int y, qint64 selStart, qint64 selEnd,
                           const Inks& inks) const
{
    const qint64 start = text.lineIndex(line);
    const qint64 length = text.lineLength(line);
    const qint64 firstColumn = geometry.firstVisibleColumn(view);
    const qint64 endColumn = std::min(length, firstColumn + geometry.visibleColumns() + 2);

    // The selected columns of this row; a selected line end shows as one cell.
    qint64 selFrom = 0, selTo = 0;
    if (selStart < selEnd) {
        const bool hasBreak = line + 1 < text.lineCount();
        selFrom = std::max(selStart, start) - start;
        selTo = std::min(selEnd - start, length + (hasBreak ? 1 : 0));
        if (selFrom < selTo) {
            const int x = geometry.columnX(view, selFrom);
            painter.fillRect(QRect(x, y, geometry.columnX(view, selTo) - x, cells.size.height),
                             palette.color(QPalette::Highlight));
        }
    }
    if (firstColumn >= endColumn) return;

    // In UTF-8 the three bytes on either side tell the characters the view
    // cuts; one cut at the left is drawn from its first cell, off the view.
    const bool utf8 = encoding == TextEncoding::Utf8;
    const qint64 base = utf8 ? std::max<qint64>(0, firstColumn - 3) : firstColumn;
    // A NUL is drawn as the NUL it was, though the text holds 0x01 for it.
    const QByteArray bytes =
        text.copyAsCame(start + base, (utf8 ? std::min(length, endColumn + 3) : endColumn) - base);
    std::vector<quint8> spans;
    qint64 drawFrom = firstColumn;
    if (utf8) {
        spans.resize(size_t(bytes.size()));
        cellSpans(bytes, encoding, spans.data());
        while (drawFrom > base && spans[size_t(drawFrom - base)] == 0)
            --drawFrom;
    }
    const quint8* spanOf = utf8 ? spans.data() : nullptr;
    const qint64 a = std::clamp(selFrom, firstColumn, endColumn);
    const qint64 b = std::clamp(selTo, a, endColumn);
    drawCells(painter, bytes, spanOf, base, drawFrom, a, y, inks.normal);
    drawCells(painter, bytes, spanOf, base, a, b, y, inks.selected);
    drawCells(painter, bytes, spanOf, base, b, endColumn, y, inks.normal);
}

// Every cell is drawn at its own column, so a glyph from a fallback font
// never shifts the ones after it; runs of ASCII, which the pane font has,
// go in one call when its spacing puts them on the cells anyway. A control
// byte is a picture of its name, drawn once and copied from then on.
void PanePainter::drawCells(QPainter& painter, const QByteArray& bytes, const quint8* spans,
                            qint64 firstColumn, qint64 from, qint64 to, int y, const Ink& ink) const
{
    if (from >= to) return;
    painter.setPen(ink.text);
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    const QSize cell(cells.size.width, cells.size.height);
    const auto printable = [](unsigned char b) { return b >= 0x20 && b < 0x7F; };
    const QFont* current = nullptr;
    auto useFont = [&](const QFont& wanted) {
        if (current != &wanted) painter.setFont(wanted);
        current = &wanted;
    };
    qint64 column = from;
    while (column < to) {
        const auto byte = static_cast<unsigned char>(bytes[column - firstColumn]);
        const int x = geometry.columnX(view, column);
        if (cells.asciiRuns && printable(byte)) {
            qint64 end = column + 1;
            while (end < to && printable(static_cast<unsigned char>(bytes[end - firstColumn])))
                ++end;
            useFont(cells.runFont);
            painter.drawText(
                x, y + cells.baseline,
                QString::fromLatin1(bytes.constData() + (column - firstColumn), end - column));
            column = end;
        } else if (isControlByte(byte)) {
            painter.drawPixmap(
                x, y,
                controlPicture(byte, cell, pixelRatio, ink.pictures[size_t(controlGroup(byte))]));
            ++column;
        } else if (const int span = spans ? spans[column - firstColumn] : 1; span != 1) {
            // The following cells of a character drawn from its first stay blank.
            useFont(font);
            if (span > 1) drawCharacter(painter, bytes, column - firstColumn, span, x, y);
            ++column;
        } else {
            useFont(font);
            const auto& texts =
                encoding == TextEncoding::Latin1 ? *cells.latin1Texts : *cells.cellTexts;
            painter.drawStaticText(QPointF(x, y + cells.baseline - cells.textTop), texts[byte]);
            ++column;
        }
    }
}

// A character of several bytes, centred on the cells of its bytes, so that
// it stands over them as their hex items do in the other pane.
void PanePainter::drawCharacter(QPainter& painter, const QByteArray& bytes, qint64 at, int span,
                                int x, int y) const
{
    const QString character = QString::fromUtf8(bytes.constData() + at, span);
    const qreal width = QFontMetricsF(font).horizontalAdvance(character);
    painter.drawText(QPointF(x + (span * cells.size.width - width) / 2, y + cells.baseline),
                     character);
}
