// Drawing a log pane: the rows of text in view, every byte in its own cell
// with the selection behind it, and the line numbers down the gutter. The
// view decides what to draw; this only draws it.
#pragma once

#include "log/TimeStyle.h"
#include "panes/ControlInk.h"
#include "panes/PaneFont.h"
#include "panes/PaneGeometry.h"
#include "traffic/TextEncoding.h"

#include <QColor>
#include <QFont>
#include <QPalette>

class LogView;
class PaneText;
class QPainter;

struct PanePainter
{
    const PaneText& text;
    const PaneGeometry& geometry;
    ScrollOffsets view;
    const CellMetrics& cells;
    const QFont& font;
    const QPalette& palette;
    QColor background;
    // The log whose entries' times the gutter shows; none for no times.
    const LogView* times = nullptr;
    // How the bytes read: a UTF-8 character is drawn once across its cells.
    TextEncoding encoding = TextEncoding::Windows1251;
    // The log whose events the gutter marks; none for no marks.
    const LogView* events = nullptr;
    // How the times read.
    TimeStyle timeStyle;

    // The rows that meet the area, with [selStart, selEnd) highlighted.
    void paintText(QPainter& painter, const QRect& area, qint64 selStart, qint64 selEnd) const;
    // Numbers for every row of the gutter, below the text too, in the
    // time column each entry's time on its first line, and in the mark
    // column a mark on each line with events.
    void paintLineNumbers(QPainter& painter, const QRect& gutter, const QColor& background,
                          const QColor& numbers) const;

private:
    void paintEventMarks(QPainter& painter, int rows) const;
    // The colours of a cell's text and of its control pictures.
    struct Ink
    {
        QColor text;
        std::array<QColor, ControlGroupCount> pictures;
    };
    struct Inks
    {
        Ink normal;
        Ink selected;
    };

    void paintRow(QPainter& painter, qint64 line, int y, qint64 selStart, qint64 selEnd,
                  const Inks& inks) const;
    // bytes hold the columns from firstColumn on; spans (cellSpans) the
    // same, or none where every byte is a character of its own.
    void drawCells(QPainter& painter, const QByteArray& bytes, const quint8* spans,
                   qint64 firstColumn, qint64 from, qint64 to, int y, const Ink& ink) const;
    void drawCharacter(QPainter& painter, const QByteArray& bytes, qint64 at, int span, int x,
                       int y) const;
};
