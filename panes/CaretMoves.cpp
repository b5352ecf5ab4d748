#include "panes/CaretMoves.h"

#include <algorithm>

namespace {

LineColumn lineEnd(const TextLines& lines, qint64 line)
{
    return {line, lines.length(line)};
}

// Up and Down keep aiming for the column they started from.
LineColumn towardLine(CaretState& state, const TextLines& lines, qint64 target)
{
    const LineColumn caret = state.caret;
    if (state.wantedColumn < 0)
        state.wantedColumn = std::min(caret.column, lines.length(caret.line));
    target = std::clamp<qint64>(target, 0, lines.count - 1);
    return {target, std::min(state.wantedColumn, lines.length(target))};
}

// Left and Right step over a line end (CR LF) as one place.
LineColumn left(const TextLines& lines, LineColumn caret)
{
    if (caret.column > 0) return {caret.line, caret.column - 1};
    return caret.line > 0 ? lineEnd(lines, caret.line - 1) : caret;
}

LineColumn right(const TextLines& lines, LineColumn caret)
{
    if (caret.column < lines.length(caret.line)) return {caret.line, caret.column + 1};
    return caret.line + 1 < lines.count ? LineColumn{caret.line + 1, 0} : caret;
}

} // namespace

std::optional<CaretMove> caretMoveForKey(const CaretState& now, int key,
                                         Qt::KeyboardModifiers modifiers, const TextLines& lines,
                                         int pageRows)
{
    const bool control = modifiers & Qt::ControlModifier;
    CaretMove move{now, bool(modifiers & Qt::ShiftModifier)};
    CaretState& state = move.state;
    const qint64 line = now.caret.line;
    bool vertical = false;
    switch (key) {
    case Qt::Key_Left:
        state.caret = left(lines, now.caret);
        break;
    case Qt::Key_Right:
        state.caret = right(lines, now.caret);
        break;
    case Qt::Key_Up:
        state.caret = towardLine(state, lines, line - 1), vertical = true;
        break;
    case Qt::Key_Down:
        state.caret = towardLine(state, lines, line + 1), vertical = true;
        break;
    case Qt::Key_PageUp:
        state.firstLine = std::max<qint64>(0, now.firstLine - pageRows);
        state.caret = towardLine(state, lines, line - pageRows), vertical = true;
        break;
    case Qt::Key_PageDown:
        state.firstLine = now.firstLine + pageRows;
        state.caret = towardLine(state, lines, line + pageRows), vertical = true;
        break;
    case Qt::Key_Home:
        state.caret = control ? LineColumn{} : LineColumn{line, 0};
        break;
    case Qt::Key_End:
        state.caret = lineEnd(lines, control ? lines.count - 1 : line);
        break;
    default:
        return std::nullopt;
    }
    if (!vertical) state.wantedColumn = -1;
    return move;
}
