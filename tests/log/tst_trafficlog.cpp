// A page's traffic log and its two views on their own: the texts the views
// render, held against panes built the simple way (the entry builders, the
// pane's append and add-line rules, a pending text while held), for fixed
// cases and for random scripts of receives, sends, holds, releases and
// clears; and every position mapped to its line and back.
#include "log/LogView.h"
#include "log/TrafficLog.h"
#include "referencepane_fixture.h"
#include "support/LogAppends.h"
#include "support/PlainLines.h"
#include "support/TrafficEntries.h"

#include <QRandomGenerator>
#include <QTest>
#include <deque>
#include <memory>

namespace {

QByteArray withoutNul(QByteArray bytes)
{
    return bytes.replace('\0', '\1');
}

// A log and its two views, fed side by side with the reference panes.
struct Page
{
    explicit Page(qint64 chunkSize = TrafficLog::DefaultChunkSize) : log(chunkSize) {}

    std::shared_ptr<std::deque<QByteArray>> outside;
    TrafficLog log;
    LogView string{log, LogRendering::String};
    LogView hex{log, LogRendering::Hex};
    ReferencePane stringRef, hexRef;

    void follow()
    {
        if (!stringRef.held) string.showLogEnd();
        if (!hexRef.held) hex.showLogEnd();
    }
    // Appends point at copies kept here instead of copying into the log.
    void keepBytesOutside() { outside = std::make_shared<std::deque<QByteArray>>(); }

    void receive(const QString& address, quint16 port, const QByteArray& block)
    {
        if (outside) {
            outside->push_back(block);
            log.appendEntry(EntryKind::Receive, {address.toUtf8() + ':' + QByteArray::number(port)},
                            outside->back(), TrafficLog::Now, outside);
        } else {
            appendReceive(log, address, port, block);
        }
        const ReceiveEntries entries = MakeReceiveEntries(address, port, block);
        hexRef.entry(entries.hex);
        stringRef.entry(entries.string);
        follow();
    }
    void send(const QByteArray& destination, const QByteArray& data, bool echo)
    {
        if (outside) {
            outside->push_back(data);
            log.appendEntry(echo ? EntryKind::SendEcho : EntryKind::SendLine, {destination},
                            outside->back(), TrafficLog::Now, outside);
        } else {
            appendSend(log, destination, data, echo);
        }
        // A destination shows a NUL as the data does.
        const SendLines lines = MakeSendEntries(withoutNul(destination), data, echo);
        stringRef.line(lines.string);
        hexRef.line(lines.hex);
        follow();
    }
    void toggle(bool hexPane)
    {
        ReferencePane& ref = hexPane ? hexRef : stringRef;
        LogView& view = hexPane ? hex : string;
        if (ref.held) {
            ref.release();
            view.showLogEnd();
        } else {
            ref.held = true;
        }
    }
    void clear()
    {
        string.clear();
        hex.clear();
        stringRef.text.clear();
        hexRef.text.clear();
    }
};

// Every query of the view against a plain text holding the reference.
void checkView(const LogView& view, const ReferencePane& ref)
{
    QCOMPARE(view.size(), ref.text.size());
    QCOMPARE(view.text(), ref.text);
    QCOMPARE(view.pendingText(), ref.pending);
    const PlainLines plain(ref.text);
    QCOMPARE(view.lineCount(), plain.lineCount());
    QCOMPARE(view.longestLine(), plain.longestLine());
    QCOMPARE(view.endsWithLineEnd(), plain.endsWithLineEnd());
    for (qint64 line = -1; line <= plain.lineCount(); ++line) {
        QCOMPARE(view.lineIndex(line), plain.lineIndex(line));
        QCOMPARE(view.lineLength(line), plain.lineLength(line));
        QCOMPARE(view.line(line), plain.line(line));
        if (line >= 0 && line < plain.lineCount())
            QCOMPARE(view.lineFromChar(view.lineIndex(line)), line);
    }
    for (qint64 pos = -1; pos <= plain.size() + 1; ++pos) {
        QCOMPARE(view.lineFromChar(pos), plain.lineFromChar(pos));
        QCOMPARE(view.at(pos), plain.at(pos));
    }
}

void checkPage(const Page& page)
{
    checkView(page.string, page.stringRef);
    if (QTest::currentTestFailed()) return;
    checkView(page.hex, page.hexRef);
}

QByteArray randomBlock(QRandomGenerator& random, int maxLength)
{
    // Line ends are common, so pairs split across blocks and runs of them come up.
    static const char alphabet[] = {'a', '\r', '\n', '\r', '\n', '\0', char(0xC0), ' ', 'Z'};
    QByteArray bytes;
    const int length = random.bounded(0, maxLength + 1);
    for (int i = 0; i < length; ++i)
        bytes += random.bounded(4) == 0 ? char(random.bounded(256))
                                        : alphabet[random.bounded(int(sizeof alphabet))];
    return bytes;
}

} // namespace

