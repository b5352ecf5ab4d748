// Hex text, typed hex, delimited fields, traffic entries and the
// Windows-1251 table: the byte-exact text every pane and send path relies on.
#include "support/TrafficEntries.h"
#include "traffic/Cp1251.h"
#include "traffic/EntryLayout.h"
#include "traffic/HexText.h"
#include "traffic/TextEncoding.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

QByteArray allBytes()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

QByteArray bytes(std::initializer_list<unsigned char> values)
{
    QByteArray result;
    for (unsigned char v : values)
        result.append(char(v));
    return result;
}

} // namespace

class TestTraffic : public QObject
{
    Q_OBJECT

private slots:
    void bytesToHexText_data();
    void bytesToHexText();
    void typedHexToBytes_data();
    void typedHexToBytes();
    void hexTextReadsBackToTheSameBytes();
    void extractDelimitedFields_data();
    void extractDelimitedFields();
    void receiveEntries_data();
    void receiveEntries();
    void receiveEntriesOfAFullBlock();
    void sendEntries_data();
    void sendEntries();
    void entriesKeepBothPanesLineForLine();
    void entryPrefixIsReadFromTheHexLine_data();
    void entryPrefixIsReadFromTheHexLine();
    void cp1251DecodesKnownCharacters_data();
    void cp1251DecodesKnownCharacters();
    void cp1251RoundTripsEveryDefinedByte();
    void cp1251EncodesUnmappableAsQuestionMark_data();
    void cp1251EncodesUnmappableAsQuestionMark();
    void utf8Cells_data();
    void utf8Cells();
};

void TestTraffic::bytesToHexText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("nul") << QByteArray(1, '\0') << QByteArray("00 ");
    QTest::newRow("ff") << bytes({0xff}) << QByteArray("ff ");
    QTest::newRow("CR LF inside") << QByteArray("AB\r\nC") << QByteArray("41 42 0d 0a \r\n43 ");
    QTest::newRow("CR LF at start") << QByteArray("\r\nx") << QByteArray("0d 0a \r\n78 ");
    QTest::newRow("CR LF at end") << QByteArray("x\r\n") << QByteArray("78 0d 0a \r\n");
    QTest::newRow("LF alone") << QByteArray("\n") << QByteArray("0a ");
    QTest::newRow("CR alone") << QByteArray("\r") << QByteArray("0d ");
    QTest::newRow("LF CR") << QByteArray("\n\r") << QByteArray("0a 0d ");
    QTest::newRow("CR CR LF LF") << QByteArray("\r\r\n\n") << QByteArray("0d 0d 0a \r\n0a ");
    QTest::newRow("two pairs") << QByteArray("\r\n\r\n") << QByteArray("0d 0a \r\n0d 0a \r\n");
    // Every item against an independent rendering (the input holds no CR LF).
    QTest::newRow("all bytes") << allBytes() << allBytes().toHex(' ') + ' ';
}

void TestTraffic::bytesToHexText()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(BytesToHexText(input), expected);
}

void TestTraffic::typedHexToBytes_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("spaced upper") << QByteArray("48 65 6C 6C 6F") << QByteArray("48656c6c6f")
                                  << QByteArray("Hello");
    QTest::newRow("0x prefix") << QByteArray("0x41") << QByteArray("0410") << bytes({0x04, 0x10});
    QTest::newRow("odd count") << QByteArray("abc") << QByteArray("abc0") << bytes({0xab, 0xc0});
    QTest::newRow("no digits") << QByteArray("zz") << QByteArray() << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("nul and A") << QByteArray("00 41") << QByteArray("0041") << bytes({0x00, 0x41});
    QTest::newRow("punctuation, line ends, g-z")
        << QByteArray("F,f;\r\n-gz:E\t1") << QByteArray("ffe1") << bytes({0xff, 0xe1});
    QTest::newRow("8-bit bytes dropped")
        << bytes({0xc1, '1', 0xe1, 0xff, '2', 0x00}) << QByteArray("12") << bytes({0x12});
}

void TestTraffic::typedHexToBytes()
{
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, digits);
    QFETCH(QByteArray, bytes);
    QCOMPARE(NormalizeHexDigits(typed), digits);
    QCOMPARE(HexDigitsToBytes(digits), bytes);
}

