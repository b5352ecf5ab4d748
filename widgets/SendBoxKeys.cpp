/*
 * Turns a key press into an editing command or into text to type. sendBoxCommandFor() first looks
 * the key up in a fixed table for Shift and Ctrl, then falls back on the platform's standard
 * bindings. typedText() separately decides whether the key's text may be inserted. Both are plain
 * functions of the event and keep no state between calls.
 */
#include "widgets/SendBoxKeys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <iterator>

namespace {

using Command = SendBoxCommand;

// Shift turns a move into a selection and Ctrl widens a character step to a word: Ctrl+Shift+Left
// gives SelectPreviousWord. None means that this table has no answer, and the caller then tries
// the platform's bindings.
Command withShiftAndControl(int key, bool shift, bool control)
{
    const auto pick = [shift](Command move, Command select) { return shift ? select : move; };
    switch (key) {
    case Qt::Key_Left:
        return control ? pick(Command::MoveToPreviousWord, Command::SelectPreviousWord)
                       : pick(Command::MoveToPreviousChar, Command::SelectPreviousChar);
    case Qt::Key_Right:
        return control ? pick(Command::MoveToNextWord, Command::SelectNextWord)
                       : pick(Command::MoveToNextChar, Command::SelectNextChar);
    // Ctrl makes no difference to Home and End, as the box has a single line.
    case Qt::Key_Home:
        return pick(Command::MoveToStart, Command::SelectToStart);
    case Qt::Key_End:
        return pick(Command::MoveToEnd, Command::SelectToEnd);
    case Qt::Key_Backspace:
        return control ? Command::DeleteStartOfWord : Command::Backspace;
    case Qt::Key_Delete:
        // Ctrl is tested before Shift, so Ctrl+Shift+Delete deletes to the end of the word and
        // does not cut.
        if (control) return Command::DeleteEndOfWord;
        return shift ? Command::Cut : Command::Delete;
    case Qt::Key_Insert:
        if (shift && !control) return Command::Paste;
        if (control && !shift) return Command::Copy;
        return Command::None;
    }
    // Below are letters, which are commands with Ctrl alone; without it they must stay None so
    // that they can be typed.
    if (!control) return Command::None;
    switch (key) {
    case Qt::Key_Z:
        return shift ? Command::Redo : Command::Undo;
    case Qt::Key_Y:
        return shift ? Command::None : Command::Redo;
    case Qt::Key_X:
        return shift ? Command::None : Command::Cut;
    case Qt::Key_C:
        return shift ? Command::None : Command::Copy;
    case Qt::Key_V:
        return shift ? Command::None : Command::Paste;
    case Qt::Key_A:
        return shift ? Command::None : Command::SelectAll;
    }
    return Command::None;
}

// The platform's own bindings for the same commands (macOS and Emacs-style keys).
Command fromPlatformBindings(const QKeyEvent& event)
{
    // Built once, on the first call. The first matching row wins, so order matters where a
    // platform binds one key to two of these.
    static const struct
    {
        QKeySequence::StandardKey key;
        Command command;
    } bindings[] = {
        {QKeySequence::MoveToPreviousChar, Command::MoveToPreviousChar},
        {QKeySequence::MoveToNextChar, Command::MoveToNextChar},
        {QKeySequence::MoveToPreviousWord, Command::MoveToPreviousWord},
        {QKeySequence::MoveToNextWord, Command::MoveToNextWord},
        {QKeySequence::MoveToStartOfLine, Command::MoveToStart},
        {QKeySequence::MoveToEndOfLine, Command::MoveToEnd},
        {QKeySequence::SelectPreviousChar, Command::SelectPreviousChar},
        {QKeySequence::SelectNextChar, Command::SelectNextChar},
        {QKeySequence::SelectPreviousWord, Command::SelectPreviousWord},
        {QKeySequence::SelectNextWord, Command::SelectNextWord},
        {QKeySequence::SelectStartOfLine, Command::SelectToStart},
        {QKeySequence::SelectEndOfLine, Command::SelectToEnd},
        {QKeySequence::SelectAll, Command::SelectAll},
        {QKeySequence::Backspace, Command::Backspace},
        {QKeySequence::Delete, Command::Delete},
        {QKeySequence::DeleteStartOfWord, Command::DeleteStartOfWord},
        {QKeySequence::DeleteEndOfWord, Command::DeleteEndOfWord},
        {QKeySequence::Undo, Command::Undo},
        {QKeySequence::Redo, Command::Redo},
        {QKeySequence::Cut, Command::Cut},
        {QKeySequence::Copy, Command::Copy},
        {QKeySequence::Paste, Command::Paste},
    };
    for (const auto& binding : bindings) {
        if (event.matches(binding.key)) return binding.command;
    }
    return Command::None;
}

} // namespace

SendBoxCommand sendBoxCommandFor(const QKeyEvent& event)
{
    // Up and Down belong to the window, whatever the platform binds to them.
    if (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down) return Command::None;
    // The keypad flag comes with number pad keys and would otherwise keep them out of the table
    // below.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // With Alt or Meta held, the fixed table is skipped and the platform's bindings alone decide.
    if (!(modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier))) {
        const Command command = withShiftAndControl(event.key(), modifiers & Qt::ShiftModifier,
                                                    modifiers & Qt::ControlModifier);
        if (command != Command::None) return command;
    }
    return fromPlatformBindings(event);
}

QString typedText(const QKeyEvent& event)
{
    const QString text = event.text();
    // The first character stands for the whole text. Backspace and Enter carry control characters
    // and give nothing; half a surrogate pair does not count as printable by itself, so it is let
    // through explicitly, or emoji could not be typed.
    if (text.isEmpty() || !(text.at(0).isPrint() || text.at(0).isSurrogate())) return {};
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl+Alt is AltGr on some systems; Ctrl, Alt or Meta alone make a shortcut.
    const bool altGr = (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
    if (!altGr && (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    return text;
}
