// Send templates: what a template's text renders to, byte for byte
// (checksums against their published check values), and where a text that
// does not parse is refused.
#include "automation/SendTemplate.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(spaced);
}

} // namespace

class TestSendTemplate : public QObject
{
    Q_OBJECT
private slots:
    void renders_data();
    void renders();
    void timesComeFromTheContext();
    void randomBytes();
    void repliesFillTheirGroups();
    void refused_data();
    void refused();
    void theDocumentedExamplesRender();
};

void TestSendTemplate::renders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<quint64>("counter");
    QTest::addColumn<QByteArray>("bytes");
    const auto row = [](const char* name, const QString& text, quint64 counter,
                        const QByteArray& bytes,
                        TextEncoding encoding = TextEncoding::Windows1251) {
        QTest::newRow(name) << text << int(encoding) << counter << bytes;
    };
    row("plain text", "PING", 1, "PING");
    row("escapes", "a\\r\\n\\tb\\0\\\\\\x7F\\xfe", 1, QByteArray("a\r\n\tb\0\\\x7f\xfe", 9));
    row("hex among text", "{hex 10 0c 00 04}MQTT{hex 04}", 1, hex("100c0004 4d515454 04"));
    row("hex without spaces", "{hex 0d0A}", 1, "\r\n");
    row("braces", "{{x}}{{{hex 41}}}", 1, "{x}{A}");
    row("text in Windows-1251", QStringLiteral("Пр!"), 1, hex("cff021"));
    row("text in UTF-8", QStringLiteral("Пр!"), 1, hex("d09fd18021"), TextEncoding::Utf8);
    row("text in Latin-1", QStringLiteral("é"), 1, hex("e9"), TextEncoding::Latin1);
    row("counter", "n={counter}", 7, "n=7");
    row("counter padded", "{counter:4}", 42, "0042");
    row("counter wider than its padding", "{counter:2}", 12345, "12345");
    row("counter8 wraps", "{counter8}", 300, hex("2c"));
    row("counter16be", "{counter16be}", 0x1234, hex("1234"));
    row("counter16le", "{counter16le}", 0x1234, hex("3412"));
    row("counter32be", "{counter32be}", 0x101020304ull, hex("01020304"));
    row("crc16modbus of a Modbus request", "{hex 01 03 00 00 00 0a}{crc16modbus}", 1,
        hex("01030000000ac5cd"));
    row("crc16modbus check value", "123456789{crc16modbus}", 1, "123456789" + hex("374b"));
    row("crc16ccitt check value", "123456789{crc16ccitt}", 1, "123456789" + hex("29b1"));
    row("crc32 check value", "123456789{crc32}", 1, "123456789" + hex("cbf43926"));
    row("sum8", "{hex ff 02}{sum8}", 1, hex("ff0201"));
    row("xor8", "{hex 01 03 07}{xor8}", 1, hex("010307 05"));
    row("a checksum covers the fields before it", "{counter8}{xor8}", 5, hex("0505"));
    row("a checksum covers an earlier checksum", "{hex 01}{sum8}{sum8}", 1, hex("010102"));
    row("empty", "", 1, "");
}

void TestSendTemplate::renders()
{
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(quint64, counter);
    QFETCH(QByteArray, bytes);
    TemplateContext context;
    context.counter = counter;
    QCOMPARE(SendTemplate::parse(text, TextEncoding(encoding)).render(context), bytes);
}

void TestSendTemplate::timesComeFromTheContext()
{
    const SendTemplate parsed =
        SendTemplate::parse(QStringLiteral("{time} {unixtime}"), TextEncoding::Windows1251);
    TemplateContext context;
    context.time = QDateTime::fromSecsSinceEpoch(1800000000).addMSecs(45);
    const QByteArray expected =
        context.time.toString(QStringLiteral("HH:mm:ss")).toLatin1() + ".045 1800000000";
    QCOMPARE(parsed.render(context), expected);
    // Without a time given, the time of the rendering.
    const QByteArray now = SendTemplate::parse(QStringLiteral("{unixtime}"), TextEncoding::Utf8)
                               .render(TemplateContext());
    QVERIFY(qAbs(now.toLongLong() - QDateTime::currentSecsSinceEpoch()) <= 2);
}

