/*
 * Edits the text and records how to take each edit back. Insertions and deletions work out a range
 * and pass it to replace(), which cuts the new text to the limit, changes the characters, places
 * the cursor and records the step. Undo and redo replay those records in either direction by
 * moving an index through the history. setText() and a cut by setMaxLength() bypass replace() and
 * empty the history instead, since its positions would no longer fit. Positions count UTF-16
 * units.
 */
#include "widgets/SendBoxText.h"

#include <algorithm>

namespace {

enum CharacterClass { Space, Word, Symbol };

// True when a boundary here would split a surrogate pair or part a mark from its letter. A low
// surrogate without its high half counts as a character of its own.
bool continuesCharacter(const QString& text, int position)
{
    const QChar c = text.at(position);
    return (c.isLowSurrogate() && position > 0 && text.at(position - 1).isHighSurrogate()) ||
           c.isMark();
}

} // namespace

QString SendBoxText::selectedText() const
{
    return chars.mid(selectionStart(), selectionEnd() - selectionStart());
}

SendBoxText::Change SendBoxText::setMaxLength(int maxLength)
{
    limit = std::max(0, maxLength);
    if (length() <= limit) return {};
    int keep = limit;
    // With limit 3 and two letters followed by an emoji (4 units), unit 2 is the emoji's first
    // half, so 2 units are kept.
    if (keep > 0 && chars.at(keep - 1).isHighSurrogate()) --keep; // not half a pair
    Change change{keep, length() - keep, 0, chars.mid(keep)};
    chars.truncate(keep);
    cursorAt = std::min(cursorAt, keep);
    anchorAt = std::min(anchorAt, keep);
    // Positions in the history no longer fit the text.
    history.clear();
    done = 0;
    groupOpen = false;
    return change;
}

// The history is cleared even if the text stays the same; in that case the returned Change is
// empty.
SendBoxText::Change SendBoxText::setText(const QString& text)
{
    history.clear();
    done = 0;
    groupOpen = false;
    QString next = text.left(limit);
    if (!next.isEmpty() && next.size() < text.size() && next.back().isHighSurrogate()) next.chop(1);
    Change change;
    if (next != chars) change = Change{0, length(), int(next.size()), chars};
    chars = next;
    cursorAt = anchorAt = length();
    return change;
}

void SendBoxText::moveCursor(int position, bool select)
{
    cursorAt = snapToCharacter(position);
    if (!select) anchorAt = cursorAt;
    // Closing the group makes typing after a cursor move a separate undo step.
    groupOpen = false;
}

void SendBoxText::setSelection(int anchor, int cursor)
{
    anchorAt = snapToCharacter(anchor);
    cursorAt = snapToCharacter(cursor);
    groupOpen = false;
}

SendBoxText::Change SendBoxText::insert(const QString& text, EditKind kind)
{
    return replace(selectionStart(), selectionEnd(), text, kind);
}

SendBoxText::Change SendBoxText::removeSelection()
{
    return replace(selectionStart(), selectionEnd(), QString(), EditKind::Other);
}

SendBoxText::Change SendBoxText::backspace()
{
    if (hasSelection()) return removeSelection();
    if (cursorAt == 0) return {};
    // One code point at a time, so an accent typed after its letter goes first.
    int start = cursorAt - 1;
    if (start > 0 && chars.at(start).isLowSurrogate() && chars.at(start - 1).isHighSurrogate())
        --start;
    return replace(start, cursorAt, QString(), EditKind::Backspace);
}

SendBoxText::Change SendBoxText::deleteForward()
{
    if (hasSelection()) return removeSelection();
    // At the end of the text the range is empty, and replace() then does nothing.
    return replace(cursorAt, nextCharacter(cursorAt), QString(), EditKind::DeleteForward);
}

SendBoxText::Change SendBoxText::deleteWordBackward()
{
    if (hasSelection()) return removeSelection();
    return replace(previousWordStart(cursorAt), cursorAt, QString(), EditKind::Other);
}

SendBoxText::Change SendBoxText::deleteWordForward()
{
    if (hasSelection()) return removeSelection();
    return replace(cursorAt, nextWordStart(cursorAt), QString(), EditKind::Other);
}

// Every recorded edit passes through here. Callers give a range with start <= end inside the text.
SendBoxText::Change SendBoxText::replace(int start, int end, const QString& text, EditKind kind)
{
    // What is being replaced frees its room first: with limit 10, a full text and 3 characters
    // selected, 3 may be inserted.
    const int room = limit - (length() - (end - start));
    QString fitted = text.left(std::max(0, room));
    if (fitted.size() < text.size() && !fitted.isEmpty() && fitted.back().isHighSurrogate())
        fitted.chop(1);
    // Nothing removed and nothing fitting leaves text, history and cursor untouched, as when
    // typing into a full box.
    if (start == end && fitted.isEmpty()) return {};

    // Records the cursor and anchor before they move, so that undo can bring back the selection
    // too.
    Edit edit{start, chars.mid(start, end - start), fitted, cursorAt, anchorAt, kind};
    chars.replace(start, end - start, fitted);
    cursorAt = anchorAt = start + int(fitted.size());
    // Must be built before the edit is moved into the history, because it copies the removed text
    // from it.
    Change change{start, end - start, int(fitted.size()), edit.removed};
    if (!mergeIntoLast(edit)) {
        // A new edit drops the steps that could still have been redone; they were recorded against
        // a different text.
        history.resize(done);
        history.push_back(std::move(edit));
        done = history.size();
        forgetOldestSteps();
    }
    groupOpen = kind != EditKind::Other;
    return change;
}

