#include "PaneSearch.h"

#include "BPMemo.h"
#include "PaneText.h"
#include "TrafficEntries.h"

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

// The line of target that shows line of source: the same line of the page's
// log, wherever each pane's view of it starts. Panes with texts of their
// own are taken as in step.
qint64 sameLine(const TBPMemo& source, const TBPMemo& target, qint64 line)
{
    if (!source.ShowsLog() || !target.ShowsLog() || source.Log() != target.Log()) return line;
    return line + source.FirstLogLine() - target.FirstLogLine();
}

// A line the target does not show (cleared there, or still held back)
// gives an empty selection at the nearer end of its text.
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

// Line k of both panes holds the same bytes, after the same prefix where
// the line opens an entry; the hex line tells which lines do.
PaneSelection HexSelectionFor(const TBPMemo& stringPane, const TBPMemo& hexPane)
{
    const qint64 selStart = stringPane.SelStart();
    const qint64 line = stringPane.LineFromChar(selStart);
    const qint64 col = selStart - stringPane.LineIndex(line);
    const qint64 target = sameLine(stringPane, hexPane, line);
    if (const auto outside = outsideOf(hexPane, target)) return *outside;
    const qint64 p = EntryLayout::prefixLength(hexPane.Line(target));
    return clampTo(hexPane, hexPane.LineIndex(target) + EntryLayout::hexColumn(col, p),
                   EntryLayout::hexLength(stringPane.SelLength()));
}

PaneSelection StringSelectionFor(const TBPMemo& hexPane, const TBPMemo& stringPane)
{
    const qint64 selStart = hexPane.SelStart();
    const qint64 line = hexPane.LineFromChar(selStart);
    const qint64 col = selStart - hexPane.LineIndex(line);
    const qint64 p = EntryLayout::prefixLength(hexPane.Line(line));
    const qint64 target = sameLine(hexPane, stringPane, line);
    if (const auto outside = outsideOf(stringPane, target)) return *outside;
    return clampTo(stringPane, stringPane.LineIndex(target) + EntryLayout::stringColumn(col, p),
                   EntryLayout::byteCount(hexPane.SelLength()));
}

void LocateIn(TBPMemo& target, PaneSelection selection)
{
    target.SetSelStart(selection.start);
    target.SetSelLength(selection.length);
    target.SendEndScroll();
    target.Focus();
}