class TestTrafficLog : public QObject
{
    Q_OBJECT

private slots:
    void entriesRenderAsTheBuildersWriteThem_data();
    void entriesRenderAsTheBuildersWriteThem();
    void randomScriptsMatchThePlainPanes_data();
    void randomScriptsMatchThePlainPanes();
    void readsCrossEntriesAndBreaks();
    void answersAcrossIndexBlocks_data();
    void answersAcrossIndexBlocks();
    void entriesKeepTheirRawBytes();
    void peersAreToldApartBySerialOrText();
    void entryWithManyPairs();
    void timesAsGivenToTheMicrosecond();
    void rehomedBytesRenderTheSameAndFreeChunks();
    void indexCostsAtMost24BytesPerEntry_data();
    void indexCostsAtMost24BytesPerEntry();
    void memoryNoViewShowsIsGivenBack();
    void viewOutlivingItsLogShowsNothing();
};

void TestTrafficLog::entriesRenderAsTheBuildersWriteThem_data()
{
    QTest::addColumn<QByteArray>("block"); // received from 10.0.0.5:1234 unless empty
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<QByteArray>("string");
    QTest::addColumn<QByteArray>("hex");

    const QByteArray r = "recv from 10.0.0.5:1234-> ";
    const QByteArray s = "send to 192.168.1.2:7-> ";
    QTest::newRow("block with CR LF")
        << QByteArray("hello\r\n") << QByteArray() << QByteArray() << false << r + "hello\r\n\r\n"
        << r + "68 65 6c 6c 6f 0d 0a \r\n\r\n";
    QTest::newRow("continuation line")
        << QByteArray("a\r\nb") << QByteArray() << QByteArray() << false << r + "a\r\nb\r\n"
        << r + "61 0d 0a \r\n62 \r\n";
    QTest::newRow("NUL shown as 0x01")
        << QByteArray("\0A", 2) << QByteArray() << QByteArray() << false
        << r + "\x01"
               "A\r\n"
        << r + "00 41 \r\n";
    QTest::newRow("echo of a line") << QByteArray() << QByteArray("192.168.1.2:7")
                                    << QByteArray("hi\r\n") << true << s + "hi\r\n\r\n"
                                    << s + "68 69 0d 0a \r\n\r\n";
    QTest::newRow("echo of nothing")
        << QByteArray() << QByteArray("192.168.1.2:7") << QByteArray() << true << s + "\r\n"
        << s + "\r\n";
    QTest::newRow("send without echo")
        << QByteArray() << QByteArray("192.168.1.2:7") << QByteArray("hi") << false
        << QByteArray("\r\n") << QByteArray("\r\n");
    QTest::newRow("CR LF in the destination")
        << QByteArray() << QByteArray("a\r\nb") << QByteArray("\r\n") << true
        << QByteArray("send to a\r\nb-> \r\n\r\n") << QByteArray("send to a\r\nb-> 0d 0a \r\n\r\n");
    QTest::newRow("NUL in the destination")
        << QByteArray() << QByteArray("a\0b", 3) << QByteArray("x") << true
        << QByteArray("send to a\x01"
                      "b-> x\r\n")
        << QByteArray("send to a\x01"
                      "b-> 78 \r\n");
}

