#include "panes/LogText.h"

#include <algorithm>
#include <cstring>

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
    const bool prevCr = base > 0 && at(base - 1) == '\r';
    store(data, count);

    const char* p = data;
    const char* end = data + count;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf) break;
        const bool crBefore = lf > data ? lf[-1] == '\r' : prevCr;
        if (crBefore) {
            const qint64 lfPos = base + (lf - data);
            longestClosedLine = std::max(longestClosedLine, lfPos - 1 - lineStarts.back());
            lineStarts.push_back(lfPos + 1);
        }
        p = lf + 1;
    }
}

void LogText::store(const char* data, qint64 count)
{
    while (count > 0) {
        const qint64 offset = length % chunkSize;
        if (length == qint64(chunks.size()) * chunkSize)
            chunks.emplace_back(new char[size_t(chunkSize)]);
        const qint64 n = std::min(count, chunkSize - offset);
        std::memcpy(chunks[size_t(length / chunkSize)].get() + offset, data, size_t(n));
        data += n;
        count -= n;
        length += n;
    }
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
    length = 0;
    lineStarts.clear();
    lineStarts.push_back(0);
    longestClosedLine = 0;
}

QByteArray LogText::copy(qint64 pos, qint64 count) const
{
    pos = std::clamp<qint64>(pos, 0, length);
    count = std::clamp<qint64>(count, 0, length - pos);
    QByteArray out(count, Qt::Uninitialized);
    char* dst = out.data();
    while (count > 0) {
        const qint64 offset = pos % chunkSize;
        const qint64 n = std::min(count, chunkSize - offset);
        std::memcpy(dst, chunks[size_t(pos / chunkSize)].get() + offset, size_t(n));
        dst += n;
        pos += n;
        count -= n;
    }
    return out;
}

char LogText::at(qint64 pos) const
{
    if (pos < 0 || pos >= length) return 0;
    return chunks[size_t(pos / chunkSize)][size_t(pos % chunkSize)];
}

QByteArray LogText::text() const
{
    return copy(0, length);
}

bool LogText::equals(QByteArrayView bytes) const
{
    if (bytes.size() != length) return false;
    qint64 pos = 0;
    for (const auto& chunk : chunks) {
        const qint64 n = std::min(chunkSize, length - pos);
        if (std::memcmp(chunk.get(), bytes.data() + pos, size_t(n)) != 0) return false;
        pos += n;
    }
    return true;
}

bool LogText::endsWithLineEnd() const
{
    return length >= 2 && at(length - 2) == '\r' && at(length - 1) == '\n';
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

QByteArray LogText::line(qint64 line) const
{
    if (line < 0 || line >= lineCount()) return {};
    return copy(lineStarts[size_t(line)], lineLength(line));
}

qint64 LogText::longestLine() const
{
    // The last line has no CR LF yet, so its length is exact only here.
    return std::max(longestClosedLine, length - lineStarts.back());
}
