// Which entry and which of its bytes a character of a log view shows, for
// the pane's hover tip: prefixes, CR LF pairs splitting an entry, prefixes
// of several lines, the hex pane's three characters per byte and the line
// ends it adds, views after a clear and held views; and the tip's text.
#include "log/HoverText.h"
#include "log/LogView.h"
#include "log/TrafficLog.h"
#include "support/LogAppends.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

namespace {

const QByteArray Peer = "recv from 127.0.0.1:5000-> "; // 27 characters

// Entries 0-4, one line each unless said:
//  0 receive "ab" CR LF "cd" (lines 0, 1)  1 echo of ESC CR to 10.0.0.7:80 (line 2)
//  2 send without echo (line 3)           3 receive CR LF (lines 4, 5: the second empty)
//  4 echo of "Z" to "x" CR LF "y" (lines 6, 7)
void fill(TrafficLog& log)
{
    appendReceive(log, QStringLiteral("127.0.0.1"), 5000, "ab\r\ncd");
    appendSend(log, "10.0.0.7:80", "\x1b\r", true);
    appendSend(log, "10.0.0.7:80", "ignored", false);
    appendReceive(log, QStringLiteral("127.0.0.1"), 5000, "\r\n");
    appendSend(log, "x\r\ny", "Z", true);
}

LogPlace byteOf(qint64 entry, qint64 byte)
{
    return {entry, {EntryPart::Byte, byte}};
}

LogPlace prefixOf(qint64 entry)
{
    return {entry, {EntryPart::Prefix}};
}

LogPlace lineEndOf(qint64 entry)
{
    return {entry, {EntryPart::LineEnd}};
}

} // namespace

Q_DECLARE_METATYPE(LogRendering)
Q_DECLARE_METATYPE(LogPlace)

class TestLogPlaces : public QObject
{
    Q_OBJECT

private slots:
    void charactersMapToTheirEntryAndByte_data();
    void charactersMapToTheirEntryAndByte();
    void viewsAfterAClearAndHeldViewsCountFromTheLog();
    void everyByteCharacterShowsThatByte();
    void tipNamesTheByteAndItsEntry();
    void tipOverAPrefixOrALineEnd();
};

void TestLogPlaces::charactersMapToTheirEntryAndByte_data()
{
    QTest::addColumn<LogRendering>("rendering");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<LogPlace>("place");

    const auto S = LogRendering::String;
    const auto H = LogRendering::Hex;
    QTest::newRow("string: prefix start") << S << 0LL << 0LL << prefixOf(0);
    QTest::newRow("string: prefix end") << S << 0LL << 26LL << prefixOf(0);
    QTest::newRow("string: first byte") << S << 0LL << 27LL << byteOf(0, 0);
    QTest::newRow("string: CR of a pair") << S << 0LL << 29LL << byteOf(0, 2);
    QTest::newRow("string: LF of a pair") << S << 0LL << 30LL << byteOf(0, 3);
    QTest::newRow("string: after the pair") << S << 1LL << 0LL << byteOf(0, 4);
    QTest::newRow("string: last byte") << S << 1LL << 1LL << byteOf(0, 5);
    QTest::newRow("string: closing line end") << S << 1LL << 2LL << lineEndOf(0);
    QTest::newRow("string: ESC of an echo") << S << 2LL << 22LL << byteOf(1, 0);
    QTest::newRow("string: lone CR") << S << 2LL << 23LL << byteOf(1, 1);
    QTest::newRow("string: send without echo") << S << 3LL << 0LL << lineEndOf(2);
    QTest::newRow("string: block of CR LF") << S << 4LL << 27LL << byteOf(3, 0);
    QTest::newRow("string: empty line after it") << S << 5LL << 0LL << lineEndOf(3);
    QTest::newRow("string: prefix's first line") << S << 6LL << 3LL << prefixOf(4);
    QTest::newRow("string: prefix's second line") << S << 7LL << 3LL << prefixOf(4);
    QTest::newRow("string: byte after it") << S << 7LL << 4LL << byteOf(4, 0);

    QTest::newRow("hex: prefix") << H << 0LL << 26LL << prefixOf(0);
    QTest::newRow("hex: first digit") << H << 0LL << 27LL << byteOf(0, 0);
    QTest::newRow("hex: second digit") << H << 0LL << 28LL << byteOf(0, 0);
    QTest::newRow("hex: space after it") << H << 0LL << 29LL << byteOf(0, 0);
    QTest::newRow("hex: next item") << H << 0LL << 30LL << byteOf(0, 1);
    QTest::newRow("hex: 0a item's space") << H << 0LL << 38LL << byteOf(0, 3);
    QTest::newRow("hex: CR it adds") << H << 0LL << 39LL << lineEndOf(0);
    QTest::newRow("hex: LF it adds") << H << 0LL << 40LL << lineEndOf(0);
    QTest::newRow("hex: after the break") << H << 1LL << 0LL << byteOf(0, 4);
    QTest::newRow("hex: last item's space") << H << 1LL << 5LL << byteOf(0, 5);
    QTest::newRow("hex: closing line end") << H << 1LL << 6LL << lineEndOf(0);
    QTest::newRow("hex: lone CR item") << H << 2LL << 25LL << byteOf(1, 1);
    QTest::newRow("hex: send without echo") << H << 3LL << 0LL << lineEndOf(2);
    QTest::newRow("hex: 0a of a block of CR LF") << H << 4LL << 32LL << byteOf(3, 1);
    QTest::newRow("hex: the break after it") << H << 4LL << 33LL << lineEndOf(3);
    QTest::newRow("hex: empty line after it") << H << 5LL << 0LL << lineEndOf(3);
    QTest::newRow("hex: prefix's second line") << H << 7LL << 0LL << prefixOf(4);
    QTest::newRow("hex: item after it") << H << 7LL << 6LL << byteOf(4, 0);
}