// Extends the newest step instead of adding one, provided the group is open, the kind is the same
// and the places adjoin. The step keeps its first cursor and anchor, so undo goes back to before
// the whole run. Typing over a selection starts a step with removed text; the letters typed next
// join it, and one undo restores the selection.
bool SendBoxText::mergeIntoLast(const Edit& edit)
{
    if (!groupOpen || done == 0 || done != history.size()) return false;
    Edit& last = history.back();
    if (last.kind != edit.kind) return false;
    switch (edit.kind) {
    case EditKind::Typing:
        if (!edit.removed.isEmpty() || last.position + last.inserted.size() != edit.position)
            return false;
        last.inserted += edit.inserted;
        return true;
    case EditKind::Backspace:
        if (!last.inserted.isEmpty() || edit.position + edit.removed.size() != last.position)
            return false;
        // Backspace runs leftwards, so older text goes behind newer: in "abc", removing "c" at 2
        // and then "b" at 1 gives "bc" at position 1.
        last.removed.prepend(edit.removed);
        last.position = edit.position;
        return true;
    case EditKind::DeleteForward:
        if (!last.inserted.isEmpty() || edit.position != last.position) return false;
        // Deleting forward leaves the position in place while the text moves up to it, so removed
        // text is appended.
        last.removed += edit.removed;
        return true;
    case EditKind::Other:
        break;
    }
    return false;
}

// Runs just after a step was added, when nothing can be redone; that is why done may simply become
// the new size.
void SendBoxText::forgetOldestSteps()
{
    qsizetype characters = 0;
    for (const Edit& edit : history)
        characters += edit.removed.size() + edit.inserted.size();
    size_t forget = 0;
    // The newest step stays even if it alone exceeds the character limit, so the last edit can
    // still be undone. With 1001 short steps, one is dropped.
    while (forget + 1 < history.size() &&
           (history.size() - forget > size_t(HistorySteps) || characters > HistoryCharacters)) {
        characters -= history[forget].removed.size() + history[forget].inserted.size();
        ++forget;
    }
    history.erase(history.begin(), history.begin() + qsizetype(forget));
    done = history.size();
}

SendBoxText::Change SendBoxText::undo()
{
    if (!canUndo()) return {};
    const Edit& edit = history[--done];
    // The Change is the recorded edit reversed: what was inserted is now removed, and the reverse.
    Change change{edit.position, int(edit.inserted.size()), int(edit.removed.size()),
                  edit.inserted};
    chars.replace(edit.position, edit.inserted.size(), edit.removed);
    cursorAt = edit.cursorBefore;
    anchorAt = edit.anchorBefore;
    groupOpen = false;
    return change;
}

SendBoxText::Change SendBoxText::redo()
{
    if (!canRedo()) return {};
    const Edit& edit = history[done++];
    Change change{edit.position, int(edit.removed.size()), int(edit.inserted.size()), edit.removed};
    chars.replace(edit.position, edit.removed.size(), edit.inserted);
    cursorAt = anchorAt = edit.position + int(edit.inserted.size());
    groupOpen = false;
    return change;
}

// Clamps first, then steps back to the start of the character: between "e" and a combining accent,
// position 1 becomes 0. Both ends of the text count as boundaries.
int SendBoxText::snapToCharacter(int position) const
{
    position = std::clamp(position, 0, length());
    while (position > 0 && position < length() && continuesCharacter(chars, position))
        --position;
    return position;
}

int SendBoxText::previousCharacter(int position) const
{
    return position <= 0 ? 0 : snapToCharacter(position - 1);
}

int SendBoxText::nextCharacter(int position) const
{
    if (position >= length()) return length();
    ++position;
    while (position < length() && continuesCharacter(chars, position))
        ++position;
    return position;
}

// Both halves of a surrogate pair are classed by the full code point, so a run of one class cannot
// end inside the pair.
int SendBoxText::characterClass(int position) const
{
    const QChar c = chars.at(position);
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && position + 1 < length() && chars.at(position + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(c, chars.at(position + 1));
    else if (c.isLowSurrogate() && position > 0 && chars.at(position - 1).isHighSurrogate())
        code = QChar::surrogateToUcs4(chars.at(position - 1), c);
    if (QChar::isSpace(code)) return Space;
    if (QChar::isLetterOrNumber(code) || QChar::isMark(code) || code == U'_') return Word;
    return Symbol;
}

// Skips spaces, then one run of a single class: in "foo  bar", position 5 goes over the spaces to
// 3 and on to 0.
int SendBoxText::previousWordStart(int position) const
{
    position = std::clamp(position, 0, length());
    while (position > 0 && characterClass(position - 1) == Space)
        --position;
    if (position == 0) return 0;
    const int kind = characterClass(position - 1);
    while (position > 0 && characterClass(position - 1) == kind)
        --position;
    return position;
}

int SendBoxText::nextWordStart(int position) const
{
    position = std::clamp(position, 0, length());
    if (position == length()) return position;
    const int kind = characterClass(position);
    // From 0 in "foo  bar" this passes the word to 3 and the spaces to 5. Starting on a space, the
    // second loop alone does the work.
    if (kind != Space) {
        while (position < length() && characterClass(position) == kind)
            ++position;
    }
    while (position < length() && characterClass(position) == Space)
        ++position;
    return position;
}

std::pair<int, int> SendBoxText::wordAt(int position) const
{
    if (chars.isEmpty()) return {0, 0};
    // A click past the end takes the last character's run: in "foo bar", 7 becomes 6 and the
    // result is {4, 7}.
    position = std::clamp(position, 0, length() - 1);
    const int kind = characterClass(position);
    int start = position, end = position + 1;
    while (start > 0 && characterClass(start - 1) == kind)
        --start;
    while (end < length() && characterClass(end) == kind)
        ++end;
    return {start, end};
}
