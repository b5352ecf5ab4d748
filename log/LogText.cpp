#include "LogText.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace {
// A handover smaller than this is copied: cheaper than a half-empty chunk.
constexpr qint64 CopyLimit = 64 << 10;
} // namespace

LogText::LogText(qint64 chunkSize) : chunkSize(std::max<qint64>(1, chunkSize)) {}

LogText::~LogText() = default;

void LogText::append(QByteArrayView bytes)
{
    const char* data = bytes.data();
    qint64 count = bytes.size();
    if (count <= 0) return;
    if (const void* nul = std::memchr(data, 0, size_t(count)))
        count = static_cast<const char*>(nul) - data;
    if (count == 0) return;

    const qint64 base = length;
    // A CR left at the end of the last append pairs with an LF starting this one.
    const bool prevCr = base > 0 && byteAt(base - 1) == '\r';
    store(data, count);

    const char* p = data;
    const char* end = data + count;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf) break;
        const bool crBefore = lf > data ? lf[-1] == '\r' : prevCr;
        if (crBefore) closeLine(base + (lf - data));
        p = lf + 1;
    }
}

void LogText::closeLine(qint64 lfPos)
{
    const qint64 closed = lfPos - 1 - lineStarts.back();
    longestClosedLine = std::max(longestClosedLine, closed);
    if (lineStarts.size() > 1) longestLaterLine = std::max(longestLaterLine, closed);
    lineStarts.push_back(lfPos + 1);
}

void LogText::store(const char* data, qint64 count)
{
    while (count > 0) {
        if (tailRoom == 0) {
            chunks.push_back(ChunkMemory::allocate(chunkSize));
            chunkStarts.push_back(length);
            tailRoom = chunkSize;
        }
        const qint64 n = std::min(count, tailRoom);
        std::memcpy(chunks.back().get() + (length - chunkStarts.back()), data, size_t(n));
        if (regularEnd == length) regularEnd += n;
        data += n;
        count -= n;
        length += n;
        tailRoom -= n;
    }
}

void LogText::append(LogText&& other)
{
    if (&other == this || other.length == 0) return;
    const qint64 copyLimit = std::max(tailRoom, std::min(CopyLimit, chunkSize / 16));
    if (other.chunkSize != chunkSize || other.length <= copyLimit) {
        for (size_t i = 0; i < other.chunks.size(); ++i) {
            const qint64 start = other.chunkStarts[i];
            append(QByteArrayView(other.chunks[i].get(), other.chunkEnd(i) - start));
        }
        other.clear();
        return;
    }

    // Our last chunk is sealed: its free room stays unused, and the text
    // goes on in other's chunks, which keep their bytes where they are.
    const qint64 base = length;
    if (base > 0 && byteAt(base - 1) == '\r' && other.byteAt(0) == '\n') closeLine(base);
    if (other.lineStarts.size() > 1) {
        // Other's first line goes on from our last one (or from the split LF).
        closeLine(base + other.lineStarts[1] - 1);
        for (size_t i = 2; i < other.lineStarts.size(); ++i)
            lineStarts.push_back(base + other.lineStarts[i]);
        longestClosedLine = std::max(longestClosedLine, other.longestLaterLine);
        longestLaterLine = std::max(longestLaterLine, other.longestLaterLine);
    }

    const bool allFull = regularEnd == base && tailRoom == 0;
    for (size_t i = 0; i < other.chunks.size(); ++i) {
        chunkStarts.push_back(base + other.chunkStarts[i]);
        chunks.push_back(std::move(other.chunks[i]));
    }
    if (allFull) regularEnd = base + other.regularEnd;
    tailRoom = other.tailRoom;
    length += other.length;
    other.clear();
}

void LogText::setText(QByteArrayView bytes)
{
    clear();
    append(bytes);
}

void LogText::clear()
{
    chunks.clear();
    chunks.shrink_to_fit();
    chunkStarts.clear();
    chunkStarts.shrink_to_fit();
    regularEnd = 0;
    tailRoom = 0;
    length = 0;
    lineStarts.clear();
    lineStarts.push_back(0);
    longestClosedLine = 0;
    longestLaterLine = 0;
}

size_t LogText::chunkOf(qint64 pos) const
{
    if (pos < regularEnd) return size_t(pos / chunkSize);
    const auto it = std::upper_bound(chunkStarts.begin(), chunkStarts.end(), pos);
    return size_t(it - chunkStarts.begin()) - 1;
}

qint64 LogText::chunkEnd(size_t index) const
{
    return index + 1 < chunkStarts.size() ? chunkStarts[index + 1] : length;
}

qint64 LogText::read(qint64 pos, qint64 count, char* out) const
{
    pos = std::clamp<qint64>(pos, 0, length);
    count = std::clamp<qint64>(count, 0, length - pos);
    const qint64 total = count;
    size_t index = count > 0 ? chunkOf(pos) : 0;
    while (count > 0) {
        const qint64 n = std::min(count, chunkEnd(index) - pos);
        std::memcpy(out, chunks[index].get() + (pos - chunkStarts[index]), size_t(n));
        out += n;
        pos += n;
        count -= n;
        ++index;
    }
    return total;
}

char LogText::byteAt(qint64 pos) const
{
    if (pos < 0 || pos >= length) return 0;
    const size_t index = chunkOf(pos);
    return chunks[index].get()[pos - chunkStarts[index]];
}

bool LogText::writeTo(QIODevice& device) const
{
    for (size_t i = 0; i < chunks.size(); ++i) {
        const qint64 n = chunkEnd(i) - chunkStarts[i];
        if (device.write(chunks[i].get(), n) != n) return false;
    }
    return true;
}

qint64 LogText::lineFromChar(qint64 pos) const
{
    pos = std::clamp<qint64>(pos, 0, length);
    const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), pos);
    return qint64(it - lineStarts.begin()) - 1;
}

qint64 LogText::lineIndex(qint64 line) const
{
    if (line < 0 || line >= lineCount()) return -1;
    return lineStarts[size_t(line)];
}

qint64 LogText::lineLength(qint64 line) const
{
    if (line < 0 || line >= lineCount()) return 0;
    const qint64 start = lineStarts[size_t(line)];
    if (line + 1 < lineCount()) return lineStarts[size_t(line + 1)] - 2 - start;
    return length - start;
}

qint64 LogText::longestLine() const
{
    // The last line has no CR LF yet, so its length is exact only here.
    return std::max(longestClosedLine, length - lineStarts.back());
}