void TestTrafficLog::entriesRenderAsTheBuildersWriteThem()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, destination);
    QFETCH(QByteArray, sent);
    QFETCH(bool, echo);
    QFETCH(QByteArray, string);
    QFETCH(QByteArray, hex);

    Page page;
    if (!block.isEmpty())
        page.receive(QStringLiteral("10.0.0.5"), 1234, block);
    else
        page.send(destination, sent, echo);
    QCOMPARE(page.string.text(), string);
    QCOMPARE(page.hex.text(), hex);
    checkPage(page);
}

void TestTrafficLog::randomScriptsMatchThePlainPanes_data()
{
    QTest::addColumn<qint64>("chunkSize");
    QTest::addColumn<int>("maxBlock");
    // Tiny chunks: almost every entry starts a chunk of its own.
    QTest::newRow("tiny chunks") << qint64(5) << 12;
    QTest::newRow("entries sharing chunks") << qint64(64) << 12;
    QTest::newRow("long blocks") << qint64(4096) << 300;
}

void TestTrafficLog::randomScriptsMatchThePlainPanes()
{
    QFETCH(qint64, chunkSize);
    QFETCH(int, maxBlock);
    QRandomGenerator random(20261217 + quint32(chunkSize));
    const QStringList peers{QStringLiteral("10.0.0.5"), QStringLiteral("127.0.0.1")};
    for (int round = 0; round < 40; ++round) {
        Page page(chunkSize);
        QStringList script;
        for (int step = 0; step < 30; ++step) {
            const int action = random.bounded(10);
            if (action < 5) {
                const QByteArray block = randomBlock(random, maxBlock);
                const quint16 port = quint16(1000 + random.bounded(3));
                page.receive(peers[random.bounded(2)], port, block);
                script << "recv " + block.toHex(' ');
            } else if (action < 7) {
                const QByteArray data = randomBlock(random, maxBlock);
                const bool echo = random.bounded(3) != 0;
                page.send(random.bounded(2) ? "127.0.0.1:7" : "x\r\ny", data, echo);
                script << QStringLiteral("send %1 echo %2").arg(QString(data.toHex(' '))).arg(echo);
            } else if (action < 9) {
                const bool hexPane = random.bounded(2);
                page.toggle(hexPane);
                script << QStringLiteral("toggle %1").arg(hexPane ? "hex" : "string");
            } else {
                page.clear();
                script << QStringLiteral("clear");
            }
            checkPage(page);
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << "script:\n" << script.join('\n');
                return;
            }
        }
    }
}

void TestTrafficLog::readsCrossEntriesAndBreaks()
{
    Page page(16);
    QRandomGenerator random(7);
    for (int i = 0; i < 50; ++i)
        page.receive(QStringLiteral("1.2.3.4"), 5, randomBlock(random, 40));
    for (const auto* pane : {&page.string, &page.hex}) {
        const QByteArray& whole = pane == &page.string ? page.stringRef.text : page.hexRef.text;
        for (int i = 0; i < 300; ++i) {
            const qint64 from = random.bounded(qint64(whole.size()) + 2) - 1;
            const qint64 count = random.bounded(qint64(whole.size()) + 2) - 1;
            QCOMPARE(pane->copy(from, count),
                     whole.mid(std::max<qint64>(from, 0), std::max<qint64>(count, 0)));
        }
    }
}