void TestLogPlaces::charactersMapToTheirEntryAndByte()
{
    QFETCH(LogRendering, rendering);
    QFETCH(qint64, line);
    QFETCH(qint64, column);
    QFETCH(LogPlace, place);

    TrafficLog log;
    LogView view(log, rendering);
    fill(log);
    view.showLogEnd();
    QCOMPARE(view.lineCount(), 9);
    const std::optional<LogPlace> found = view.placeAt(view.lineIndex(line) + column);
    QVERIFY(found);
    QCOMPARE(found->entry, place.entry);
    QCOMPARE(found->part.kind, place.part.kind);
    QCOMPARE(found->part.byte, place.part.byte);
}

void TestLogPlaces::viewsAfterAClearAndHeldViewsCountFromTheLog()
{
    TrafficLog log;
    LogView string(log, LogRendering::String);
    LogView hex(log, LogRendering::Hex);
    fill(log);
    string.showLogEnd();
    hex.showLogEnd();
    string.clear(); // the hex view keeps the entries, so the log does too
    appendReceive(log, QStringLiteral("127.0.0.1"), 5000, "pq");
    string.showLogEnd(); // hex stays held at entry 5

    QVERIFY(string.placeAt(27) == byteOf(5, 0));
    QVERIFY(string.placeAt(28) == byteOf(5, 1));
    QVERIFY(string.placeAt(0) == prefixOf(5));
    QVERIFY(!string.placeAt(-1));
    QVERIFY(!string.placeAt(string.size()));
    QVERIFY(hex.placeAt(hex.lineIndex(7) + 6) == byteOf(4, 0));
    QVERIFY(!hex.placeAt(hex.size())); // the held-back entry is not shown
    hex.showLogEnd();
    QVERIFY(hex.placeAt(hex.lineIndex(8) + 30) == byteOf(5, 1));
}