void TestSendTemplate::randomBytes()
{
    const SendTemplate parsed =
        SendTemplate::parse(QStringLiteral("<{random 16}>"), TextEncoding::Windows1251);
    const QByteArray a = parsed.render(TemplateContext());
    const QByteArray b = parsed.render(TemplateContext());
    QCOMPARE(a.size(), 18);
    QVERIFY(a.startsWith('<') && a.endsWith('>'));
    QVERIFY(a != b);
    QCOMPARE(SendTemplate::parse(QStringLiteral("{random 3}"), TextEncoding::Utf8)
                 .render(TemplateContext())
                 .size(),
             3);
}

void TestSendTemplate::repliesFillTheirGroups()
{
    const SendTemplate reply = SendTemplate::parse(QStringLiteral("[{0}|{1}|{2}|{9}]"),
                                                   TextEncoding::Utf8, TemplateUse::Reply);
    TemplateContext context;
    context.groups = {QByteArray("GET /x", 6), QByteArray("/x\0", 3), QByteArray()};
    QCOMPARE(reply.render(context), QByteArray("[GET /x|/x\0||]", 14));
    QCOMPARE(reply.render(TemplateContext()), QByteArray("[|||]"));
}

void TestSendTemplate::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("length");
    const auto row = [](const char* text, int at, int length,
                        TextEncoding encoding = TextEncoding::Windows1251) {
        QTest::newRow(text) << QString::fromUtf8(text) << int(encoding) << at << length;
    };
    row("ab\\q", 2, 2);
    row("ab\\", 2, 1);
    row("\\x4", 0, 3);
    row("\\x4g", 0, 4);
    row("x{foo}", 1, 5);
    row("x{hex 0g}", 7, 1);
    row("{hex 1 2}", 5, 1);
    row("{hex 123}", 7, 1);
    row("{hex}", 0, 5);
    row("{hex  }", 0, 7);
    row("ab{counter", 2, 1);
    row("a{b{c}", 1, 1);
    row("a}b", 1, 1);
    row("{counter:0}", 0, 11);
    row("{counter:21}", 0, 12);
    row("{counter:x}", 0, 11);
    row("{Counter}", 0, 9);
    row("{ counter}", 0, 10);
    row("{random}", 0, 8);
    row("{random 0}", 0, 10);
    row("{random 70000}", 0, 14);
    row("{crc32 x}", 0, 9);
    row("ok {1} in a send", 3, 3);
    row("a\xd0\x96", 1, 1, TextEncoding::Latin1);
    row("\\r\xf0\x9f\x98\x80", 2, 2);
}

void TestSendTemplate::refused()
{
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(int, at);
    QFETCH(int, length);
    try {
        SendTemplate::parse(text, TextEncoding(encoding));
        QFAIL("parsed");
    } catch (const TemplateError& error) {
        QCOMPARE(error.at, at);
        QCOMPARE(error.length, length);
        QVERIFY(!error.reason.isEmpty());
        QVERIFY2(QString::fromLocal8Bit(error.what())
                     .startsWith(QStringLiteral("Template error at column %1: ").arg(at + 1)),
                 error.what());
    }
}

// Each example of docs/automation.md whose bytes it spells out in hex, as
// the first send renders it.
void TestSendTemplate::theDocumentedExamplesRender()
{
    QFile file(QStringLiteral(ORVANEL_SOURCE_DIR "/docs/automation.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(file.readAll());
    const QString examples = doc.mid(doc.indexOf(QStringLiteral("### Examples")));
    static const QRegularExpression row(
        QStringLiteral("^\\| `(.+)` \\| `([0-9a-f ]+)`(?:[,:]| \\|)"),
        QRegularExpression::MultilineOption);
    QStringList checked;
    for (const QRegularExpressionMatch& m : row.globalMatch(examples)) {
        QCOMPARE(SendTemplate::parse(m.captured(1), TextEncoding::Windows1251)
                     .render(TemplateContext())
                     .toHex(' '),
                 m.captured(2).toLatin1());
        checked << m.captured(1);
    }
    // The table was read, not skipped.
    QVERIFY(checked.contains(QStringLiteral("{hex 01 03 00 00 00 0a}{crc16modbus}")));
}

QTEST_APPLESS_MAIN(TestSendTemplate)
#include "tst_sendtemplate.moc"