// Entries are indexed in blocks; every query must answer the same on both
// sides of a block's edge and across several blocks, held against the panes
// built the simple way.
void TestTrafficLog::answersAcrossIndexBlocks_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("size");            // bytes per entry
    QTest::addColumn<QList<int>>("withPair"); // entries (mod 64) holding CR LF pairs
    QTest::addColumn<int>("sendEvery");       // every n-th entry a send without echo (0: none)
    QTest::addColumn<bool>("outside");        // bytes kept outside the log
    QTest::addColumn<int>("longEntry");       // one entry ten times longer (-1: none)

    QTest::newRow("one block less one") << 63 << 3 << QList<int>{} << 0 << false << -1;
    QTest::newRow("one block") << 64 << 3 << QList<int>{} << 0 << false << -1;
    QTest::newRow("one block and one") << 65 << 3 << QList<int>{0} << 0 << false << -1;
    QTest::newRow("pairs at the edges") << 200 << 5 << QList<int>{0, 1, 62, 63} << 0 << false << -1;
    QTest::newRow("every entry with pairs") << 130 << 6 << QList<int>{-1} << 0 << false << -1;
    QTest::newRow("empty lines across edges") << 190 << 4 << QList<int>{63} << 3 << false << -1;
    QTest::newRow("empty entries") << 140 << 0 << QList<int>{} << 0 << false << -1;
    QTest::newRow("bytes outside") << 150 << 5 << QList<int>{0, 63} << 4 << true << -1;
    QTest::newRow("longest line in a middle block")
        << 260 << 5 << QList<int>{7} << 0 << false << 100;
    QTest::newRow("longest line split by pairs") << 260 << 8 << QList<int>{-1} << 0 << false << 130;
}

void TestTrafficLog::answersAcrossIndexBlocks()
{
    QFETCH(int, entries);
    QFETCH(int, size);
    QFETCH(QList<int>, withPair);
    QFETCH(int, sendEvery);
    QFETCH(bool, outside);
    QFETCH(int, longEntry);

    Page page(64);
    if (outside) page.keepBytesOutside();
    for (int i = 0; i < entries; ++i) {
        QByteArray block(i == longEntry ? 10 * size : size, char('a' + i % 26));
        const bool pair = withPair.contains(-1) || withPair.contains(i % 64);
        if (pair && size >= 2) block.replace(block.size() / 2 - 1, 2, "\r\n");
        if (pair && size >= 4) block.replace(0, 2, "\r\n"); // a second one
        if (sendEvery && i % sendEvery == sendEvery - 1)
            page.send("d", block, false);
        else
            page.receive(QStringLiteral("1.2.3.4"), quint16(5 + i / 100), block);
    }
    checkPage(page);
    if (QTest::currentTestFailed()) return;
    // A held pane, then the first blocks given back: the rest still answers.
    page.toggle(true);
    page.receive(QStringLiteral("1.2.3.4"), 5, "held\r\nx");
    page.string.clear();
    page.stringRef.text.clear();
    page.toggle(true);
    page.hex.clear();
    page.hexRef.text.clear();
    page.receive(QStringLiteral("1.2.3.4"), 5, "after\r\n");
    checkPage(page);
}

// One entry with more CR LF pairs than its field counts.
void TestTrafficLog::entryWithManyPairs()
{
    Page page(64);
    for (int i = 0; i < 70; ++i) {
        if (i == 65) {
            QByteArray many;
            for (int k = 0; k < 70000; ++k)
                many += "\r\n";
            page.receive(QStringLiteral("1.2.3.4"), 5, "x" + many + "y");
        } else {
            page.receive(QStringLiteral("1.2.3.4"), 5, "\r\nz");
        }
    }
    const LogView& view = page.hex;
    QCOMPARE(view.size(), page.hexRef.text.size());
    QCOMPARE(view.text(), page.hexRef.text);
    const PlainLines plain(page.hexRef.text);
    QCOMPARE(view.lineCount(), plain.lineCount());
    QCOMPARE(view.longestLine(), plain.longestLine());
    for (qint64 line : {qint64(0), qint64(131), qint64(132), qint64(70000), plain.lineCount() - 2,
                        plain.lineCount() - 1}) {
        QCOMPARE(view.lineIndex(line), plain.lineIndex(line));
        QCOMPARE(view.lineFromChar(plain.lineIndex(line)), line);
    }
}

