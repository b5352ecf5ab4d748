// Find in a pane and locate a selection in the other pane of the same page.
// Pure logic on panes and bytes: the window picks the panes, shows the
// dialogs and keeps the find position.
#pragma once

#include "traffic/TextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class PaneText;
class TBPMemo;

// What the find dialog asks for besides the text.
struct FindOptions
{
    // Without it the letters are folded as the encoding has them.
    bool matchCase = false;
    // Only matches whose neighbours are not word bytes (isWordByte).
    bool wholeWord = false;
    // Towards the start of the text.
    bool up = false;
    // The pane's: how its bytes are letters.
    TextEncoding encoding = TextEncoding::Windows1251;
};

// Letters and digits of the panes' 8-bit text: ASCII letters, digits and
// the underscore, and the bytes 0x80-0xFF that are letters in Windows-1251
// (the Cyrillic letters, and the micro sign).
bool isWordByte(char byte);

// 0-based position of the first occurrence of needle in text at or after
// from, or -1. The text is searched in windows, so no copy of the whole
// text is made.
qint64 findInText(const PaneText& text, QByteArrayView needle, qint64 from, bool matchCase);
// The same with all options: down, the first match starting at or after
// from; up, the last match starting at or before from.
qint64 findInText(const PaneText& text, QByteArrayView needle, qint64 from,
                  const FindOptions& options);

struct FindStep
{
    bool found = false;
    // The 1-based position of the match in the whole text, 0 when none.
    qint64 findPos = 0;
    // The dialog's find-next flag after the step (cleared when starting over).
    bool findNext = false;
};

// One press of the find dialog's button. With findNext set and findPos
// non-zero the search goes on after the last match, or up, before it
// (matches never overlap); otherwise it starts at the top, or up, at the
// end. A match is selected in the pane, scrolled into view and given the
// focus.
FindStep findInPane(TBPMemo& pane, QByteArrayView needle, const FindOptions& options, bool findNext,
                    qint64 findPos);
// Down, without whole word.
FindStep findInPane(TBPMemo& pane, QByteArrayView needle, bool matchCase, bool findNext,
                    qint64 findPos);

// The find dialog's not-found box text for a step that found nothing.
QString notFoundMessage(const QString& text, bool findNext);

struct PaneSelection
{
    qint64 start = 0;
    qint64 length = 0;
    bool operator==(const PaneSelection&) const = default;
};

// Where the string pane's selection lies in the hex pane of the same page,
// and back: its first character maps to a byte of an entry and back through
// the page's log (LogView::byteAt, charOf); a hex selection of 3 n - 1
// characters becomes n characters and back. The result is clamped into the
// target's text; panes that do not show one log give an empty selection at 0.
PaneSelection hexSelectionFor(const TBPMemo& stringPane, const TBPMemo& hexPane);
PaneSelection stringSelectionFor(const TBPMemo& hexPane, const TBPMemo& stringPane);

// Selects in the target, lets it apply the hold rule to its new position
// (end of scroll), then gives it the focus.
void locateIn(TBPMemo& target, PaneSelection selection);
