#include "automation/SendTemplate.h"

#include "automation/Checksums.h"

#include <QRandomGenerator>
#include <optional>
#include <utility>

namespace {

QString columnMessage(qsizetype at, const QString& reason)
{
    return QStringLiteral("Template error at column %1: %2").arg(at + 1).arg(reason);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool isDigits(QStringView text)
{
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The largest datagram: more random bytes than that in one send is a typo.
constexpr int MaxRandomBytes = 65507;
constexpr int MaxCounterWidth = 20;

} // namespace

TemplateError::TemplateError(qsizetype at, qsizetype length, const QString& reason)
    : std::runtime_error(columnMessage(at, reason).toLocal8Bit().toStdString()), at(at),
      length(length), reason(reason)
{}

// One pass over the text: literal characters gather in a run that is
// encoded when something else comes, escapes and {hex} add bytes to the
// same piece, every other field is a piece of its own.
class TemplateParser
{
public:
    TemplateParser(const QString& text, TextEncoding encoding, TemplateUse use)
        : text(text), encoding(encoding), use(use)
    {}

    SendTemplate parse()
    {
        qsizetype i = 0;
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == u'\\') {
                i = escape(i);
            } else if (c == u'{' && i + 1 < text.size() && text[i + 1] == u'{') {
                literal(i, "{");
                i += 2;
            } else if (c == u'}' && i + 1 < text.size() && text[i + 1] == u'}') {
                literal(i, "}");
                i += 2;
            } else if (c == u'{') {
                i = field(i);
            } else if (c == u'}') {
                throw TemplateError(i, 1,
                                    QStringLiteral("a \"}\" closes nothing; write \"}}\" "
                                                   "for the brace itself"));
            } else {
                if (runStart < 0) runStart = i;
                ++i;
            }
        }
        flushRun(i);
        flushBytes();
        return std::move(result);
    }

private:
    void literal(qsizetype at, QByteArrayView value)
    {
        flushRun(at);
        bytes += value;
    }

    // The characters of the run, in the encoding.
    void flushRun(qsizetype end)
    {
        if (runStart < 0) return;
        const QString run = text.mid(runStart, end - runStart);
        const EncodedText encoded = encodeText(run, encoding);
        if (encoded.unencodable >= 0) {
            const qsizetype at = runStart + encoded.unencodable;
            const qsizetype length = text[at].isHighSurrogate() ? 2 : 1;
            throw TemplateError(at, length, unencodableMessage(run, encoded.unencodable, encoding));
        }
        bytes += encoded.bytes;
        runStart = -1;
    }

    void flushBytes()
    {
        if (bytes.isEmpty()) return;
        result.pieces.push_back({SendTemplate::Kind::Bytes, 0, bytes});
        bytes.clear();
    }

    void add(SendTemplate::Kind kind, int number = 0)
    {
        flushBytes();
        result.pieces.push_back({kind, number, {}});
    }

    qsizetype escape(qsizetype at)
    {
        flushRun(at);
        if (at + 1 >= text.size())
            throw TemplateError(at, 1,
                                QStringLiteral("\"\\\" ends the text; write \"\\\\\" for "
                                               "the backslash itself"));
        const QChar c = text[at + 1];
        static const struct
        {
            char16_t letter;
            char byte;
        } simple[] = {{u'r', '\r'}, {u'n', '\n'}, {u't', '\t'}, {u'0', '\0'}, {u'\\', '\\'}};
        for (const auto& known : simple) {
            if (c == known.letter) {
                bytes += known.byte;
                return at + 2;
            }
        }
        if (c == u'x') {
            const int high = at + 2 < text.size() ? hexValue(text[at + 2]) : -1;
            const int low = at + 3 < text.size() ? hexValue(text[at + 3]) : -1;
            if (high < 0 || low < 0)
                throw TemplateError(
                    at, std::min<qsizetype>(4, text.size() - at),
                    QStringLiteral("\"\\x\" takes two hex digits, as in \"\\x0d\""));
            bytes += char(high * 16 + low);
            return at + 4;
        }
        const qsizetype length = c.isHighSurrogate() ? 3 : 2;
        throw TemplateError(at, length,
                            QStringLiteral("unknown escape \"%1\" (the escapes are \\r \\n \\t "
                                           "\\0 \\\\ \\xHH)")
                                .arg(text.mid(at, length)));
    }

