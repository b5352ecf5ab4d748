#include "traffic/HexText.h"

#include "traffic/HexWriter.h"

#include <cstring>

QByteArray BytesToHexText(const QByteArray& bytes)
{
    const qsizetype size = HexWriter::hexTextSize(bytes.constData(), bytes.size());
    QByteArray text(size, Qt::Uninitialized);
    HexWriter::writeHexText(bytes.constData(), bytes.size(), text.data());
    return text;
}

QByteArray NormalizeHexDigits(const QByteArray& text)
{
    QByteArray digits(text.size() + 1, Qt::Uninitialized);
    char* out = digits.data();
    for (char c : text) {
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) *out++ = c;
    }
    qsizetype kept = out - digits.constData();
    if (kept % 2) digits[kept++] = '0';
    digits.truncate(kept);
    return digits;
}

namespace {

int nibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

} // namespace

QByteArray HexDigitsToBytes(const QByteArray& digits)
{
    // A lone trailing digit is read as if padded with '0', as normalizing does.
    const qsizetype count = (digits.size() + 1) / 2;
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        const int high = nibble(digits[2 * i]);
        const int low = 2 * i + 1 < digits.size() ? nibble(digits[2 * i + 1]) : 0;
        bytes[i] = char(high << 4 | low);
    }
    return bytes;
}

QByteArray ExtractDelimitedFields(const QByteArray& text, int first, int count, char delimiter)
{
    // Fields first..last form one run of the text: it starts after the
    // delimiter that closes field first-1 and ends with the one that closes
    // field last (or at the end of the text).
    const qint64 last = qint64(first) + count - 1;
    if (last < first || last < 1) return QByteArray();
    const char* p = text.constData();
    const char* const end = p + text.size();
    auto afterNextDelimiter = [&](const char* from) -> const char* {
        const void* hit = std::memchr(from, delimiter, size_t(end - from));
        return hit ? static_cast<const char*>(hit) + 1 : nullptr;
    };
    qint64 field = 1;
    for (; field < first; ++field) {
        p = afterNextDelimiter(p);
        if (!p) return QByteArray();
    }
    const char* const start = p;
    for (; field <= last && p != end; ++field) {
        p = afterNextDelimiter(p);
        if (!p) {
            p = end;
            break;
        }
    }
    if (p == start) return QByteArray();
    // The character that closes the run is always dropped, delimiter or not.
    return QByteArray(start, p - start - 1);
}