// A serial stands for its text; a peer without one is read, also when its
// text lies over bytes that are used again for the next entry's peer (a
// capture's map).
void TestTrafficLog::peersAreToldApartBySerialOrText()
{
    TrafficLog log;
    log.appendEntry(EntryKind::Receive, {"10.0.0.5:1234", 7}, "a");
    log.appendEntry(EntryKind::Receive, {"10.0.0.5:1234", 7}, "b");
    log.appendEntry(EntryKind::Receive, {"10.0.0.6:99", 8}, "c");
    log.appendEntry(EntryKind::Receive, {"10.0.0.7:1", 0}, "d");
    QByteArray place("10.0.0.8:2");
    log.appendEntry(EntryKind::Receive, {QByteArray::fromRawData(place.data(), place.size())}, "e");
    place.replace(0, place.size(), "10.0.0.9:3");
    log.appendEntry(EntryKind::Receive, {QByteArray::fromRawData(place.data(), place.size())}, "f");
    log.appendEntry(EntryKind::SendEcho, {"10.0.0.6:99", 8}, "g");
    log.appendEntry(EntryKind::Receive, {"10.0.0.6:99", 8}, "h");
    const QList<QByteArray> peers{"10.0.0.5:1234", "10.0.0.5:1234", "10.0.0.6:99", "10.0.0.7:1",
                                  "10.0.0.8:2",    "10.0.0.9:3",    "10.0.0.6:99", "10.0.0.6:99"};
    QCOMPARE(log.endEntry(), peers.size());
    for (qint64 entry = 0; entry < log.endEntry(); ++entry)
        QCOMPARE(log.peer(entry), peers[entry]);
    QCOMPARE(log.kind(6), EntryKind::SendEcho);
}

void TestTrafficLog::entriesKeepTheirRawBytes()
{
    TrafficLog log;
    const QByteArray block("\0\r\nz", 4);
    appendReceive(log, QStringLiteral("10.0.0.5"), 1234, block);
    appendSend(log, "192.168.1.2:7", "hi", true);
    appendSend(log, "192.168.1.2:7", "hi", false);
    QCOMPARE(log.endEntry(), 3);
    QCOMPARE(log.kind(0), EntryKind::Receive);
    QCOMPARE(log.bytes(0).toByteArray(), block);
    QCOMPARE(log.peer(0), QByteArray("10.0.0.5:1234"));
    QCOMPARE(log.kind(1), EntryKind::SendEcho);
    QCOMPARE(log.bytes(1).toByteArray(), QByteArray("hi"));
    QCOMPARE(log.peer(1), QByteArray("192.168.1.2:7"));
    QCOMPARE(log.kind(2), EntryKind::SendLine);
    QVERIFY(log.bytes(2).isEmpty());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(log.time(0) <= log.time(2) && log.time(2) <= now && now - log.time(0) < 60000);
}

// Times go in the index as offsets from their block's first; times far
// from it, or before it, come back as given.
void TestTrafficLog::timesAsGivenToTheMicrosecond()
{
    TrafficLog log;
    const qint64 start = 1'766'000'000'123'456; // µs since the epoch
    QList<qint64> times;
    for (int i = 0; i < 200; ++i) {
        qint64 time = start + qint64(i) * 1'000'003;
        if (i == 10) time = start + 5LL * 3600 * 1'000'000; // hours later
        if (i == 11) time = start - 3LL * 3600 * 1'000'000; // hours before
        if (i == 64) time = -1'500;                         // before the epoch
        if (i == 65) time = start;
        times << time;
        appendReceive(log, QStringLiteral("1.2.3.4"), 5, "x", time);
    }
    for (int i = 0; i < times.size(); ++i) {
        QCOMPARE(log.timeMicros(i), times[i]);
        QCOMPARE(log.time(i), times[i] / 1000 - (times[i] % 1000 < 0 ? 1 : 0));
    }
    QCOMPARE(log.time(64), -2);
}

