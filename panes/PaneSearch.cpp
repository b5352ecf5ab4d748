#include "PaneSearch.h"

#include "BPMemo.h"
#include "PaneText.h"

#include <algorithm>

namespace {

// Large enough that the search runs at memory speed, small enough that a
// 200 MB pane is never copied whole.
constexpr qint64 SearchWindow = 1 << 20;

void foldAscii(QByteArray& bytes)
{
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
}

// The entry prefix's length on a line: up to and including "->" and the
// byte after it, or 0 where "->" lies too early to close a prefix.
qint64 prefixLength(const QByteArray& line)
{
    const qint64 arrow = line.indexOf("->");
    const qint64 p = arrow < 0 ? 0 : arrow + 3;
    return p < 20 ? 0 : p;
}

PaneSelection clampTo(const TBPMemo& pane, qint64 start, qint64 length)
{
    const qint64 size = pane.TextLength();
    start = std::clamp<qint64>(start, 0, size);
    const qint64 end = std::clamp<qint64>(start + length, 0, size);
    return {start, end - start};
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
    const qint64 selStart = stringPane.SelStart();
    const qint64 line = stringPane.LineFromChar(selStart);
    const qint64 col = selStart - stringPane.LineIndex(line);
    const qint64 p = prefixLength(stringPane.Line(line));
    // An empty selection gives the caret, not one character backwards.
    const qint64 length = std::max<qint64>(0, 3 * stringPane.SelLength() - 1);
    return clampTo(hexPane, hexPane.LineIndex(line) + 3 * (col - p) + p, length);
}

PaneSelection StringSelectionFor(const TBPMemo& hexPane, const TBPMemo& stringPane)
{
    const qint64 selStart = hexPane.SelStart();
    const qint64 line = hexPane.LineFromChar(selStart);
    const qint64 col = selStart - hexPane.LineIndex(line);
    const QByteArray text = hexPane.Line(line);
    // Only the first line of an entry carries a prefix.
    const bool entryLine = text.startsWith("send to") || text.startsWith("recv from");
    const qint64 p = entryLine ? prefixLength(text) : 0;
    // C++ division truncates toward zero, as the mapping wants.
    return clampTo(stringPane, stringPane.LineIndex(line) + (col - p) / 3 + p,
                   (hexPane.SelLength() + 1) / 3);
}

void LocateIn(TBPMemo& target, PaneSelection selection)
{
    target.SetSelStart(selection.start);
    target.SetSelLength(selection.length);
    target.SendEndScroll();
    target.Focus();
}
