#include "LogEntryText.h"

#include "HexWriter.h"
#include "PartitionIndex.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies at most the room left, and counts it.
struct Output
{
    char* at;
    qint64 left;

    void put(const char* bytes, qint64 count)
    {
        count = std::min(count, left);
        std::memcpy(at, bytes, size_t(count));
        at += count;
        left -= count;
    }
};

const char CrLf[] = "\r\n";

} // namespace

qint64 LogEntryText::bodyLength(LogRendering rendering) const
{
    return rendering == LogRendering::String ? bytes.size() : 3 * bytes.size() + 2 * breakCount;
}

qint64 LogEntryText::length(LogRendering rendering) const
{
    return prefix.size() + bodyLength(rendering) + 2;
}

qint64 LogEntryText::afterBreak(LogRendering rendering, qint64 m) const
{
    const qint64 lf = breakAt(m);
    return rendering == LogRendering::String ? lf + 1 : 3 * (lf + 1) + 2 * (m + 1);
}

qint64 LogEntryText::lineStart(LogRendering rendering, qint64 line) const
{
    if (line <= 0) return 0;
    const qint64 prefixBreaks = qint64(prefixLines->size());
    if (line <= prefixBreaks) return (*prefixLines)[size_t(line - 1)];
    return prefix.size() + afterBreak(rendering, line - prefixBreaks - 1);
}

qint64 LogEntryText::lineLength(LogRendering rendering, qint64 line) const
{
    const qint64 next = line < innerLines() ? lineStart(rendering, line + 1) : length(rendering);
    return next - 2 - lineStart(rendering, line);
}

qint64 LogEntryText::lineOf(LogRendering rendering, qint64 pos) const
{
    if (pos < prefix.size())
        return std::upper_bound(prefixLines->begin(), prefixLines->end(), quint32(pos)) -
               prefixLines->begin();
    const qint64 inBody = pos - prefix.size();
    // Breaks whose next line starts at or before pos.
    const qint64 before =
        partitionIndex(0, breakCount, [&](qint64 m) { return afterBreak(rendering, m) <= inBody; });
    return qint64(prefixLines->size()) + before;
}

qint64 LogEntryText::longestLine(LogRendering rendering) const
{
    qint64 longest = 0;
    for (qint64 line = 0; line <= innerLines(); ++line)
        longest = std::max(longest, lineLength(rendering, line));
    return longest;
}

EntryPart LogEntryText::partAt(LogRendering rendering, qint64 pos) const
{
    if (pos < prefix.size()) return {EntryPart::Prefix};
    const qint64 inBody = pos - prefix.size();
    if (inBody >= bodyLength(rendering)) return {EntryPart::LineEnd};
    if (rendering == LogRendering::String) return {EntryPart::Byte, inBody};
    // Break m's CR LF starts at 3 (lf + 1) + 2 m; count those wholly before pos.
    const qint64 lo = partitionIndex(
        0, breakCount, [&](qint64 m) { return 3 * (breakAt(m) + 1) + 2 * m + 2 <= inBody; });
    if (lo < breakCount && inBody >= 3 * (breakAt(lo) + 1) + 2 * lo) return {EntryPart::LineEnd};
    return {EntryPart::Byte, (inBody - 2 * lo) / 3};
}

qint64 LogEntryText::render(LogRendering rendering, qint64 from, qint64 count, char* out) const
{
    const qint64 total = length(rendering);
    from = std::clamp<qint64>(from, 0, total);
    count = std::clamp<qint64>(count, 0, total - from);
    Output o{out, count};
    const qint64 p = prefix.size();
    if (from < p) {
        const qint64 n = std::min(o.left, p - from);
        o.put(prefix.data() + from, n);
        from += n;
    }
    const qint64 body = bodyLength(rendering);
    if (o.left > 0 && from < p + body) {
        const qint64 n = std::min(o.left, p + body - from);
        if (rendering == LogRendering::String)
            HexWriter::writeShownBytes(bytes.data() + (from - p), n, o.at);
        else
            renderHex(from - p, n, o.at);
        o.at += n;
        o.left -= n;
        from += n;
    }
    if (o.left > 0) {
        const qint64 offset = from - p - body;
        o.put(CrLf + offset, 2 - offset);
    }
    return count;
}

QByteArray LogEntryText::text(LogRendering rendering) const
{
    QByteArray out(length(rendering), Qt::Uninitialized);
    render(rendering, 0, out.size(), out.data());
    return out;
}

// The items of the bytes, with a CR LF after the item of each break; from
// and count lie inside that text.
qint64 LogEntryText::renderHex(qint64 from, qint64 count, char* out) const
{
    const char* data = bytes.data();
    const qint64 size = bytes.size();
    // Break m's CR LF starts at 3 (lf + 1) + 2 m; count those at or before from.
    const auto crLfAt = [this](qint64 m) { return 3 * (breakAt(m) + 1) + 2 * m; };
    qint64 m = partitionIndex(0, breakCount, [&](qint64 k) { return crLfAt(k) <= from; });
    Output o{out, count};
    qint64 byte = 0;
    qint64 skip = 0; // characters of the first item already behind from
    if (m > 0 && from < crLfAt(m - 1) + 2) {
        const qint64 offset = from - crLfAt(m - 1);
        o.put(CrLf + offset, 2 - offset);
        byte = breakAt(m - 1) + 1;
    } else {
        byte = (from - 2 * m) / 3;
        skip = (from - 2 * m) % 3;
    }

    char item[3];
    while (o.left > 0 && byte < size) {
        const qint64 runEnd = m < breakCount ? breakAt(m) + 1 : size;
        if (skip > 0) {
            HexWriter::writeHexItems(data + byte, 1, item);
            o.put(item + skip, 3 - skip);
            ++byte;
            skip = 0;
        }
        const qint64 whole = std::min(runEnd - byte, o.left / 3);
        o.at = HexWriter::writeHexItems(data + byte, whole, o.at);
        o.left -= 3 * whole;
        byte += whole;
        if (byte < runEnd) {
            if (o.left > 0) {
                HexWriter::writeHexItems(data + byte, 1, item);
                o.put(item, o.left);
            }
            break;
        }
        if (m < breakCount) {
            o.put(CrLf, 2);
            ++m;
        }
    }
    return count - o.left;
}