// Entries copied into small chunks, then moved to a "capture" holding the
// same bytes with gaps between them: the texts stay the same, each chunk
// goes as soon as no entry points into it, and the capture is held while
// any entry does.
void TestTrafficLog::rehomedBytesRenderTheSameAndFreeChunks()
{
    Page page(100);
    QRandomGenerator random(11);
    QList<QByteArray> blocks;
    for (int i = 0; i < 150; ++i) {
        blocks << randomBlock(random, 30);
        if (i % 7 == 3)
            page.send("10.0.0.7:80", blocks.last(), i % 2 == 0);
        else
            page.receive(QStringLiteral("1.2.3.4"), 5, blocks.last());
    }
    const QByteArray stringBefore = page.string.text();
    const QByteArray hexBefore = page.hex.text();
    const qint64 chunksBefore = page.log.chunkCount();
    const qint64 keptBefore = page.log.keptBytes();
    QVERIFY(chunksBefore > 5);

    auto capture = std::make_shared<QByteArray>();
    QList<qint64> offsets;
    for (const QByteArray& block : blocks) {
        *capture += "HEADER.."; // a record header between the bytes
        offsets << capture->size();
        *capture += block;
    }
    const auto at = [&](qint64 from, qint64 to) {
        std::vector<const char*> places;
        for (qint64 e = from; e < to; ++e)
            places.push_back(capture->constData() + offsets[e]);
        return places;
    };
    // The first half: the chunks wholly before entry 75 go, the others stay.
    page.log.rehome(0, at(0, 75), capture);
    const qint64 chunksAfterHalf = page.log.chunkCount();
    QVERIFY2(chunksAfterHalf < chunksBefore && chunksAfterHalf > 0,
             qPrintable(QStringLiteral("%1 of %2").arg(chunksAfterHalf).arg(chunksBefore)));
    QCOMPARE(page.string.text(), stringBefore);
    QCOMPARE(page.hex.text(), hexBefore);
    QCOMPARE(capture.use_count(), 2);

    // The rest, one entry at a time: no chunk is left.
    for (qint64 e = 75; e < 150; ++e)
        page.log.rehome(e, capture->constData() + offsets[e], capture);
    QCOMPARE(page.log.chunkCount(), 0);
    QCOMPARE(page.log.chunkBytes(), 0);
    QCOMPARE(page.log.keptBytes(), keptBefore);
    for (qint64 e = 0; e < 150; e += 37)
        if (!page.log.bytes(e).isEmpty())
            QCOMPARE(page.log.bytes(e).data(), capture->constData() + offsets[e]);
    checkPage(page);
    QCOMPARE(page.string.text(), stringBefore);
    QCOMPARE(page.hex.text(), hexBefore);

    // New entries go to a new chunk; clearing gives back the capture.
    page.receive(QStringLiteral("1.2.3.4"), 5, "new");
    QCOMPARE(page.log.chunkCount(), 1);
    page.clear();
    QCOMPARE(capture.use_count(), 1);
    page.receive(QStringLiteral("1.2.3.4"), 5, "after\r\n");
    checkPage(page);
}

// A flood of 1 KiB blocks as a capture window logs them, every one
// pointing into the same buffer: the index alone must stay within 24 bytes
// an entry, for binary data (4.2 million entries, 4 GB) as for text of
// short lines, whose CR LF pairs the index must not keep one by one.
void TestTrafficLog::indexCostsAtMost24BytesPerEntry_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<qint64>("entries");

    QTest::newRow("binary") << QByteArray(1024, 'x') << qint64(4'200'000);
    QByteArray text;
    while (text.size() < 1024)
        text += "0123456789abcdefghij\r\n"; // 46 pairs in the first KiB
    text.truncate(1024);
    QTest::newRow("text lines") << text << qint64(1'000'000);
}

