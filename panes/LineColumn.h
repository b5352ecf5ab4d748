// A place in a pane's text as a line (from 0) and a column (bytes from the
// line's start), the terms layout and caret moves work in. A column one past
// the line's length lies between the CR and the LF of its line end.
#pragma once

#include <QtGlobal>

struct LineColumn
{
    qint64 line = 0;
    qint64 column = 0;
    bool operator==(const LineColumn&) const = default;
};
