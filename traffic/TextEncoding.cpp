#include "traffic/TextEncoding.h"

#include "traffic/Cp1251.h"

#include <algorithm>

namespace {

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

char32_t utf8Value(QByteArrayView bytes, qsizetype i, int length)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[i + k]); };
    char32_t value = byte(0) & (0x7F >> length);
    for (int k = 1; k < length; ++k)
        value = (value << 6) | (byte(k) & 0x3F);
    return value;
}

} // namespace

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Latin1:
        return QStringLiteral("Latin-1");
    case TextEncoding::Windows1251:
        break;
    }
    return QStringLiteral("Windows-1251");
}

QChar byteChar(unsigned char b, TextEncoding encoding)
{
    if (encoding == TextEncoding::Latin1 && b >= 0xA0) return QChar(b);
    return Cp1251::toUnicode(b);
}

std::optional<TextEncoding> encodingNamed(const QString& name)
{
    for (const TextEncoding encoding : TextEncodings)
        if (encodingName(encoding) == name) return encoding;
    return std::nullopt;
}

int utf8Length(QByteArrayView bytes, qsizetype i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead >= 0xF8   ? 1
                       : lead >= 0xF0 ? 4
                       : lead >= 0xE0 ? 3
                       : lead >= 0xC0 ? 2
                                      : 1;
    if (length == 1 || i + length > bytes.size()) return 1;
    for (int k = 1; k < length; ++k)
        if (!isContinuation(static_cast<unsigned char>(bytes[i + k]))) return 1;
    const char32_t value = utf8Value(bytes, i, length);
    static constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 1;
    return length;
}

void cellSpans(QByteArrayView bytes, TextEncoding encoding, quint8* spans)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = encoding == TextEncoding::Utf8 ? utf8Length(bytes, i) : 1;
        spans[i] = quint8(length);
        for (int k = 1; k < length; ++k)
            spans[i + k] = 0;
        i += length;
    }
}

QString decodeCells(QByteArrayView bytes, qsizetype from, qsizetype to, TextEncoding encoding,
                    bool perCell)
{
    QString out;
    out.reserve(to - from);
    if (encoding != TextEncoding::Utf8) {
        for (qsizetype i = from; i < to; ++i)
            out += byteChar(static_cast<unsigned char>(bytes[i]), encoding);
        return out;
    }
    // A character cut at the start began at most three bytes before it.
    qsizetype i = std::max<qsizetype>(0, from - 3);
    while (i < to) {
        const int length = utf8Length(bytes, i);
        if (length == 1) {
            if (i >= from) out += byteChar(static_cast<unsigned char>(bytes[i]), encoding);
            ++i;
            continue;
        }
        const char32_t value = utf8Value(bytes, i, length);
        const QChar units[2] = {QChar::requiresSurrogates(value) ? QChar::highSurrogate(value)
                                                                 : QChar(char16_t(value)),
                                QChar::lowSurrogate(value)};
        const int unitCount = QChar::requiresSurrogates(value) ? 2 : 1;
        const bool whole = i >= from && i + length <= to;
        if (!perCell) {
            if (i >= from) out.append(units, unitCount);
        } else {
            // A character the range cuts keeps its units only when they fit
            // in what is left of it, so no surrogate stands alone.
            for (qsizetype k = std::max(i, from); k < std::min(i + length, to); ++k) {
                const qsizetype unit = k - i;
                const bool shown = unit < unitCount && (whole || (unitCount == 1 && unit == 0));
                out += shown ? units[unit] : QChar(WordJoiner);
            }
        }
        i += length;
    }
    return out;
}

EncodedText encodeText(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) {
        // A lone surrogate has no UTF-8 bytes; QString would write U+FFFD.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                return {{}, i};
        }
        return {text.toUtf8()};
    }
    QByteArray bytes = encoding == TextEncoding::Latin1 ? text.toLatin1() : Cp1251::encode(text);
    // The conversions write '?' for what they lack, a surrogate pair
    // included: a '?' where none was typed. Up to the first, one byte is
    // one character.
    for (qsizetype at = 0; at < text.size(); ++at)
        if (bytes[at] == '?' && text[at] != u'?') return {{}, at};
    return {bytes};
}

QString unencodableMessage(const QString& text, qsizetype at, TextEncoding encoding)
{
    const bool pair =
        text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    const QString character = text.mid(at, pair ? 2 : 1);
    const char32_t value =
        pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : char32_t(text[at].unicode());
    return QStringLiteral("The character \"%1\" (U+%2) has no %3 byte and cannot be sent")
        .arg(character, QString::number(uint(value), 16).toUpper().rightJustified(4, u'0'),
             encodingName(encoding));
}
