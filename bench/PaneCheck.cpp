#include "PaneCheck.h"

#include "panes/BPMemo.h"

namespace {

int nibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Appends the bytes of "xx xx xx " items; false on anything else.
bool decodeItems(const QByteArray& items, QByteArray* out)
{
    if (items.size() % 3 != 0) return false;
    for (qsizetype i = 0; i < items.size(); i += 3) {
        const int high = nibble(items[i]);
        const int low = nibble(items[i + 1]);
        if (high < 0 || low < 0 || items[i + 2] != ' ') return false;
        out->append(char(high << 4 | low));
    }
    return true;
}

} // namespace

bool walkReceiveEntries(const TBPMemo& hex, const TBPMemo& string,
                        const std::function<bool(const QByteArray&, const QByteArray&)>& onBlock,
                        QString* why)
{
    const qint64 lines = hex.LineCount();
    if (string.LineCount() != lines) {
        *why = QStringLiteral("line counts differ: hex %1, string %2")
                   .arg(lines)
                   .arg(string.LineCount());
        return false;
    }
    static const QByteArray recv("recv from ");
    static const QByteArray crLfItems("0d 0a ");
    qint64 line = 0;
    // The text ends with CR LF, so its last line is empty.
    while (line < lines - 1) {
        const qint64 first = line;
        QByteArray hexLine = hex.Line(line);
        const qsizetype arrow = hexLine.indexOf("-> ");
        if (!hexLine.startsWith(recv) || arrow < 0) {
            *why = QStringLiteral("hex line %1 of %3 is not a receive entry: %2")
                       .arg(line + 1)
                       .arg(QString::fromLatin1(hexLine.left(60)))
                       .arg(lines);
            return false;
        }
        const QByteArray label = hexLine.mid(recv.size(), arrow - recv.size());
        const QByteArray prefix = hexLine.left(arrow + 3);
        QByteArray block;
        QByteArray items = hexLine.mid(arrow + 3);
        // A line ending in the items of CR LF continues on the next line; an
        // empty line right after one closes the entry.
        for (;;) {
            if (!decodeItems(items, &block)) {
                *why = QStringLiteral("hex line %1 does not decode").arg(line + 1);
                return false;
            }
            ++line;
            if (!items.endsWith(crLfItems)) break;
            items = hex.Line(line);
            if (items.isEmpty()) {
                ++line;
                break;
            }
        }
        // The string pane spans the same lines: prefix, the block, CR LF.
        QByteArray shown;
        for (qint64 l = first; l < line; ++l) {
            if (l > first) shown += "\r\n";
            shown += string.Line(l);
        }
        QByteArray expected = block;
        expected.replace('\0', '\1');
        if (shown != prefix + expected) {
            *why = QStringLiteral("string lines %1-%2 differ from the hex pane")
                       .arg(first + 1)
                       .arg(line);
            return false;
        }
        if (!onBlock(label, block)) {
            *why = QStringLiteral("the block at line %1 is not the one sent").arg(first + 1);
            return false;
        }
    }
    if (!hex.Line(lines - 1).isEmpty() || !string.Line(lines - 1).isEmpty()) {
        *why = QStringLiteral("the panes do not end with CR LF");
        return false;
    }
    return true;
}
