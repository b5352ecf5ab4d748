// The send template parser on any text: a text either parses or is refused
// at a place inside it; what parses renders the same bytes for the same
// context; plain text renders as the encoding's bytes; any bytes written as
// \xHH escapes or as {hex} render back to themselves; and a CRC appended by
// a field leaves the residue its algorithm promises.
#include "FuzzInput.h"
#include "automation/Checksums.h"
#include "automation/SendTemplate.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

TemplateContext fixedContext(quint64 counter, const QByteArray& seed)
{
    TemplateContext context;
    context.counter = counter;
    context.time = QDateTime::fromMSecsSinceEpoch(qint64(counter % 4000000000000ull));
    context.groups = {seed, seed.left(3), QByteArray()};
    const char fill = seed.isEmpty() ? 'r' : seed[0];
    context.random = [fill](int count) { return QByteArray(count, fill); };
    return context;
}

void checkAnyText(const QString& text, TextEncoding encoding, TemplateUse use,
                  const TemplateContext& context)
{
    try {
        const SendTemplate parsed = SendTemplate::parse(text, encoding, use);
        const QByteArray once = parsed.render(context);
        FUZZ_CHECK(parsed.render(context) == once);
        if (parsed.isConstant()) FUZZ_CHECK(parsed.render(TemplateContext()) == once);
        if (!text.contains(u'\\') && !text.contains(u'{') && !text.contains(u'}'))
            FUZZ_CHECK(once == encodeText(text, encoding).bytes);
    } catch (const TemplateError& error) {
        FUZZ_CHECK(error.at >= 0 && error.length >= 1 && error.at + error.length <= text.size());
        FUZZ_CHECK(!error.reason.isEmpty());
    }
}

void checkBytes(const QByteArray& bytes, TextEncoding encoding)
{
    QString escaped, hex = QStringLiteral("{hex");
    for (const char byte : bytes) {
        const QString digits =
            QStringLiteral("%1").arg(uint(quint8(byte)), 2, 16, QLatin1Char('0'));
        escaped += QStringLiteral("\\x") + digits;
        hex += u' ' + digits;
    }
    hex += u'}';
    const TemplateContext context;
    FUZZ_CHECK(SendTemplate::parse(escaped, encoding).render(context) == bytes);
    if (!bytes.isEmpty()) FUZZ_CHECK(SendTemplate::parse(hex, encoding).render(context) == bytes);

    const QByteArray modbus =
        SendTemplate::parse(escaped + QStringLiteral("{crc16modbus}"), encoding).render(context);
    FUZZ_CHECK(modbus.size() == bytes.size() + 2 && Checksums::crc16Modbus(modbus) == 0);
    const QByteArray ccitt =
        SendTemplate::parse(escaped + QStringLiteral("{crc16ccitt}"), encoding).render(context);
    FUZZ_CHECK(ccitt.size() == bytes.size() + 2 && Checksums::crc16CcittFalse(ccitt) == 0);
    const QByteArray sum =
        SendTemplate::parse(escaped + QStringLiteral("{sum8}{xor8}"), encoding).render(context);
    // The sum doubles over the bytes and itself; the xor of all, itself included, is 0.
    FUZZ_CHECK(sum.size() == bytes.size() + 2);
    FUZZ_CHECK(Checksums::sum8(sum.left(bytes.size() + 1)) == quint8(2 * Checksums::sum8(bytes)));
    FUZZ_CHECK(Checksums::xor8(sum) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const auto flags = input.number<uint8_t>();
    const TextEncoding encoding = TextEncodings[flags % 3];
    const TemplateUse use = (flags & 4) ? TemplateUse::Reply : TemplateUse::Send;
    const auto counter = input.number<quint64>();
    const QByteArray seed = input.bytes();
    const QByteArray rest = input.rest();
    const TemplateContext context = fixedContext(counter, seed);
    checkAnyText(QString::fromUtf8(rest), encoding, use, context);
    checkAnyText(QString::fromLatin1(rest), encoding, use, context);
    checkBytes(rest.left(512), encoding);
    return 0;
}