void TestTraffic::hexTextReadsBackToTheSameBytes()
{
    // What the hex pane shows, typed back in, sends the same bytes again.
    const QByteArray data = allBytes() + "\r\n\r\r\n" + allBytes();
    QCOMPARE(HexDigitsToBytes(NormalizeHexDigits(BytesToHexText(data))), data);
}

void TestTraffic::extractDelimitedFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray abc = "a^b^c^";
    QTest::newRow("first field") << abc << 1 << 1 << '^' << QByteArray("a");
    QTest::newRow("middle field") << abc << 2 << 1 << '^' << QByteArray("b");
    QTest::newRow("last field") << abc << 3 << 1 << '^' << QByteArray("c");
    QTest::newRow("two fields") << abc << 2 << 2 << '^' << QByteArray("b^c");
    QTest::newRow("all fields") << abc << 1 << 3 << '^' << QByteArray("a^b^c");
    QTest::newRow("count past the end") << abc << 3 << 5 << '^' << QByteArray("c");
    QTest::newRow("field past the end") << abc << 4 << 1 << '^' << QByteArray();
    QTest::newRow("far past the end") << abc << 100 << 1 << '^' << QByteArray();
    QTest::newRow("empty field") << QByteArray("a^^c^") << 2 << 1 << '^' << QByteArray();
    QTest::newRow("empty text") << QByteArray() << 1 << 1 << '^' << QByteArray();
    QTest::newRow("peer address") << QByteArray("1.2.3.4:80:") << 1 << 1 << ':'
                                  << QByteArray("1.2.3.4");
    QTest::newRow("peer port") << QByteArray("1.2.3.4:80:") << 2 << 1 << ':' << QByteArray("80");
    QTest::newRow("other delimiter ignored") << abc << 1 << 1 << ':' << QByteArray("a^b^c");
    // The last character taken is always dropped, closing delimiter or not.
    QTest::newRow("unclosed only field") << QByteArray("abc") << 1 << 1 << '^' << QByteArray("ab");
    QTest::newRow("unclosed last field") << QByteArray("a^bc") << 2 << 1 << '^' << QByteArray("b");
    QTest::newRow("unclosed run") << QByteArray("a^b") << 1 << 2 << '^' << QByteArray("a^");
    QTest::newRow("no count") << abc << 2 << 0 << '^' << QByteArray();
}

void TestTraffic::extractDelimitedFields()
{
    QFETCH(QByteArray, text);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(char, delimiter);
    QFETCH(QByteArray, expected);
    QCOMPARE(ExtractDelimitedFields(text, first, count, delimiter), expected);
}

void TestTraffic::receiveEntries_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QByteArray>("string");

    QTest::newRow("line ending in CR LF")
        << "10.0.0.5" << 1234 << QByteArray("hello\r\n")
        << QByteArray("recv from 10.0.0.5:1234-> 68 65 6c 6c 6f 0d 0a \r\n\r\n")
        << QByteArray("recv from 10.0.0.5:1234-> hello\r\n\r\n");
    QTest::newRow("CR LF inside") << "127.0.0.1" << 80 << QByteArray("a\r\nb")
                                  << QByteArray("recv from 127.0.0.1:80-> 61 0d 0a \r\n62 \r\n")
                                  << QByteArray("recv from 127.0.0.1:80-> a\r\nb\r\n");
    QTest::newRow("nul shown as 0x01") << "1.2.3.4" << 65535 << bytes({0x00, 0x41})
                                       << QByteArray("recv from 1.2.3.4:65535-> 00 41 \r\n")
                                       << QByteArray("recv from 1.2.3.4:65535-> \x01"
                                                     "A\r\n");
    QTest::newRow("LF alone") << "1.2.3.4" << 0 << QByteArray("\n")
                              << QByteArray("recv from 1.2.3.4:0-> 0a \r\n")
                              << QByteArray("recv from 1.2.3.4:0-> \n\r\n");
}

void TestTraffic::receiveEntries()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, hex);
    QFETCH(QByteArray, string);
    const ReceiveEntries entries = MakeReceiveEntries(address, quint16(port), block);
    QCOMPARE(entries.hex, hex);
    QCOMPARE(entries.string, string);
}

