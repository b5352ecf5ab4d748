// Where a key sends a pane's caret: the arrows, Home and End (with Ctrl, the
// text's ends), Page Up and Page Down, each with Shift to extend the
// selection. Pure: the text is known only by its line count and lengths.
#pragma once

#include "panes/LineColumn.h"

#include <Qt>
#include <functional>
#include <optional>

struct TextLines
{
    qint64 count = 1;
    std::function<qint64(qint64 line)> length; // without the line end
};

struct CaretState
{
    LineColumn caret;
    // The column Up and Down aim for across short lines, -1 when none yet.
    qint64 wantedColumn = -1;
    qint64 firstLine = 0; // Page Up and Down move the view as well
};

struct CaretMove
{
    CaretState state;
    bool extend = false; // the selection's anchor stays where it is
};

// The move for a key the pane handles, or nothing for any other key. A
// Page Down may leave firstLine past the last one: the view keeps it in range.
std::optional<CaretMove> caretMoveForKey(const CaretState& now, int key,
                                         Qt::KeyboardModifiers modifiers, const TextLines& lines,
                                         int pageRows);
