#include "automation/Match.h"

#include "automation/SendTemplate.h"

#include <cstring>

MatchError::MatchError(const QString& reason) : std::runtime_error(reason.toStdString()) {}

namespace {

struct Prefix
{
    const char* text;
    Match::Kind kind;
};
constexpr Prefix prefixes[] = {{"exact:", Match::Kind::Exact},
                               {"starts:", Match::Kind::Starts},
                               {"ends:", Match::Kind::Ends},
                               {"contains:", Match::Kind::Contains},
                               {"regex:", Match::Kind::Regex}};

// The pattern's characters as the message's bytes read as Latin-1 show
// them: a character beyond ASCII stands for its bytes in the page's
// encoding, so a pattern typed in the page's text finds that text.
QString patternOverBytes(const QString& pattern, TextEncoding encoding)
{
    bool ascii = true;
    for (const QChar c : pattern)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) return pattern;
    const EncodedText encoded = encodeText(pattern, encoding);
    if (encoded.unencodable >= 0)
        throw MatchError(unencodableMessage(pattern, encoded.unencodable, encoding));
    return QString::fromLatin1(encoded.bytes);
}

} // namespace

Match Match::parse(const QString& text, TextEncoding encoding)
{
    for (const Prefix& p : prefixes) {
        const QLatin1String prefix(p.text);
        if (!text.startsWith(prefix)) continue;
        const QString rest = text.mid(prefix.size());
        Match m;
        m.what = p.kind;
        m.none = false;
        if (p.kind == Kind::Regex) {
            m.regex = QRegularExpression(patternOverBytes(rest, encoding));
            if (!m.regex.isValid())
                throw MatchError(QStringLiteral("The regex does not compile at column %1: %2")
                                     .arg(m.regex.patternErrorOffset() + 1)
                                     .arg(m.regex.errorString()));
            m.regex.optimize();
            return m;
        }
        SendTemplate t;
        try {
            t = SendTemplate::parse(rest, encoding);
        } catch (const TemplateError& e) {
            throw MatchError(QStringLiteral("Template error at column %1: %2")
                                 .arg(prefix.size() + e.at + 1)
                                 .arg(e.reason));
        }
        if (!t.isConstant())
            throw MatchError(QStringLiteral(
                "A match compares fixed bytes: no counter, time or random bytes in it"));
        m.bytes = t.render({});
        return m;
    }
    throw MatchError(
        QStringLiteral("A match starts with exact:, starts:, ends:, contains: or regex:"));
}

std::optional<QList<QByteArray>> Match::test(const QByteArray& message) const
{
    if (none) return std::nullopt;
    bool hit = false;
    switch (what) {
    case Kind::Exact:
        hit = message == bytes;
        break;
    case Kind::Starts:
        hit = message.startsWith(bytes);
        break;
    case Kind::Ends:
        hit = message.endsWith(bytes);
        break;
    case Kind::Contains:
        // The C library's search sets up nothing per call, which a flood of
        // long messages pays for every message.
        hit = bytes.isEmpty() || memmem(message.constData(), size_t(message.size()),
                                        bytes.constData(), size_t(bytes.size())) != nullptr;
        break;
    case Kind::Regex: {
        const QRegularExpressionMatch m = regex.match(QString::fromLatin1(message));
        if (!m.hasMatch()) return std::nullopt;
        QList<QByteArray> groups{message};
        for (int i = 1; i <= 9 && i <= m.lastCapturedIndex(); ++i)
            groups.append(m.captured(i).toLatin1());
        return groups;
    }
    }
    if (!hit) return std::nullopt;
    return QList<QByteArray>{message};
}
