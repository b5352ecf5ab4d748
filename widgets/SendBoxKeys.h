// Which editing command a key press means in the send box. Keys that are
// no command (Enter, Up, Down, Escape...) are left to the window.
#pragma once

#include <QString>

class QKeyEvent;

enum class SendBoxCommand {
    None,
    MoveToPreviousChar,
    MoveToNextChar,
    MoveToPreviousWord,
    MoveToNextWord,
    MoveToStart,
    MoveToEnd,
    SelectPreviousChar,
    SelectNextChar,
    SelectPreviousWord,
    SelectNextWord,
    SelectToStart,
    SelectToEnd,
    SelectAll,
    Backspace,
    Delete,
    DeleteStartOfWord,
    DeleteEndOfWord,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
};

SendBoxCommand sendBoxCommandFor(const QKeyEvent& event);
// The text a key press types, or nothing when it is a shortcut or a control key.
QString typedText(const QKeyEvent& event);
