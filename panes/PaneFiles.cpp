#include "panes/PaneFiles.h"

#include "log/EntryTimes.h"
#include "log/LogView.h"
#include "log/PaneText.h"
#include "log/TrafficLog.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 Block = 256 << 10;

void writeFile(const QString& path, const std::function<bool(QFile&)>& write)
{
    // Unbuffered: the bytes go from their own storage to the file in large
    // writes, with no copy through QFile's buffer.
    QFile file(path);
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw std::runtime_error(("Cannot create file " + fullPath).toLocal8Bit().toStdString());
    if (!write(file) || !file.flush())
        throw std::runtime_error(("Cannot write file " + fullPath).toLocal8Bit().toStdString());
}

// Collects small writes into large ones.
class BlockOutput
{
public:
    explicit BlockOutput(QFile& file) : file(file) { out.reserve(size_t(Block)); }

    bool put(const char* bytes, qint64 count)
    {
        while (count > 0) {
            const qint64 n = std::min<qint64>(count, Block - qint64(out.size()));
            out.insert(out.end(), bytes, bytes + n);
            bytes += n;
            count -= n;
            if (qint64(out.size()) >= Block && !flush()) return false;
        }
        return true;
    }
    bool flush()
    {
        const qint64 n = qint64(out.size());
        const bool written = n == 0 || file.write(out.data(), n) == n;
        out.clear();
        return written;
    }

private:
    QFile& file;
    std::vector<char> out;
};

// Splits text fed piece by piece into lines and writes each with CR LF. A
// CR at the end of one piece pairs with an LF at the start of the next.
class LineWriter
{
public:
    explicit LineWriter(QFile& file) : out(file) {}

    bool feed(const char* data, qint64 size)
    {
        const char* end = data + size;
        while (data < end) {
            const char c = *data;
            if (c == '\n' && afterCr) {
                afterCr = false;
                ++data;
                continue;
            }
            afterCr = false;
            if (c == '\r' || c == '\n') {
                afterCr = c == '\r';
                if (!out.put("\r\n", 2)) return false;
                lineOpen = false;
                ++data;
                continue;
            }
            const char* stop = data;
            while (stop < end && *stop != '\r' && *stop != '\n')
                ++stop;
            if (!out.put(data, stop - data)) return false;
            lineOpen = true;
            data = stop;
        }
        return true;
    }

    bool finish()
    {
        if (lineOpen && !out.put("\r\n", 2)) return false;
        return out.flush();
    }

private:
    BlockOutput out;
    bool afterCr = false;
    bool lineOpen = false;
};

} // namespace

void saveWholeText(const QString& path, const QByteArray& bytes)
{
    writeFile(path, [&](QFile& file) { return file.write(bytes) == bytes.size(); });
}

void saveWholeText(const QString& path, const PaneText& text)
{
    writeFile(path, [&](QFile& file) { return text.writeTo(file); });
}

void saveSelectedLines(const QString& path, const QByteArray& selection)
{
    writeFile(path, [&](QFile& file) {
        LineWriter lines(file);
        return lines.feed(selection.constData(), selection.size()) && lines.finish();
    });
}

void saveSelectedLines(const QString& path, const PaneText& text, qint64 start, qint64 length)
{
    writeFile(path, [&](QFile& file) {
        LineWriter lines(file);
        std::vector<char> piece(static_cast<size_t>(Block));
        const qint64 end = std::min(start + length, text.size());
        for (qint64 pos = start; pos < end;) {
            const qint64 n = text.read(pos, std::min(end - pos, Block), piece.data());
            if (n <= 0 || !lines.feed(piece.data(), n)) return false;
            pos += n;
        }
        return lines.finish();
    });
}