void TestTraffic::receiveEntriesOfAFullBlock()
{
    // 1024 bytes of every value, CR LF pairs included, built the slow way.
    QByteArray block;
    for (int i = 0; i < 4; ++i)
        block += allBytes();
    block.replace(100, 2, "\r\n");
    block.replace(1022, 2, "\r\n");
    const QByteArray prefix = "recv from 192.168.100.200:50000-> ";

    const ReceiveEntries entries = MakeReceiveEntries("192.168.100.200", 50000, block);
    QCOMPARE(entries.hex, prefix + BytesToHexText(block) + "\r\n");
    QCOMPARE(entries.string, prefix + QByteArray(block).replace('\0', '\x01') + "\r\n");
}

void TestTraffic::sendEntries_data()
{
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<QByteArray>("string");
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("text with CR LF") << QByteArray("192.168.1.2:7") << QByteArray("hi\r\n") << true
                                     << QByteArray("send to 192.168.1.2:7-> hi\r\n")
                                     << QByteArray("send to 192.168.1.2:7-> 68 69 0d 0a \r\n");
    QTest::newRow("empty text") << QByteArray("h:1") << QByteArray() << true
                                << QByteArray("send to h:1-> ") << QByteArray("send to h:1-> ");
    QTest::newRow("hex bytes") << QByteArray("h:1") << bytes({0x00, 0x41}) << true
                               << QByteArray("send to h:1-> \x01"
                                             "A")
                               << QByteArray("send to h:1-> 00 41 ");
    QTest::newRow("no echo") << QByteArray("h:1") << QByteArray("hi") << false << QByteArray()
                             << QByteArray();
}

void TestTraffic::sendEntries()
{
    QFETCH(QByteArray, destination);
    QFETCH(QByteArray, data);
    QFETCH(bool, echo);
    QFETCH(QByteArray, string);
    QFETCH(QByteArray, hex);
    const QByteArray sent = data;
    const SendLines lines = MakeSendEntries(destination, data, echo);
    QCOMPARE(lines.string, string);
    QCOMPARE(lines.hex, hex);
    QCOMPARE(data, sent); // the bytes for the socket keep their NULs
}

void TestTraffic::entriesKeepBothPanesLineForLine()
{
    // Blocks made mostly of CR, LF and NUL: each entry must break into the
    // same number of lines in the hex pane as in the string pane.
    QRandomGenerator random(20240611);
    const char alphabet[] = {'\r', '\n', '\0', 'a', '\r', '\n'};
    for (int round = 0; round < 500; ++round) {
        QByteArray block(1 + random.bounded(64), Qt::Uninitialized);
        for (char& c : block)
            c = alphabet[random.bounded(int(sizeof alphabet))];
        const ReceiveEntries entries = MakeReceiveEntries("127.0.0.1", 9, block);
        QCOMPARE(entries.hex.count("\r\n"), entries.string.count("\r\n"));
        const SendLines lines = MakeSendEntries("127.0.0.1:9", block, true);
        QCOMPARE(lines.hex.count("\r\n"), lines.string.count("\r\n"));
    }
}

void TestTraffic::entryPrefixIsReadFromTheHexLine_data()
{
    QTest::addColumn<QByteArray>("hexLine");
    QTest::addColumn<int>("prefixLength");

    const auto sent = [](const QByteArray& destination, const QByteArray& data) {
        return MakeSendEntries(destination, data, true).hex;
    };
    const QByteArray received = MakeReceiveEntries("10.0.0.5", 1234, "hello").hex;
    QTest::newRow("receive") << received.chopped(2) << 26;
    QTest::newRow("send") << sent("192.168.1.2:7", "hi") << 24;
    QTest::newRow("short destination") << sent("pc:23", "hello") << 16;
    QTest::newRow("empty destination") << sent("", "hi") << 11;
    QTest::newRow("empty data") << sent("pc:23", "") << 16;
    QTest::newRow("destination holding ->") << sent("a->b:7", "hi") << 17;
    // Up to its last arrow the destination even reads like items.
    QTest::newRow("destination holding -> and digits") << sent("x-> 41 ", "hi") << 18;
    QTest::newRow("destination ending in ->") << sent("x->", "hi") << 14;
    QTest::newRow("continuation line") << QByteArray("62 63 64 ") << 0;
    QTest::newRow("empty line") << QByteArray() << 0;
    QTest::newRow("no arrow") << QByteArray("recv from 10.0.0.5:1234 68 ") << 0;
    QTest::newRow("not items after the arrow") << QByteArray("send to pc:23-> hello") << 0;
    QTest::newRow("prefix start without its space") << QByteArray("send topc:23-> 68 ") << 0;
}