    qsizetype field(qsizetype open)
    {
        flushRun(open);
        qsizetype close = open + 1;
        while (close < text.size() && text[close] != u'}' && text[close] != u'{')
            ++close;
        if (close == text.size() || text[close] != u'}')
            throw TemplateError(open, 1,
                                QStringLiteral("\"{\" is not closed; write \"{{\" for "
                                               "the brace itself"));
        const qsizetype length = close + 1 - open;
        const QString whole = text.mid(open, length);
        const QStringView inside = QStringView(text).mid(open + 1, close - open - 1);
        const qsizetype space = inside.indexOf(u' ');
        const QStringView name = space < 0 ? inside : inside.left(space);
        const QStringView argument = space < 0 ? QStringView() : inside.mid(space + 1);
        const auto fail = [&](const QString& reason) -> TemplateError {
            return TemplateError(open, length, reason);
        };

        if (name == u"hex") {
            hex(open + 1 + space + 1, argument, fail);
            return close + 1;
        }
        if (name == u"random") {
            const QStringView count = argument.trimmed();
            const int n = isDigits(count) && count.size() <= 6 ? count.toInt() : 0;
            if (n < 1 || n > MaxRandomBytes)
                throw fail(QStringLiteral("\"%1\" takes a count of bytes from 1 to %2, as in "
                                          "\"{random 4}\"")
                               .arg(whole)
                               .arg(MaxRandomBytes));
            add(SendTemplate::Kind::Random, n);
            return close + 1;
        }
        const std::optional<std::pair<SendTemplate::Kind, int>> known = plainField(name);
        if (!known) throw fail(QStringLiteral("unknown field \"%1\"").arg(whole));
        if (!argument.trimmed().isEmpty())
            throw fail(QStringLiteral("\"{%1}\" takes nothing after its name").arg(name));
        if (known->first == SendTemplate::Kind::Counter && name != u"counter" &&
            (known->second < 1 || known->second > MaxCounterWidth))
            throw fail(QStringLiteral("\"%1\" takes a width from 1 to %2, as in "
                                      "\"{counter:4}\"")
                           .arg(whole)
                           .arg(MaxCounterWidth));
        if (known->first == SendTemplate::Kind::Group && use != TemplateUse::Reply)
            throw fail(QStringLiteral("\"%1\" is a group of the message a reply answers; "
                                      "this send answers none")
                           .arg(whole));
        add(known->first, known->second);
        return close + 1;
    }

    // The fields written as a name alone: the kind and its number (the
    // counter's width, 0 when the name gives a bad one; the group's index).
    static std::optional<std::pair<SendTemplate::Kind, int>> plainField(QStringView name)
    {
        static const struct
        {
            const char16_t* name;
            SendTemplate::Kind kind;
        } plain[] = {
            {u"counter", SendTemplate::Kind::Counter},
            {u"counter8", SendTemplate::Kind::Counter8},
            {u"counter16be", SendTemplate::Kind::Counter16be},
            {u"counter16le", SendTemplate::Kind::Counter16le},
            {u"counter32be", SendTemplate::Kind::Counter32be},
            {u"time", SendTemplate::Kind::Time},
            {u"unixtime", SendTemplate::Kind::UnixTime},
            {u"crc16modbus", SendTemplate::Kind::Crc16Modbus},
            {u"crc16ccitt", SendTemplate::Kind::Crc16Ccitt},
            {u"crc32", SendTemplate::Kind::Crc32},
            {u"sum8", SendTemplate::Kind::Sum8},
            {u"xor8", SendTemplate::Kind::Xor8},
        };
        for (const auto& field : plain)
            if (name == QStringView(field.name)) return std::pair(field.kind, 0);
        if (name.startsWith(u"counter:")) {
            const QStringView width = name.mid(8);
            return std::pair(SendTemplate::Kind::Counter,
                             isDigits(width) && width.size() <= 2 ? width.toInt() : 0);
        }
        if (name.size() == 1 && name[0] >= u'0' && name[0] <= u'9')
            return std::pair(SendTemplate::Kind::Group, name[0].unicode() - '0');
        return std::nullopt;
    }