// In random traffic, every character that maps to a byte renders that byte:
// as itself in the string view (NUL as 0x01), inside its item in the hex view.
void TestLogPlaces::everyByteCharacterShowsThatByte()
{
    TrafficLog log;
    LogView string(log, LogRendering::String);
    LogView hex(log, LogRendering::Hex);
    QRandomGenerator random(11);
    const char alphabet[] = "\r\n\r\nab\0\x1b";
    for (int i = 0; i < 60; ++i) {
        QByteArray block(int(random.bounded(1, 30)), Qt::Uninitialized);
        for (char& byte : block)
            byte = alphabet[random.bounded(int(sizeof alphabet) - 1)];
        if (i % 3 == 0)
            appendSend(log, QByteArray("d\r\n") + QByteArray::number(i), block, i % 2 == 0);
        else
            appendReceive(log, QStringLiteral("127.0.0.1"), quint16(i), block);
    }
    string.showLogEnd();
    hex.showLogEnd();

    const QByteArray stringText = string.text();
    const QByteArray hexText = hex.text();
    qint64 bytesSeen = 0;
    for (qint64 pos = 0; pos < stringText.size(); ++pos) {
        const LogPlace place = *string.placeAt(pos);
        if (place.part.kind != EntryPart::Byte) continue;
        const char byte = log.bytes(place.entry)[place.part.byte];
        QCOMPARE(stringText[pos], byte == '\0' ? '\x01' : byte);
        ++bytesSeen;
    }
    qint64 hexBytes = 0;
    for (qint64 pos = 0; pos < hexText.size(); ++pos) {
        const LogPlace place = *hex.placeAt(pos);
        if (place.part.kind != EntryPart::Byte) {
            QVERIFY(hexText[pos] != ' ' || place.part.kind == EntryPart::Prefix);
            continue;
        }
        const auto byte = static_cast<unsigned char>(log.bytes(place.entry)[place.part.byte]);
        qint64 item = pos;
        while (item > 0 && hex.placeAt(item - 1) == place)
            --item;
        QCOMPARE(hexText.mid(item, 3), QByteArray::number(byte, 16).rightJustified(2, '0') + ' ');
        ++hexBytes;
    }
    QCOMPARE(hexBytes, 3 * bytesSeen);
    QVERIFY(bytesSeen > 300);
}

void TestLogPlaces::tipNamesTheByteAndItsEntry()
{
    TrafficLog log;
    fill(log);
    const QString time =
        QDateTime::fromMSecsSinceEpoch(log.time(0)).toString("yyyy-MM-dd HH:mm:ss.zzz");
    QCOMPARE(hoverText(log, byteOf(0, 2)),
             "0x0d = 13 CR\nbyte 2 of the entry, counted from 0\nreceived from "
             "127.0.0.1:5000\n6 bytes\nat " +
                 time);
    QVERIFY(hoverText(log, byteOf(0, 0)).startsWith("0x61 = 97\nbyte 0 of"));
    const QString echo = hoverText(log, byteOf(1, 0));
    QVERIFY2(echo.startsWith("0x1b = 27 ESC\nbyte 0 of the entry, counted from 0\nsent to "
                             "10.0.0.7:80\n2 bytes\nat "),
             qPrintable(echo));

    // The string pane shows a NUL as 0x01; the tip tells the byte that came.
    appendReceive(log, QStringLiteral("127.0.0.1"), 5000, QByteArray("\0\x7f\xff", 3));
    QVERIFY(hoverText(log, byteOf(5, 0)).startsWith("0x00 = 0 NUL\n"));
    QVERIFY(hoverText(log, byteOf(5, 1)).startsWith("0x7f = 127 DEL\n"));
    QVERIFY(hoverText(log, byteOf(5, 2)).startsWith("0xff = 255\nbyte 2 of the entry"));
}

void TestLogPlaces::tipOverAPrefixOrALineEnd()
{
    TrafficLog log;
    fill(log);
    const QString time =
        QDateTime::fromMSecsSinceEpoch(log.time(4)).toString("yyyy-MM-dd HH:mm:ss.zzz");
    QCOMPARE(hoverText(log, prefixOf(4)), "sent to x\r\ny\n1 byte\nat " + time);
    QVERIFY(hoverText(log, prefixOf(0)).startsWith("received from 127.0.0.1:5000\n6 bytes\n"));
    QCOMPARE(hoverText(log, lineEndOf(0)), QString());
    QCOMPARE(hoverText(log, prefixOf(2)), QString()); // a send without echo is an empty line
    QCOMPARE(hoverText(log, prefixOf(99)), QString());
}

QTEST_GUILESS_MAIN(TestLogPlaces)
#include "tst_logplaces.moc"
