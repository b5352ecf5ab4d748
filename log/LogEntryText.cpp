#include "log/LogEntryText.h"

#include "log/PartitionIndex.h"
#include "traffic/EntryLayout.h"
#include "traffic/HexWriter.h"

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
constexpr qint64 ItemWidth = EntryLayout::HexItemWidth;

char* writeMissingItems(qint64 count, char* out)
{
    for (qint64 i = 0; i < count; ++i, out += ItemWidth)
        std::memcpy(out, "?? ", size_t(ItemWidth));
    return out;
}

} // namespace

qint64 LogEntryText::bodyLength(LogRendering rendering) const
{
    return rendering == LogRendering::String ? bytes.size()
                                             : ItemWidth * bytes.size() + 2 * breakCount;
}

qint64 LogEntryText::length(LogRendering rendering) const
{
    return prefix.size() + bodyLength(rendering) + lineEnd;
}

qint64 LogEntryText::hexLineEnd(qint64 m) const
{
    return ItemWidth * (breakAt(m) + 1) + 2 * m;
}

qint64 LogEntryText::afterBreak(LogRendering rendering, qint64 m) const
{
    return rendering == LogRendering::String ? breakAt(m) + 1 : hexLineEnd(m) + 2;
}

// The break whose CR LF in the hex text ends after inBody: the line that
// holds inBody ends with it.
qint64 LogEntryText::hexBreakAfter(qint64 inBody) const
{
    return partitionIndex(0, breakCount, [&](qint64 m) { return hexLineEnd(m) + 2 <= inBody; });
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
    const qint64 next =
        line < innerLines() ? lineStart(rendering, line + 1) - 2 : length(rendering) - lineEnd;
    return next - lineStart(rendering, line);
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
    const qint64 lo = hexBreakAfter(inBody);
    if (lo < breakCount && inBody >= hexLineEnd(lo)) return {EntryPart::LineEnd};
    return {EntryPart::Byte, (inBody - 2 * lo) / ItemWidth};
}

qint64 LogEntryText::byteNear(LogRendering rendering, qint64 pos) const
{
    const qint64 inBody = pos - prefix.size();
    if (rendering == LogRendering::String) return inBody;
    if (inBody < 0) return inBody / ItemWidth; // toward the first byte, as the columns map
    if (inBody >= bodyLength(rendering)) return bytes.size();
    return breakAt(hexBreakAfter(inBody)) + 1;
}

qint64 LogEntryText::byteStart(LogRendering rendering, qint64 byte) const
{
    if (rendering == LogRendering::String) return prefix.size() + byte;
    const qint64 breaksBefore =
        partitionIndex(0, breakCount, [&](qint64 m) { return breakAt(m) < byte; });
    return prefix.size() + ItemWidth * byte + 2 * breaksBefore;
}

qint64 LogEntryText::render(LogRendering rendering, qint64 from, qint64 count, char* out,
                            bool asCame) const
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
        if (rendering == LogRendering::String && asCame)
            std::copy_n(bytes.data() + (from - p), n, o.at);
        else if (rendering == LogRendering::String)
            HexWriter::writeShownBytes(bytes.data() + (from - p), n, o.at);
        else
            renderHex(from - p, n, o.at);
        o.at += n;
        o.left -= n;
        from += n;
    }
    if (o.left > 0) {
        const qint64 offset = from - p - body;
        o.put(CrLf + offset, lineEnd - offset);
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
    // The breaks whose CR LF starts at or before from.
    qint64 m = partitionIndex(0, breakCount, [&](qint64 k) { return hexLineEnd(k) <= from; });
    Output o{out, count};
    qint64 byte = 0;
    qint64 skip = 0; // characters of the first item already behind from
    if (m > 0 && from < hexLineEnd(m - 1) + 2) {
        const qint64 offset = from - hexLineEnd(m - 1);
        o.put(CrLf + offset, 2 - offset);
        byte = breakAt(m - 1) + 1;
    } else {
        byte = (from - 2 * m) / ItemWidth;
        skip = (from - 2 * m) % ItemWidth;
    }

    const auto items = [this](const char* from, qint64 count, char* to) {
        return missing ? writeMissingItems(count, to) : HexWriter::writeHexItems(from, count, to);
    };
    char item[ItemWidth];
    while (o.left > 0 && byte < size) {
        const qint64 runEnd = m < breakCount ? breakAt(m) + 1 : size;
        if (skip > 0) {
            items(data + byte, 1, item);
            o.put(item + skip, ItemWidth - skip);
            ++byte;
            skip = 0;
        }
        const qint64 whole = std::min(runEnd - byte, o.left / ItemWidth);
        o.at = items(data + byte, whole, o.at);
        o.left -= ItemWidth * whole;
        byte += whole;
        if (byte < runEnd) {
            if (o.left > 0) {
                items(data + byte, 1, item);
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
