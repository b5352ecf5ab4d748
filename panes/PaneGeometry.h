// PaneGeometry: where a log pane's parts go, worked out from plain figures
// (the room inside the frame, the scroll bars' thickness, the cell size, the
// text's line count and longest line) so that the view asks one value about
// its layout and tests check it without pixels. Both scroll bars show as
// needed; the layout already counts the ones it needs, so the bars' values
// are written once and the view does not have to settle by rounds.
#pragma once

#include "panes/LineColumn.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// One character cell of the pane's fixed-pitch font, and the widest digit
// of the line numbers.
struct CellSize
{
    int width = 7;
    int height = 12;
    int digitWidth = 7;
};

struct PaneFigures
{
    QSize area;         // inside the frame: gutter, text area and bars share it
    QSize barThickness; // the vertical bar's width, the horizontal bar's height
    int gutterSize = 0; // the gutter's least width; 0 for no gutter
    int markColumn = 0; // the link's events' marks at the gutter's left; 0 for none
    int timeColumn = 0; // the entries' times after the marks; 0 for none
    CellSize cell;
    qint64 lineCount = 1;
    qint64 longestLine = 0; // in bytes
    // Another pane's rows to line up with (0 for none): with fewer rows
    // than this pane, the view may scroll past the end until its first
    // line at the end is the other's.
    int lineUpRows = 0;
};

// How far the text is scrolled: the line at the top, pixels to the right.
struct ScrollOffsets
{
    qint64 firstLine = 0;
    int x = 0;
    bool operator==(const ScrollOffsets&) const = default;
};

class PaneGeometry
{
public:
    static constexpr int TextMargin = 2;   // between the gutter and the first column
    static constexpr int NumberMargin = 2; // either side of a line number

    explicit PaneGeometry(const PaneFigures& figures);

    int gutterWidth() const { return gutter; }
    // The gutter's left part that holds the marks of the link's events;
    // empty for none.
    QRect markColumn() const { return QRect(0, 0, in.markColumn, text.height()); }
    // The gutter's part after the marks that holds the entries' times; empty for none.
    QRect timeColumn() const { return QRect(in.markColumn, 0, in.timeColumn, text.height()); }
    bool verticalBar() const { return vertical; }
    bool horizontalBar() const { return horizontal; }
    QSize textArea() const { return text; } // the viewport
    int visibleRows() const;                // whole rows, at least one
    qint64 visibleColumns() const;          // whole cells
    qint64 verticalMax() const;             // the last first line
    int horizontalMax() const;              // pixels

    ScrollOffsets clamped(ScrollOffsets offsets) const;
    // The least scroll from offsets that shows the cell whole.
    ScrollOffsets showing(ScrollOffsets offsets, LineColumn cell) const;
    qint64 firstVisibleColumn(ScrollOffsets offsets) const;
    int columnX(ScrollOffsets offsets, qint64 column) const; // a cell's left edge
    // In text area coordinates. A row far above the view is pinned one row
    // above it, one far below at the last row an int can place.
    QRect cellRect(ScrollOffsets offsets, LineColumn cell) const;
    // The line under the point (kept inside the text) and the cell boundary
    // nearest to it (never before the line's start; the caller knows where
    // the line ends).
    LineColumn cellAt(ScrollOffsets offsets, QPoint point) const;
    // The cell the point lies in, when it lies on a line of the text (the
    // caller knows where the line ends); none left of the first column.
    std::optional<LineColumn> cellUnder(ScrollOffsets offsets, QPoint point) const;

private:
    int rowsIn(int height) const;
    qint64 contentWidth() const;
    int wantedGutter(QSize textArea) const;

    PaneFigures in;
    int gutter = 0;
    bool vertical = false;
    bool horizontal = false;
    QSize text;
};
