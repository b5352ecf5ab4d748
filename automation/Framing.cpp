#include "automation/Framing.h"

#include <QRegularExpression>
#include <cstring>

FramingError::FramingError(const QString& reason) : std::runtime_error(reason.toStdString()) {}

namespace {

[[noreturn]] void refuse(const QString& text)
{
    throw FramingError(
        QStringLiteral("Unknown framing \"%1\": raw, line, lf, delimiter:HEX, fixed:N, "
                       "length:1|2be|2le|4be|4le[+OFFSET] or idle:MS")
            .arg(text));
}

int positiveNumber(const QString& digits, int most, const QString& text)
{
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok || n < 1 || n > most || !digits.front().isDigit()) refuse(text);
    return n;
}

// The first end at or after from: its first byte looked for with memchr
// (a general search sets up tables for every call, which a stream cut in
// small reads pays for every read).
qsizetype findDelimiter(const QByteArray& bytes, const QByteArray& end, qsizetype from)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const qsizetype n = end.size();
    while (size - from >= n) {
        const void* hit = std::memchr(data + from, end[0], size_t(size - from - n + 1));
        if (!hit) return -1;
        const qsizetype at = static_cast<const char*>(hit) - data;
        if (std::memcmp(data + at + 1, end.constData() + 1, size_t(n - 1)) == 0) return at;
        from = at + 1;
    }
    return -1;
}

} // namespace

Framing Framing::parse(const QString& given)
{
    const QString text = given.trimmed();
    Framing f;
    const QString lower = text.toLower();
    if (lower.isEmpty() || lower == QLatin1String("raw")) return f;
    if (lower == QLatin1String("line")) {
        f.what = Kind::Delimiter;
        f.ends = QByteArrayLiteral("\r\n");
        return f;
    }
    if (lower == QLatin1String("lf")) {
        f.what = Kind::Delimiter;
        f.ends = QByteArrayLiteral("\n");
        return f;
    }
    const qsizetype colon = lower.indexOf(u':');
    if (colon < 0) refuse(text);
    const QString head = lower.left(colon);
    const QString arg = lower.mid(colon + 1).trimmed();
    if (head == QLatin1String("delimiter")) {
        QString digits = arg;
        digits.remove(u' ');
        static const QRegularExpression hex(QStringLiteral("^([0-9a-f]{2})+$"));
        if (!hex.match(digits).hasMatch() || digits.size() > 32) refuse(text);
        f.what = Kind::Delimiter;
        f.ends = QByteArray::fromHex(digits.toLatin1());
        return f;
    }
    if (head == QLatin1String("fixed")) {
        f.what = Kind::Fixed;
        f.count = positiveNumber(arg, int(Framer::MaxMessage), text);
        return f;
    }
    if (head == QLatin1String("idle")) {
        f.what = Kind::Idle;
        f.count = positiveNumber(arg, 3600 * 1000, text);
        return f;
    }
    if (head == QLatin1String("length")) {
        static const QRegularExpression form(
            QStringLiteral("^(1|2be|2le|4be|4le)(?:\\+(\\d{1,5}))?$"));
        const QRegularExpressionMatch m = form.match(arg);
        if (!m.hasMatch()) refuse(text);
        const QString field = m.captured(1);
        f.what = Kind::Length;
        f.count = field.front().digitValue();
        f.big = !field.endsWith(QLatin1String("le"));
        f.fieldAt = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
        return f;
    }
    refuse(text);
}

QString Framing::text() const
{
    switch (what) {
    case Kind::Raw:
        return QStringLiteral("raw");
    case Kind::Delimiter:
        if (ends == "\r\n") return QStringLiteral("line");
        if (ends == "\n") return QStringLiteral("lf");
        return QStringLiteral("delimiter:") + QString::fromLatin1(ends.toHex());
    case Kind::Fixed:
        return QStringLiteral("fixed:%1").arg(count);
    case Kind::Idle:
        return QStringLiteral("idle:%1").arg(count);
    case Kind::Length: {
        QString t = QStringLiteral("length:%1").arg(count);
        if (count > 1) t += big ? QLatin1String("be") : QLatin1String("le");
        if (fieldAt) t += QStringLiteral("+%1").arg(fieldAt);
        return t;
    }
    }
    return {};
}

// Messages are views of kept: what they cover is dropped only when the
// framer is next fed or flushed, once the caller is done with them.
void Framer::compact()
{
    if (taken == 0) return;
    // Moved down by hand: a QByteArray cut at its front keeps the room
    // there and moves all it holds again at appends to come.
    const qsizetype rest = kept.size() - taken;
    if (rest > 0) std::memmove(kept.data(), kept.constData() + taken, size_t(rest));
    kept.truncate(rest);
    searched = std::max<qsizetype>(0, searched - taken);
    taken = 0;
}

QByteArray Framer::view(qsizetype from, qsizetype size) const
{
    return QByteArray::fromRawData(kept.constData() + from, size);
}

void Framer::feed(const QByteArray& block, qint64 nowMs, std::vector<QByteArray>& out)
{
    compact();
    switch (rule.kind()) {
    case Framing::Kind::Raw:
        out.push_back(block);
        return;
    case Framing::Kind::Idle:
        if (!kept.isEmpty() && nowMs - lastMs >= rule.idleMs()) flush(out);
        lastMs = nowMs;
        kept += block;
        cutOversize(out);
        return;
    case Framing::Kind::Delimiter:
        kept += block;
        cutDelimited(out);
        return;
    case Framing::Kind::Fixed:
        kept += block;
        cutFixed(out);
        return;
    case Framing::Kind::Length:
        kept += block;
        cutLength(out);
        return;
    }
}

void Framer::flush(std::vector<QByteArray>& out)
{
    compact();
    if (kept.isEmpty()) return;
    out.push_back(kept);
    kept.clear();
    searched = 0;
}

void Framer::cutDelimited(std::vector<QByteArray>& out)
{
    const QByteArray& end = rule.delimiter();
    // What was looked through before holds no delimiter: a long line that
    // comes in many reads is looked through once.
    qsizetype at = std::max<qsizetype>(taken, searched - (end.size() - 1));
    for (; (at = findDelimiter(kept, end, at)) >= 0; at = taken) {
        out.push_back(view(taken, at - taken));
        taken = at + end.size();
    }
    searched = kept.size();
    cutOversize(out);
}

void Framer::cutFixed(std::vector<QByteArray>& out)
{
    const qsizetype n = rule.size();
    for (; kept.size() - taken >= n; taken += n)
        out.push_back(view(taken, n));
}

void Framer::cutLength(std::vector<QByteArray>& out)
{
    const qsizetype head = qsizetype(rule.offset()) + rule.size();
    while (kept.size() - taken >= head) {
        const auto* field =
            reinterpret_cast<const quint8*>(kept.constData() + taken + rule.offset());
        quint64 length = 0;
        for (int i = 0; i < rule.size(); ++i) {
            const int at = rule.bigEndian() ? i : rule.size() - 1 - i;
            length = (length << 8) | field[at];
        }
        // A length past the cap cannot be kept whole: the message is cut
        // there, as any message that grows past it.
        const quint64 whole = std::min<quint64>(quint64(head) + length, quint64(MaxMessage));
        if (quint64(kept.size() - taken) < whole) break;
        out.push_back(view(taken, qsizetype(whole)));
        taken += qsizetype(whole);
    }
}

void Framer::cutOversize(std::vector<QByteArray>& out)
{
    while (kept.size() - taken >= MaxMessage) {
        out.push_back(view(taken, MaxMessage));
        taken += MaxMessage;
        searched = kept.size();
    }
}
