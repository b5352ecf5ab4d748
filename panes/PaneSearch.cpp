#include "panes/PaneSearch.h"

#include "log/LogView.h"
#include "log/PaneText.h"
#include "panes/BPMemo.h"
#include "traffic/CaseFold.h"
#include "traffic/Cp1251.h"
#include "traffic/EntryLayout.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Large enough that the search runs at memory speed, small enough that a
// 200 MB pane is never copied whole.
constexpr qint64 SearchWindow = 1 << 20;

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
// or still held back) gives an empty selection at the nearer end of its
// text; a pane with a text of its own has no entries to map.
PaneSelection locateByLog(const TBPMemo& source, const TBPMemo& target, qint64 length)
{
    const LogView* from = source.ShownView();
    const LogView* to = target.ShownView();
    if (!from || !to || from->log() != to->log()) return {};
    const std::optional<EntryByte> at = from->byteAt(source.SelStart());
    const qint64 entry = at ? at->entry : from->endEntry();
    if (entry < to->startEntry()) return {};
    if (entry >= to->endEntry()) return {target.TextLength(), 0};
    return clampTo(target, at ? to->charOf(*at) : to->entryStart(entry), length);
}

} // namespace

bool isWordByte(char byte)
{
    static const std::array<bool, 256> word = [] {
        std::array<bool, 256> table{};
        for (int b = 0; b < 256; ++b) {
            const QChar c = Cp1251::toUnicode(uchar(b));
            table[b] = b < 0x80 ? (c.isLetterOrNumber() || c == QLatin1Char('_')) : c.isLetter();
        }
        return table;
    }();
    return word[uchar(byte)];
}

qint64 findInText(const PaneText& text, QByteArrayView needle, qint64 from, bool matchCase)
{
    return findInText(text, needle, from, FindOptions{matchCase, false, false});
}

qint64 findInText(const PaneText& text, QByteArrayView needle, qint64 from,
                  const FindOptions& options)
{
    if (needle.isEmpty()) return -1;
    QByteArray wanted = needle.toByteArray();
    if (!options.matchCase) foldCase(wanted.data(), wanted.size(), options.encoding);
    const qint64 n = wanted.size();
    const qint64 size = text.size();
    // One window, rendered into again and again: the text is read piece by
    // piece and never copied whole. It holds the starts [lo, hi] with the
    // rest of a match at hi and one byte either side, so a match across two
    // windows is still seen whole, neighbours included, in one of them.
    QByteArray window(SearchWindow + n + 1, Qt::Uninitialized);
    const auto search = [&](qint64 lo, qint64 hi) -> qint64 {
        const qint64 first = std::max<qint64>(lo - 1, 0);
        const qint64 got = text.read(first, std::min(hi + n + 1, size) - first, window.data());
        char* data = window.data();
        if (!options.matchCase) foldCase(data, got, options.encoding);
        const QByteArrayView view(data, got);
        const auto wholeWord = [&](qint64 i) {
            return !options.wholeWord || ((i == 0 || !isWordByte(data[i - 1])) &&
                                          (i + n >= got || !isWordByte(data[i + n])));
        };
        if (!options.up) {
            for (qint64 i = view.indexOf(wanted, lo - first); i >= 0 && i <= hi - first;
                 i = view.indexOf(wanted, i + 1))
                if (wholeWord(i)) return first + i;
        } else {
            for (qint64 i = view.lastIndexOf(wanted, hi - first); i >= lo - first;
                 i = i > 0 ? view.lastIndexOf(wanted, i - 1) : -1)
                if (wholeWord(i)) return first + i;
        }
        return -1;
    };
    const qint64 lastStart = size - n;
    if (!options.up) {
        for (qint64 lo = std::max<qint64>(from, 0); lo <= lastStart; lo += SearchWindow)
            if (const qint64 at = search(lo, std::min(lo + SearchWindow - 1, lastStart)); at >= 0)
                return at;
    } else {
        for (qint64 hi = std::min(from, lastStart); hi >= 0; hi -= SearchWindow)
            if (const qint64 at = search(std::max<qint64>(hi - SearchWindow + 1, 0), hi); at >= 0)
                return at;
    }
    return -1;
}

FindStep findInPane(TBPMemo& pane, QByteArrayView needle, bool matchCase, bool findNext,
                    qint64 findPos)
{
    return findInPane(pane, needle, FindOptions{matchCase, false, false}, findNext, findPos);
}

FindStep findInPane(TBPMemo& pane, QByteArrayView needle, const FindOptions& options, bool findNext,
                    qint64 findPos)
{
    FindStep step;
    step.findNext = findNext && findPos != 0;
    // Down goes on after the last match, up ends before it: matches never overlap.
    const qint64 n = needle.size();
    const qint64 from = !options.up ? (step.findNext ? findPos - 1 + n : 0)
                                    : (step.findNext ? findPos - 1 - n : pane.TextLength());
    const qint64 at = findInText(pane.Model(), needle, from, options);
    if (at < 0) return step;
    step.found = true;
    step.findPos = at + 1; // 1-based
    pane.SetSelStart(at);
    pane.SetSelLength(n);
    pane.Focus();
    return step;
}

QString notFoundMessage(const QString& text, bool findNext)
{
    const QString quoted = QLatin1Char('"') + text + QLatin1Char('"');
    return findNext ? QStringLiteral("There are no further occurences of ") + quoted +
                          QStringLiteral(" in Memo.")
                    : QStringLiteral("Could not find ") + quoted + QStringLiteral(" in Memo.");
}

PaneSelection hexSelectionFor(const TBPMemo& stringPane, const TBPMemo& hexPane)
{
    return locateByLog(stringPane, hexPane, EntryLayout::hexLength(stringPane.SelLength()));
}

PaneSelection stringSelectionFor(const TBPMemo& hexPane, const TBPMemo& stringPane)
{
    return locateByLog(hexPane, stringPane, EntryLayout::byteCount(hexPane.SelLength()));
}

void locateIn(TBPMemo& target, PaneSelection selection)
{
    target.SetSelStart(selection.start);
    target.SetSelLength(selection.length);
    target.SendEndScroll();
    target.Focus();
}