void TestTrafficLog::indexCostsAtMost24BytesPerEntry()
{
    QFETCH(QByteArray, block);
    QFETCH(qint64, entries);
    const auto buffer = std::make_shared<QByteArray>(block);
    TrafficLog log;
    LogView hex(log, LogRendering::Hex);
    for (qint64 i = 0; i < entries; ++i)
        log.appendEntry(EntryKind::Receive, {"127.0.0.1:5000"}, *buffer, TrafficLog::Now, buffer);
    hex.showLogEnd();
    QCOMPARE(log.endEntry(), entries);
    QCOMPARE(log.keptBytes(), 1024 * entries);
    QCOMPARE(log.chunkCount(), 0);
    QCOMPARE(log.bytes(entries - 1).data(), buffer->constData());
    const qint64 pairs = block.count("\r\n");
    const qint64 prefix = qint64(sizeof "recv from 127.0.0.1:5000-> ") - 1;
    QCOMPARE(log.charStart(LogRendering::String, entries), entries * (prefix + 1024 + 2));
    QCOMPARE(log.charStart(LogRendering::Hex, entries),
             entries * (prefix + 3 * 1024 + 2 * pairs + 2));
    QCOMPARE(hex.lineCount(), entries * (pairs + 1) + 1);

    // Lines inside entries far apart, as a scroll from end to start asks for them.
    const PlainLines first(log.entryText(0).text(LogRendering::Hex));
    for (const qint64 entry : {entries - 1, entries / 2, qint64(0)}) {
        for (const qint64 inner : {qint64(0), pairs / 2, pairs}) {
            const qint64 line = entry * (pairs + 1) + inner;
            QCOMPARE(hex.line(line), first.line(inner));
            QCOMPARE(hex.lineFromChar(hex.lineIndex(line) + 1), line);
        }
    }
    const double perEntry = double(log.indexBytes()) / double(entries);
    QVERIFY2(perEntry <= 24, qPrintable(QString::number(perEntry)));
}

void TestTrafficLog::memoryNoViewShowsIsGivenBack()
{
    Page page(1024);
    const QByteArray block(1000, 'x');
    for (int i = 0; i < 10; ++i)
        page.receive(QStringLiteral("1.2.3.4"), 5, block);
    page.toggle(true); // the hex pane holds after ten
    for (int i = 0; i < 5; ++i)
        page.receive(QStringLiteral("1.2.3.4"), 5, block);
    QCOMPARE(page.log.keptBytes(), 15 * 1000);

    // The string pane shows nothing any more, but the held hex pane still
    // shows the first ten and has five to come.
    page.string.clear();
    page.stringRef.text.clear();
    QCOMPARE(page.log.firstEntry(), 0);
    page.hex.clear();
    page.hexRef.text.clear();
    QCOMPARE(page.log.firstEntry(), 10);
    QCOMPARE(page.log.keptBytes(), 5 * 1000);
    checkPage(page);

    page.toggle(true);
    page.clear();
    QCOMPARE(page.log.firstEntry(), 15);
    QCOMPARE(page.log.keptBytes(), 0);
    page.receive(QStringLiteral("1.2.3.4"), 5, "after");
    checkPage(page);
}

void TestTrafficLog::viewOutlivingItsLogShowsNothing()
{
    auto log = std::make_unique<TrafficLog>();
    LogView view(*log, LogRendering::Hex);
    appendReceive(*log, QStringLiteral("1.2.3.4"), 5, "abc");
    view.showLogEnd();
    QVERIFY(view.size() > 0);
    log.reset();
    QCOMPARE(view.size(), 0);
    QCOMPARE(view.lineCount(), 1);
    QCOMPARE(view.text(), QByteArray());
}

QTEST_GUILESS_MAIN(TestTrafficLog)
#include "tst_trafficlog.moc"
