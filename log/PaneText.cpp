#include "log/PaneText.h"

#include "traffic/Cp1251.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Small enough to stay in the CPU's cache between rendering and writing.
constexpr qint64 StreamBlock = 256 << 10;
} // namespace

bool PaneText::writeTo(QIODevice& device) const
{
    std::vector<char> block(size_t(std::min(StreamBlock, std::max<qint64>(size(), 1))));
    for (qint64 pos = 0; pos < size();) {
        const qint64 n = read(pos, qint64(block.size()), block.data());
        if (n <= 0 || device.write(block.data(), n) != n) return false;
        pos += n;
    }
    return true;
}

QByteArray PaneText::copy(qint64 pos, qint64 count) const
{
    const qint64 length = size();
    pos = std::clamp<qint64>(pos, 0, length);
    count = std::clamp<qint64>(count, 0, length - pos);
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0) read(pos, count, out.data());
    return out;
}

QByteArray PaneText::copyAsCame(qint64 pos, qint64 count) const
{
    const qint64 length = size();
    pos = std::clamp<qint64>(pos, 0, length);
    count = std::clamp<qint64>(count, 0, length - pos);
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0) readAsCame(pos, count, out.data());
    return out;
}

char PaneText::at(qint64 pos) const
{
    char c = 0;
    if (pos >= 0 && pos < size()) read(pos, 1, &c);
    return c;
}

QByteArray PaneText::text() const
{
    return copy(0, size());
}

QString PaneText::decoded(qint64 pos, qint64 count, TextEncoding encoding) const
{
    return decodedCells(pos, count, encoding, false);
}

QString PaneText::cellText(qint64 pos, qint64 count, TextEncoding encoding) const
{
    return decodedCells(pos, count, encoding, true);
}

QString PaneText::decodedCells(qint64 pos, qint64 count, TextEncoding encoding, bool perCell) const
{
    const qint64 length = size();
    pos = std::clamp<qint64>(pos, 0, length);
    count = std::clamp<qint64>(count, 0, length - pos);
    if (encoding != TextEncoding::Windows1251) {
        // Each piece read with the three bytes on either side that may
        // complete a character its edges cut.
        QString out;
        out.reserve(count);
        for (qint64 done = 0; done < count;) {
            qint64 n = std::min(count - done, StreamBlock);
            const qint64 before = std::min<qint64>(pos + done, 3);
            const QByteArray bytes = copy(pos + done - before, before + n + 3);
            // A character the piece's end cuts goes whole in this piece.
            if (encoding == TextEncoding::Utf8 && n < count - done) {
                for (qint64 k = std::max(before, before + n - 3); k < before + n; ++k) {
                    const qint64 end = k + utf8Length(bytes, k);
                    if (end > before + n) n = std::min(count - done, end - before);
                }
            }
            out += decodeCells(bytes, before, before + n, encoding, perCell);
            done += n;
        }
        return out;
    }
    QString out(count, Qt::Uninitialized);
    std::vector<char> block(size_t(std::min(StreamBlock, std::max<qint64>(count, 1))));
    for (qint64 done = 0; done < count;) {
        const qint64 n =
            read(pos + done, std::min(count - done, qint64(block.size())), block.data());
        if (n <= 0) break;
        Cp1251::decode(block.data(), n, out.data() + done);
        done += n;
    }
    return out;
}

std::pair<qint64, qint64> PaneText::characterCells(qint64 pos, TextEncoding encoding) const
{
    if (encoding != TextEncoding::Utf8) return {pos, pos + 1};
    const qint64 before = std::clamp<qint64>(pos, 0, 3);
    const QByteArray bytes = copy(pos - before, before + 4);
    if (before >= bytes.size()) return {pos, pos + 1};
    quint8 spans[7] = {};
    cellSpans(bytes, encoding, spans);
    qint64 start = before;
    while (start > 0 && spans[start] == 0)
        --start;
    return {pos - before + start, pos - before + start + std::max<quint8>(spans[start], 1)};
}

QByteArray PaneText::line(qint64 line) const
{
    if (line < 0 || line >= lineCount()) return {};
    return copy(lineIndex(line), lineLength(line));
}

bool PaneText::equals(QByteArrayView bytes) const
{
    if (bytes.size() != size()) return false;
    std::vector<char> block(size_t(std::min(StreamBlock, std::max<qint64>(size(), 1))));
    for (qint64 pos = 0; pos < size();) {
        const qint64 n = read(pos, qint64(block.size()), block.data());
        if (n <= 0 || std::memcmp(block.data(), bytes.data() + pos, size_t(n)) != 0) return false;
        pos += n;
    }
    return true;
}

bool PaneText::endsWithLineEnd() const
{
    const qint64 length = size();
    return length >= 2 && at(length - 2) == '\r' && at(length - 1) == '\n';
}
