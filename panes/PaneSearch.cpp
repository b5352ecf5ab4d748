#include "PaneSearch.h"

#include "BPMemo.h"
#include "LogView.h"
#include "PaneText.h"
#include "EntryLayout.h"

#include <algorithm>
#include <optional>

namespace {

// Large enough that the search runs at memory speed, small enough that a
// 200 MB pane is never copied whole.
constexpr qint64 SearchWindow = 1 << 20;

void foldAscii(QByteArray& bytes)
{
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
}

PaneSelection clampTo(const TBPMemo& pane, qint64 start, qint64 length)
{
    const qint64 size = pane.TextLength();
    start = std::clamp<qint64>(start, 0, size);
    const qint64 end = std::clamp<qint64>(start + length, 0, size);
    return {start, end - start};
}

// Both panes show the page's log: the selection starts at a byte of an
// entry (or beside one), and the target's selection starts where that byte
// shows in the target. An entry the target does not show (cleared there,
// or still held back) gives an empty selection at the nearer end of its text.
std::optional<PaneSelection> locateByLog(const TBPMemo& source, const TBPMemo& target,
                                         qint64 length)
{
    const LogView* from = source.ShownView();
    const LogView* to = target.ShownView();
    if (!from || !to || from->log() != to->log()) return std::nullopt;
    const std::optional<EntryByte> at = from->byteAt(source.SelStart());
    const qint64 entry = at ? at->entry : from->endEntry();
    if (entry < to->startEntry()) return PaneSelection{0, 0};
    if (entry >= to->endEntry()) return PaneSelection{target.TextLength(), 0};
    return clampTo(target, at ? to->charOf(*at) : to->entryStart(entry), length);
}

// Panes with texts of their own have no entries to ask: they are taken as
// in step, line k of one showing line k of the other, and the hex line
// tells whether it opens an entry. A line the target does not have gives
// an empty selection at the nearer end of its text.
std::optional<PaneSelection> outsideOf(const TBPMemo& target, qint64 line)
{
    if (line < 0) return PaneSelection{0, 0};
    if (line >= target.LineCount()) return PaneSelection{target.TextLength(), 0};
    return std::nullopt;
}

} // namespace

qint64 FindInText(const PaneText& text, QByteArrayView needle, qint64 from, bool matchCase)
{
    if (needle.isEmpty()) return -1;
    QByteArray wanted = needle.toByteArray();
    if (!matchCase) foldAscii(wanted);
    const qint64 size = text.size();
    // Windows overlap by one byte less than the needle, so a match across
    // two windows is still seen whole in one of them.
    // One window, rendered into again and again: the text is read piece by
    // piece and never copied whole.
    QByteArray window(SearchWindow + wanted.size() - 1, Qt::Uninitialized);
    for (qint64 pos = std::max<qint64>(from, 0); pos + wanted.size() <= size; pos += SearchWindow) {
        const qint64 n = text.read(pos, window.size(), window.data());
        char* data = window.data();
        if (!matchCase)
            for (qint64 i = 0; i < n; ++i)
                if (data[i] >= 'A' && data[i] <= 'Z') data[i] = char(data[i] + ('a' - 'A'));
        const qint64 at = QByteArrayView(data, n).indexOf(wanted);
        if (at >= 0) return pos + at;
    }
    return -1;
}

FindStep FindInPane(TBPMemo& pane, QByteArrayView needle, bool matchCase, bool findNext,
                    qint64 findPos)
{
    FindStep step;
    step.findNext = findNext && findPos != 0;
    const qint64 from = step.findNext ? findPos + needle.size() : 1; // 1-based
    const qint64 at = FindInText(pane.Model(), needle, from - 1, matchCase);
    if (at < 0) return step;
    step.found = true;
    step.findPos = at + 1;
    pane.SetSelStart(at);
    pane.SetSelLength(needle.size());
    pane.Focus();
    return step;
}

QString NotFoundMessage(const QString& text, bool findNext)
{
    const QString quoted = QLatin1Char('"') + text + QLatin1Char('"');
    return findNext ? QStringLiteral("There are no further occurences of ") + quoted +
                          QStringLiteral(" in Memo.")
                    : QStringLiteral("Could not find ") + quoted + QStringLiteral(" in Memo.");
}

PaneSelection HexSelectionFor(const TBPMemo& stringPane, const TBPMemo& hexPane)
{
    const qint64 length = EntryLayout::hexLength(stringPane.SelLength());
    if (const auto located = locateByLog(stringPane, hexPane, length)) return *located;
    const qint64 selStart = stringPane.SelStart();
    const qint64 line = stringPane.LineFromChar(selStart);
    const qint64 col = selStart - stringPane.LineIndex(line);
    if (const auto outside = outsideOf(hexPane, line)) return *outside;
    const qint64 p = EntryLayout::prefixLength(hexPane.Line(line));
    return clampTo(hexPane, hexPane.LineIndex(line) + EntryLayout::hexColumn(col, p), length);
}

PaneSelection StringSelectionFor(const TBPMemo& hexPane, const TBPMemo& stringPane)
{
    const qint64 length = EntryLayout::byteCount(hexPane.SelLength());
    if (const auto located = locateByLog(hexPane, stringPane, length)) return *located;
    const qint64 selStart = hexPane.SelStart();
    const qint64 line = hexPane.LineFromChar(selStart);
    const qint64 col = selStart - hexPane.LineIndex(line);
    const qint64 p = EntryLayout::prefixLength(hexPane.Line(line));
    if (const auto outside = outsideOf(stringPane, line)) return *outside;
    return clampTo(stringPane, stringPane.LineIndex(line) + EntryLayout::stringColumn(col, p),
                   length);
}

void LocateIn(TBPMemo& target, PaneSelection selection)
{
    target.SetSelStart(selection.start);
    target.SetSelLength(selection.length);
    target.SendEndScroll();
    target.Focus();
}