void TestTraffic::entryPrefixIsReadFromTheHexLine()
{
    QFETCH(QByteArray, hexLine);
    QFETCH(int, prefixLength);
    QCOMPARE(EntryLayout::prefixLength(hexLine), prefixLength);
}

void TestTraffic::cp1251DecodesKnownCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");

    QTest::newRow("nul") << 0x00 << 0x0000;
    QTest::newRow("A") << 0x41 << 0x0041;
    QTest::newRow("DEL") << 0x7f << 0x007f;
    QTest::newRow("Dje") << 0x80 << 0x0402;
    QTest::newRow("euro") << 0x88 << 0x20ac;
    QTest::newRow("undefined") << 0x98 << 0xfffd;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("nbsp") << 0xa0 << 0x00a0;
    QTest::newRow("Io") << 0xa8 << 0x0401;
    QTest::newRow("Ghe upturn") << 0xa5 << 0x0490;
    QTest::newRow("io") << 0xb8 << 0x0451;
    QTest::newRow("numero") << 0xb9 << 0x2116;
    QTest::newRow("yi") << 0xbf << 0x0457;
    QTest::newRow("A cyrillic") << 0xc0 << 0x0410;
    QTest::newRow("ya") << 0xff << 0x044f;
}

void TestTraffic::cp1251DecodesKnownCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(Cp1251::toUnicode(uchar(byte)).unicode(), unicode);
    QCOMPARE(Cp1251::decode(QByteArray(1, char(byte))), QString(QChar(unicode)));
}

void TestTraffic::cp1251RoundTripsEveryDefinedByte()
{
    QByteArray defined = allBytes();
    defined.remove(0x98, 1);
    const QString text = Cp1251::decode(defined);
    QCOMPARE(text.size(), defined.size());
    QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
    QCOMPARE(Cp1251::encode(text), defined);
}

void TestTraffic::cp1251EncodesUnmappableAsQuestionMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("mixed") << QString::fromUtf8("Aб€x") << bytes({0x41, 0xe1, 0x88, 0x78});
    QTest::newRow("latin e acute") << QString::fromUtf8("é") << QByteArray("?");
    QTest::newRow("replacement char") << QString(QChar(0xfffd)) << QByteArray("?");
    QTest::newRow("han") << QString::fromUtf8("a中b") << QByteArray("a?b");
    QTest::newRow("beyond BMP") << QString::fromUtf8("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + "b" << QByteArray("?b");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestTraffic::cp1251EncodesUnmappableAsQuestionMark()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(Cp1251::encode(text), expected);
}

// Which bytes of a UTF-8 peer's text stand as one character: only whole,
// shortest-form sequences of a scalar value; anything else byte by byte.
void TestTraffic::utf8Cells_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("spans"); // one digit a cell, as cellSpans gives
    QTest::newRow("ASCII and controls") << QByteArray("a\r\n\x7f") << QByteArray("1111");
    QTest::newRow("2, 3 and 4 bytes")
        << QByteArray("\xd0\x9f\xe2\x82\xac\xf0\x9f\x98\x80") << QByteArray("203004000");
    QTest::newRow("cut at the end") << QByteArray("\xe2\x82") << QByteArray("11");
    QTest::newRow("stray continuation") << QByteArray("\x80\xd0\x9f\xbf") << QByteArray("1201");
    QTest::newRow("overlong") << QByteArray("\xc0\xaf\xe0\x80\xaf") << QByteArray("11111");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("111");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QByteArray("1111");
    QTest::newRow("no lead F8") << QByteArray("\xf8\x90\x80\x80") << QByteArray("1111");
    QTest::newRow("lead then ASCII") << QByteArray("\xd0"
                                                   "a")
                                     << QByteArray("11");
}

void TestTraffic::utf8Cells()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, spans);
    QByteArray found(bytes.size(), '\0');
    cellSpans(bytes, TextEncoding::Utf8, reinterpret_cast<quint8*>(found.data()));
    for (char& span : found)
        span = char('0' + span);
    QCOMPARE(found, spans);
}

QTEST_APPLESS_MAIN(TestTraffic)
#include "tst_traffic.moc"