namespace {

// The first byte that the selection starting at pos takes.
EntryByte firstSelectedByte(const LogView& view, qint64 pos)
{
    const LogPlace place = *view.placeAt(pos);
    if (place.part.kind != EntryPart::Byte)
        return {place.entry, std::max<qint64>(0, view.byteAt(pos)->byte)};
    // From the space after a hex item on, the next byte's item.
    const EntryByte at{place.entry, place.part.byte};
    return pos - view.charOf(at) >= 2 ? EntryByte{at.entry, at.byte + 1} : at;
}

// The byte after the last that the selection ending with the character at last takes.
EntryByte selectedBytesEnd(const LogView& view, qint64 last)
{
    const LogPlace place = *view.placeAt(last);
    if (place.part.kind == EntryPart::Byte) return {place.entry, place.part.byte + 1};
    return {place.entry, std::max<qint64>(0, view.byteAt(last)->byte)};
}

} // namespace

void saveSelectedBytes(const QString& path, const LogView& view, qint64 start, qint64 length)
{
    writeFile(path, [&](QFile& file) {
        start = std::max<qint64>(start, 0);
        const qint64 end = std::min(start + length, view.size());
        const TrafficLog* log = view.log();
        if (!log || start >= end) return true;
        const EntryByte first = firstSelectedByte(view, start);
        const EntryByte last = selectedBytesEnd(view, end - 1);
        BlockOutput out(file);
        for (qint64 entry = first.entry; entry <= last.entry; ++entry) {
            const QByteArrayView bytes = log->bytes(entry);
            const qint64 from = entry == first.entry ? std::min(first.byte, bytes.size()) : 0;
            const qint64 to =
                entry == last.entry ? std::min(last.byte, bytes.size()) : bytes.size();
            if (from < to && !out.put(bytes.data() + from, to - from)) return false;
        }
        return out.flush();
    });
}

void saveTextWithTimes(const QString& path, const PaneText& text,
                       const std::function<std::optional<qint64>(qint64 line)>& lineTime)
{
    saveTextWithTimes(
        path, text,
        [&](qint64 line) {
            const std::optional<qint64> time = lineTime(line);
            return time ? timeOfDayText(*time) : QString();
        },
        TimeOfDayLength);
}

void saveTextWithTimes(const QString& path, const PaneText& text,
                       const std::function<QString(qint64 line)>& lineText, int timeLength)
{
    writeFile(path, [&](QFile& file) {
        BlockOutput out(file);
        const QByteArray noTime(timeLength + 1, ' ');
        std::vector<char> piece(static_cast<size_t>(Block));
        qint64 line = 0;
        bool atLineStart = true;
        bool crFirst = false; // the line starts with a CR: blank if an LF follows
        bool afterCr = false; // a CR may end one piece and its LF start the next
        // A blank line gets its time alone: no spaces before its line end.
        const auto putPrefix = [&](bool blank) {
            const QString time = lineText(line);
            const bool timed = !time.isEmpty();
            const QByteArray prefix = timed ? time.toLatin1() + ' ' : noTime;
            const qint64 n = blank ? (timed ? prefix.size() - 1 : 0) : prefix.size();
            return out.put(prefix.constData(), n);
        };
        for (qint64 pos = 0, size = text.size(); pos < size;) {
            const qint64 n = text.read(pos, std::min(size - pos, Block), piece.data());
            if (n <= 0) return false;
            pos += n;
            const char* data = piece.data();
            const char* const end = data + n;
            while (data < end) {
                if (atLineStart) {
                    if (!crFirst && *data == '\r') {
                        crFirst = true;
                        ++data;
                        continue;
                    }
                    const bool blank = crFirst && *data == '\n';
                    if (!putPrefix(blank)) return false;
                    if (blank) {
                        crFirst = false;
                        if (!out.put("\r\n", 2)) return false;
                        ++data;
                        ++line;
                        continue;
                    }
                    atLineStart = false;
                    if (crFirst && !out.put("\r", 1)) return false;
                    crFirst = false;
                }
                const char* stop = data;
                while (stop < end) {
                    const char c = *stop++;
                    const bool lineEnd = c == '\n' && afterCr;
                    afterCr = c == '\r';
                    if (lineEnd) {
                        atLineStart = true;
                        ++line;
                        break;
                    }
                }
                if (!out.put(data, stop - data)) return false;
                data = stop;
            }
        }
        // A lone CR that ends the text.
        if (crFirst && (!putPrefix(false) || !out.put("\r", 1))) return false;
        return out.flush();
    });
}
