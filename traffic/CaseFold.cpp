#include "traffic/CaseFold.h"

#include <array>
#include <optional>

namespace {

using FoldTable = std::array<char, 256>;

// The character a byte stands for in a single-byte encoding; none for the
// bytes the encoding leaves undefined.
std::optional<QChar> charOf(unsigned char byte, TextEncoding encoding)
{
    if (encoding == TextEncoding::Latin1)
        return byte < 0x80 || byte >= 0xA0 ? std::optional<QChar>(QChar(byte)) : std::nullopt;
    const QChar c = byteChar(byte, encoding);
    return c == QChar::ReplacementCharacter ? std::nullopt : std::optional<QChar>(c);
}

// Each byte to the byte of its character's lower case, where the encoding has one.
FoldTable tableFor(TextEncoding encoding)
{
    FoldTable table;
    for (int b = 0; b < 256; ++b) {
        table[b] = char(b);
        const std::optional<QChar> c = charOf(uchar(b), encoding);
        if (!c || c->toLower() == *c) continue;
        for (int lower = 0; lower < 256; ++lower)
            if (charOf(uchar(lower), encoding) == c->toLower()) table[b] = char(lower);
    }
    return table;
}

const FoldTable& singleByteTable(TextEncoding encoding)
{
    static const FoldTable windows1251 = tableFor(TextEncoding::Windows1251);
    static const FoldTable latin1 = tableFor(TextEncoding::Latin1);
    return encoding == TextEncoding::Latin1 ? latin1 : windows1251;
}

// Writes the value's UTF-8 bytes, which take length bytes.
void putUtf8(char* out, char32_t value, int length)
{
    static constexpr unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int k = length - 1; k > 0; --k) {
        out[k] = char(0x80 | (value & 0x3F));
        value >>= 6;
    }
    out[0] = char(leads[length] | value);
}

int utf8Size(char32_t value)
{
    return value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
}

// The lower case of every character of two UTF-8 bytes (U+0080-U+07FF),
// itself where it has none of two bytes: the Latin, Greek and Cyrillic
// letters fold by one look-up.
using TwoByteTable = std::array<char16_t, 0x800>;

TwoByteTable twoByteTable()
{
    TwoByteTable table{};
    for (char32_t c = 0x80; c < 0x800; ++c) {
        const char32_t lower = QChar::toLower(c);
        table[c] = char16_t(utf8Size(lower) == 2 ? lower : c);
    }
    return table;
}

void foldUtf8(char* data, qint64 size)
{
    static const FoldTable& ascii = singleByteTable(TextEncoding::Latin1); // A-Z below 0x80
    static const TwoByteTable twoBytes = twoByteTable();
    const QByteArrayView bytes(data, size);
    for (qint64 i = 0; i < size;) {
        const auto b = uchar(data[i]);
        if (b < 0x80) {
            data[i] = ascii[b];
            ++i;
            continue;
        }
        if (b >= 0xC2 && b < 0xE0 && i + 1 < size && (uchar(data[i + 1]) & 0xC0) == 0x80) {
            const char16_t lower = twoBytes[((b & 0x1F) << 6) | (uchar(data[i + 1]) & 0x3F)];
            data[i] = char(0xC0 | (lower >> 6));
            data[i + 1] = char(0x80 | (lower & 0x3F));
            i += 2;
            continue;
        }
        const int length = utf8Length(bytes, i);
        if (length > 1) {
            char32_t value = b & (0x7F >> length);
            for (int k = 1; k < length; ++k)
                value = (value << 6) | (uchar(data[i + k]) & 0x3F);
            const char32_t lower = QChar::toLower(value);
            if (lower != value && utf8Size(lower) == length) putUtf8(data + i, lower, length);
        }
        i += length;
    }
}

} // namespace

void foldCase(char* data, qint64 size, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) {
        foldUtf8(data, size);
        return;
    }
    const FoldTable& table = singleByteTable(encoding);
    for (qint64 i = 0; i < size; ++i)
        data[i] = table[uchar(data[i])];
}
