// SendBoxText: the send box's text without a widget: the characters, the
// cursor and its selection anchor, the maximum length, word and character
// steps, and undo/redo. Every edit reports what it changed, so the widget
// can update its layout for that range alone.
#pragma once

#include <QString>
#include <utility>
#include <vector>

class SendBoxText
{
public:
    // What an edit did: at `position`, `removed` (its text in removedText)
    // was replaced by `inserted` characters.
    struct Change
    {
        int position = 0;
        int removed = 0;
        int inserted = 0;
        QString removedText;
        bool any() const { return removed > 0 || inserted > 0; }
    };

    // Consecutive edits of one kind at adjoining places undo as one step.
    enum class EditKind { Other, Typing, Backspace, DeleteForward };

    static constexpr int DefaultMaxLength = 32767;
    // The oldest undo steps are forgotten beyond these, so that a box that
    // is filled and sent all day does not keep every send.
    static constexpr int HistorySteps = 1000;
    static constexpr qsizetype HistoryCharacters = 8 * 1024 * 1024;

    const QString& text() const { return chars; }
    int length() const { return int(chars.size()); }
    int cursor() const { return cursorAt; }
    int anchor() const { return anchorAt; }
    bool hasSelection() const { return cursorAt != anchorAt; }
    int selectionStart() const { return std::min(cursorAt, anchorAt); }
    int selectionEnd() const { return std::max(cursorAt, anchorAt); }
    QString selectedText() const;

    int maxLength() const { return limit; }
    // A shorter limit cuts the text.
    Change setMaxLength(int maxLength);

    // Replaces everything, cursor at the end; the undo history starts anew.
    Change setText(const QString& text);

    // Moves the cursor (kept on a character boundary), taking the anchor
    // along unless `select`.
    void moveCursor(int position, bool select = false);
    void setSelection(int anchor, int cursor);
    void selectAll() { setSelection(0, length()); }

    // Replaces the selection with text, cut to the maximum length.
    Change insert(const QString& text, EditKind kind = EditKind::Other);
    Change removeSelection();
    // Remove the selection if there is one, else the character (or word)
    // before or after the cursor.
    Change backspace();
    Change deleteForward();
    Change deleteWordBackward();
    Change deleteWordForward();

    bool canUndo() const { return done > 0; }
    bool canRedo() const { return done < history.size(); }
    Change undo();
    Change redo();
    // The next edit starts an undo step of its own.
    void endUndoGroup() { groupOpen = false; }

    // Neighbouring cursor positions: never inside a surrogate pair or
    // before a combining mark.
    int previousCharacter(int position) const;
    int nextCharacter(int position) const;
    int snapToCharacter(int position) const;
    // Start of the word before `position`, start of the next word after it
    // (a word is a run of letters and digits, or of other symbols).
    int previousWordStart(int position) const;
    int nextWordStart(int position) const;
    // The word (or run of spaces) at `position`, for a double click.
    std::pair<int, int> wordAt(int position) const;

private:
    struct Edit
    {
        int position;
        QString removed;
        QString inserted;
        int cursorBefore, anchorBefore;
        EditKind kind;
    };

    Change replace(int start, int end, const QString& text, EditKind kind);
    bool mergeIntoLast(const Edit& edit);
    void forgetOldestSteps();
    int characterClass(int position) const;

    QString chars;
    int cursorAt = 0;
    int anchorAt = 0;
    int limit = DefaultMaxLength;
    std::vector<Edit> history;
    size_t done = 0; // history[0, done) is applied; the rest can be redone
    bool groupOpen = false;
};