    // Pairs of hex digits, spaces between the bytes where the user likes.
    template <typename Fail> void hex(qsizetype from, QStringView digits, const Fail& fail)
    {
        int pending = -1;
        qsizetype pendingAt = 0;
        bool any = false;
        for (qsizetype k = 0; k < digits.size(); ++k) {
            const QChar c = digits[k];
            if (c == u' ' || c == u'\t') {
                if (pending >= 0) break;
                continue;
            }
            const int value = hexValue(c);
            if (value < 0) {
                const qsizetype length = c.isHighSurrogate() ? 2 : 1;
                throw TemplateError(
                    from + k, length,
                    QStringLiteral("\"%1\" is not a hex digit").arg(digits.mid(k, length)));
            }
            if (pending < 0) {
                pending = value;
                pendingAt = from + k;
            } else {
                bytes += char(pending * 16 + value);
                pending = -1;
                any = true;
            }
        }
        if (pending >= 0)
            throw TemplateError(
                pendingAt, 1, QStringLiteral("a hex byte takes two digits, as in \"{hex 0d 0a}\""));
        if (!any) throw fail(QStringLiteral("\"{hex}\" needs bytes, as in \"{hex 0d 0a}\""));
    }

    const QString& text;
    const TextEncoding encoding;
    const TemplateUse use;
    SendTemplate result;
    QByteArray bytes;
    qsizetype runStart = -1;
};

SendTemplate SendTemplate::parse(const QString& text, TextEncoding encoding, TemplateUse use)
{
    return TemplateParser(text, encoding, use).parse();
}

namespace {

void appendBigEndian(QByteArray& out, quint64 value, int size)
{
    for (int k = size - 1; k >= 0; --k)
        out += char((value >> (8 * k)) & 0xFF);
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    QRandomGenerator* generator = QRandomGenerator::global();
    for (int k = 0; k < count; k += 4) {
        const quint32 word = generator->generate();
        for (int b = 0; b < 4 && k + b < count; ++b)
            out[k + b] = char(word >> (8 * b));
    }
    return out;
}

} // namespace

QByteArray SendTemplate::render(const TemplateContext& context) const
{
    QByteArray out;
    QDateTime time;
    const auto now = [&]() -> const QDateTime& {
        if (!time.isValid())
            time = context.time.isValid() ? context.time : QDateTime::currentDateTime();
        return time;
    };
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Kind::Bytes:
            out += piece.bytes;
            break;
        case Kind::Counter:
            out += QByteArray::number(context.counter).rightJustified(piece.number, '0');
            break;
        case Kind::Counter8:
            appendBigEndian(out, context.counter, 1);
            break;
        case Kind::Counter16be:
            appendBigEndian(out, context.counter, 2);
            break;
        case Kind::Counter16le:
            out += char(context.counter & 0xFF);
            out += char((context.counter >> 8) & 0xFF);
            break;
        case Kind::Counter32be:
            appendBigEndian(out, context.counter, 4);
            break;
        case Kind::Time:
            out += now().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
            break;
        case Kind::UnixTime:
            out += QByteArray::number(now().toSecsSinceEpoch());
            break;
        case Kind::Random:
            out += context.random ? context.random(piece.number) : randomBytes(piece.number);
            break;
        case Kind::Crc16Modbus: {
            // Low byte first, as Modbus RTU sends it.
            const uint16_t crc = Checksums::crc16Modbus(out);
            out += char(crc & 0xFF);
            out += char(crc >> 8);
            break;
        }
        case Kind::Crc16Ccitt:
            appendBigEndian(out, Checksums::crc16CcittFalse(out), 2);
            break;
        case Kind::Crc32:
            appendBigEndian(out, Checksums::crc32(out), 4);
            break;
        case Kind::Sum8:
            out += char(Checksums::sum8(out));
            break;
        case Kind::Xor8:
            out += char(Checksums::xor8(out));
            break;
        case Kind::Group:
            if (piece.number < context.groups.size()) out += context.groups[piece.number];
            break;
        }
    }
    return out;
}

bool SendTemplate::isConstant() const
{
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Kind::Counter:
        case Kind::Counter8:
        case Kind::Counter16be:
        case Kind::Counter16le:
        case Kind::Counter32be:
        case Kind::Time:
        case Kind::UnixTime:
        case Kind::Random:
        case Kind::Group:
            return false;
        default:
            break;
        }
    }
    return true;
}
