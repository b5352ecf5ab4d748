// A capture file written and read back: every field of every entry, the
// payload's place in the file, a torn end cut at every length, files that
// are not captures, a damaged record in the middle, records of types a
// later version may add, a capture read while it is still written, and the
// link events between entries, loaded into a log where they were.
#include "capture/CaptureFormat.h"
#include "capture/CaptureLoad.h"
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "capture_fixture.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <memory>

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name, which then runs once per row.
class TestCaptureFile : public QObject
{
    Q_OBJECT

private slots:
    void crc32cKnownVectors_data();
    void crc32cKnownVectors();
    void entriesComeBackAsWritten();
    void tornEndIsCutAtEveryLength();
    void filesThatAreNotCapturesSayWhy_data();
    void filesThatAreNotCapturesSayWhy();
    void damagedRecordInTheMiddleKeepsWhatCameBefore();
    void unknownRecordTypesAreSkipped();
    void walkOnAWorkerThreadInSteps();
    void growingCaptureIsTakenInOnRefresh();
    void eventsComeBackBeforeTheirEntries();

private:
    // Shared by all the tests of the object, so each test writes under file names of its own. The
    // folder goes with the object.
    QTemporaryDir dir;
};

namespace {

QByteArray ascending(int n)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(i);
    return b;
}

// A small capture of a few entries, written by the writer.
QByteArray smallCapture(const QString& path, std::vector<qint64>* recordEnds = nullptr)
{
    // These stand outside the writer's block because the entries hold views into them, and so they
    // outlive the writer too.
    const QByteArray peer = "127.0.0.2:7000";
    const QByteArray a = "hello\r\n", b = "", c = "world";
    {
        // The block ends the writer before the file is read below, so that what is read is the
        // finished file.
        CaptureWriter w(path, "Client", 1000);
        w.append(captureEntry(EntryKind::SendEcho, LinkTransport::Tcp, ipv4(1, 5000), ipv4(2, 7000),
                              peer, a, 1001));
        w.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 5000), ipv4(2, 7000),
                              peer, b, 1002));
        w.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 5000), ipv4(2, 7000),
                              peer, c, 1003));
    }
    const QByteArray file = readFile(path);
    // The boundaries are found with the format's own functions: first the header's end, then
    // r.next after each record. The three entries share one link, so the list is header, link,
    // entry, entry, entry: five numbers, with ends[k] the end of the k-th record.
    if (recordEnds) {
        CaptureFormat::Header h;
        CaptureFormat::readHeader(file, h);
        recordEnds->push_back(h.size);
        CaptureFormat::Record r;
        for (qint64 at = h.size; at < file.size(); at = r.next) {
            CaptureFormat::readRecord(file, at, r);
            recordEnds->push_back(r.next);
        }
    }
    return file;
}

} // namespace

void TestCaptureFile::crc32cKnownVectors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("crc");
    // These are the published check values of CRC-32C. An empty input gives 0, which is also what
    // makes a result of 0 the right one to go on from when nothing came before.
    QTest::newRow("123456789") << QByteArray("123456789") << 0xE3069283u;
    QTest::newRow("32 zeros") << QByteArray(32, 0) << 0x8A9136AAu;
    QTest::newRow("32 ones") << QByteArray(32, char(0xFF)) << 0x62A8AB43u;
    QTest::newRow("0 to 31") << ascending(32) << 0x46DD794Eu;
    QTest::newRow("empty") << QByteArray() << 0u;
}

void TestCaptureFile::crc32cKnownVectors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, crc);
    // Both functions are held to the same value, so they must agree with each other as well as
    // with the vector.
    QCOMPARE(CaptureFormat::crc32c(bytes), crc);
    QCOMPARE(CaptureFormat::crc32cTable(bytes), crc);
    // Going on from a previous result, at every split.
    for (int split = 0; split <= bytes.size(); ++split) {
        const QByteArrayView v(bytes);
        // The second argument is the checksum of the first part. The splits at 0 and at the full
        // size make one part empty, so going on from nothing and adding nothing are covered too.
        QCOMPARE(CaptureFormat::crc32c(v.sliced(split), CaptureFormat::crc32c(v.first(split))),
                 crc);
        QCOMPARE(
            CaptureFormat::crc32cTable(v.sliced(split), CaptureFormat::crc32cTable(v.first(split))),
            crc);
    }
}

void TestCaptureFile::entriesComeBackAsWritten()
{
    const QString path = dir.filePath("roundtrip.orvcap");
    // The entries hold only views, so the strings must live until the last comparison at the end
    // of the test.
    std::vector<QByteArray> keep; // what the entries' views point into
    auto hold = [&](QByteArray b) -> const QByteArray& { return keep.emplace_back(std::move(b)); };
    // One captureEntry() call takes two references from hold(). If the second call made the vector
    // grow, the first reference would dangle, so room is reserved ahead: 4 entries and then 300,
    // with two strings each, need 608 places.
    keep.reserve(2000);
    std::vector<CaptureEntry> entries;
    entries.push_back(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 40000),
                                   ipv4(1, 7), hold("127.0.0.1:7"), hold("abc\r\n"),
                                   1700000000123456, true));
    entries.push_back(captureEntry(EntryKind::SendEcho, LinkTransport::Udp, ipv6(1, 5353),
                                   ipv6(1, 9), hold("::1:9"), hold(QByteArray(65507, 'u')),
                                   1700000000123457, false));
    // An empty payload and a time before zero: the time must come back signed, and an entry
    // without bytes must still count as an entry.
    entries.push_back(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv6(1, 8080),
                                   ipv6(7, 55555), hold("[fe80::7]:55555"), hold(""), -5, false));
    // The addresses, transport and opener are those of the first entry, and only the peer's text
    // differs. The link count checked below needs this to be a link of its own, so the text is
    // part of what makes a link.
    entries.push_back(captureEntry(EntryKind::SendLine, LinkTransport::Tcp, ipv4(1, 40000),
                                   ipv4(1, 7), hold("localhost:7"), hold("not echoed"), 3, true));
    // Many links, each used more than once, across several index strides.
    for (int i = 0; i < 300; ++i) {
        // Entries i and i + 150 share a port, and because 150 is even they share the transport
        // too: 7 and 157 are both UDP on port 20007. That makes 150 links, each used twice.
        const quint16 port = quint16(20000 + i % 150);
        entries.push_back(captureEntry(
            i % 3 ? EntryKind::Receive : EntryKind::SendEcho,
            i % 2 ? LinkTransport::Udp : LinkTransport::Tcp, ipv4(1, 9000), ipv4(3, port),
            hold("127.0.0.3:" + QByteArray::number(port)), hold(QByteArray::number(i)), 100 + i));
    }

    std::vector<qint64> offsets;
    {
        // append() returns where the payload will lie in the file. The offsets are kept to compare
        // with the reader's and with the raw bytes, and the block ends the writer before anything
        // is read.
        CaptureWriter w(path, "Server", 42);
        for (const CaptureEntry& e : entries)
            offsets.push_back(w.append(e));
        QVERIFY(!w.stopped());
    }
    // QFile's flags use one hex digit each for owner, user, group and others, and the mask keeps
    // all four. The equality therefore also says that group and others have no access.
    QCOMPARE(QFile(path).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    CaptureReader r(path);
    QVERIFY2(r.isOpen(), qPrintable(r.error()));
    QCOMPARE(r.pageName(), QStringLiteral("Server"));
    QCOMPARE(r.startMicros(), 42);
    // walk() returns true as long as another call is needed, so the loop body is empty and the
    // entries are complete once it ends.
    while (r.walk(1000)) {
    }
    QCOMPARE(r.end(), CaptureEnd::Clean);
    QCOMPARE(r.endNotice(), QString());
    QCOMPARE(r.entryCount(), qint64(entries.size()));
    QCOMPARE(r.linkCount(), 4 + 150); // each port once, with one transport
    const QByteArray file = readFile(path);
    // In order, then from the end backwards (found again from the index).
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype k = 0; k < qsizetype(entries.size()); ++k) {
            // The second pass turns the order round: with 304 entries, k = 0 reads entry 303 and k
            // = 303 reads entry 0. Reading forwards alone would not show whether an entry can be
            // found without the one before it.
            const qsizetype i = pass == 0 ? k : qsizetype(entries.size()) - 1 - k;
            const CaptureEntry got = r.entry(i);
            QVERIFY2(sameEntry(got, entries[size_t(i)]), qPrintable(QString::number(i)));
            QCOMPARE(r.payloadOffset(i), offsets[size_t(i)]);
            // Looks past the reader at the file itself: the payload must lie there byte for byte
            // at the offset the writer gave.
            QCOMPARE(file.mid(offsets[size_t(i)], got.bytes.size()), got.bytes.toByteArray());
        }
    }
}

void TestCaptureFile::tornEndIsCutAtEveryLength()
{
    const QString full = dir.filePath("whole.orvcap");
    std::vector<qint64> ends; // the header's end, then each record's
    const QByteArray file = smallCapture(full, &ends);
    QCOMPARE(ends.size(), size_t(5)); // one link, three entries
    const QString cut = dir.filePath("cut.orvcap");
    // Both ends are included: length 0 is an empty file and the last length is the whole capture,
    // which must read as clean.
    for (qint64 length = 0; length <= file.size(); ++length) {
        writeFile(cut, file.first(length));
        CaptureReader r(cut);
        const QByteArray at = "cut at " + QByteArray::number(length);
        // Without a whole header there is nothing to open, and an empty file gets a message of its
        // own.
        if (length < ends[0]) {
            QVERIFY2(!r.isOpen(), at);
            QVERIFY2(r.error().contains(length == 0 ? "it is empty" : "its header is not whole"),
                     at + qPrintable(r.error()));
            continue;
        }
        QVERIFY2(r.isOpen(), at);
        while (r.walk(7)) {
        }
        // The index of the last boundary at or before the cut. For a cut at ends[2], or anywhere
        // before ends[3], upper_bound stops at index 3 and whole is 2: the link and the first
        // entry are complete.
        const qint64 whole = std::upper_bound(ends.begin(), ends.end(), length) - ends.begin() - 1;
        // One of the whole records is the link, so it is taken off. With only the header left,
        // whole is 0 and the maximum keeps the count from becoming -1.
        const qint64 entriesKept = qMax<qint64>(0, whole - 1);
        QCOMPARE(r.entryCount(), entriesKept);
        QCOMPARE(r.walkedBytes(), ends[size_t(whole)]);
        // A cut exactly between two records looks like a capture that ended there, so it counts as
        // clean. Any other cut is reported with the number of bytes left over.
        if (length == ends[size_t(whole)]) {
            QCOMPARE(r.end(), CaptureEnd::Clean);
        } else {
            QCOMPARE(r.end(), CaptureEnd::Cut);
            QCOMPARE(r.endNotice(), QStringLiteral("The capture's end was cut: %1 bytes after the "
                                                   "last whole record were left out.")
                                        .arg(length - ends[size_t(whole)]));
        }
        for (qint64 i = 0; i < entriesKept; ++i)
            QCOMPARE(r.entry(i).timeMicros, 1001 + i);
    }
}

void TestCaptureFile::filesThatAreNotCapturesSayWhy_data()
{
    QTest::addColumn<QByteArray>("content"); // "-" for no file
    QTest::addColumn<QString>("error");
    // The version follows the eight bytes of the magic. The checksum is not made anew after the
    // change, and the row still expects the message about a newer version, so the version must be
    // judged before the checksum.
    QByteArray newer = CaptureFormat::header("Client", 1);
    qToLittleEndian<quint16>(2, newer.data() + 8);
    // One byte of the header is changed and its checksum left as it was.
    QByteArray badCrc = CaptureFormat::header("Client", 1);
    badCrc[badCrc.size() - 6] = 'X';
    // The name's length now points far past the end of the file. The reader must refuse it and not
    // read that far.
    QByteArray hugeName = CaptureFormat::header("Client", 1);
    qToLittleEndian<quint16>(0xFFFF, hugeName.data() + 24);

    QTest::newRow("missing") << QByteArray("-") << "The capture %1 does not exist.";
    QTest::newRow("empty") << QByteArray() << "%1 is not a capture: it is empty.";
    QTest::newRow("text") << QByteArray("[Client]\nAddress=x\n") << "%1 is not an Orvanel capture.";
    // The length is given because the bytes contain zeros, at which the array would otherwise end.
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                         << "%1 is not an Orvanel capture.";
    QTest::newRow("garbage") << QByteArray(5000, char(0xA5)) << "%1 is not an Orvanel capture.";
    QTest::newRow("newer version")
        << newer
        << "%1 was written by a newer Orvanel: its capture format is newer than version 1, which "
           "this one reads.";
    QTest::newRow("header checksum")
        << badCrc << "The capture %1 is damaged: its header is not whole.";
    QTest::newRow("header name past the end")
        << hugeName << "The capture %1 is damaged: its header is not whole.";
    // With the magic present the file is taken for a capture that is damaged, not for some other
    // kind of file.
    QTest::newRow("magic only") << QByteArray(CaptureFormat::Magic, 8)
                                << "The capture %1 is damaged: its header is not whole.";
}

void TestCaptureFile::filesThatAreNotCapturesSayWhy()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    // The row's name goes into the file name, so no row finds the file of another, and the
    // "missing" row finds none.
    const QString path = dir.filePath(QStringLiteral("bad-%1.orvcap").arg(QTest::currentDataTag()));
    if (content != "-") writeFile(path, content);
    CaptureReader r(path);
    QVERIFY(!r.isOpen());
    QCOMPARE(r.error(), error.arg(path));
    // A reader that did not open must still answer: there is nothing to walk and there are no
    // entries.
    QVERIFY(!r.walk(1 << 20));
    QCOMPARE(r.entryCount(), 0);

    CaptureReader folder(dir.path());
    QVERIFY(!folder.isOpen());
    QCOMPARE(folder.error(), QStringLiteral("%1 is not a capture (not a file).").arg(dir.path()));
}

void TestCaptureFile::damagedRecordInTheMiddleKeepsWhatCameBefore()
{
    const QString path = dir.filePath("damaged.orvcap");
    std::vector<qint64> ends;
    QByteArray file = smallCapture(path, &ends);
    // The last byte of the second entry's payload ("world" is the third).
    const qint64 damagedAt = ends[3] - CaptureFormat::RecordTailSize - 1;
    // One flipped bit inside the record that ends at ends[3]. The record starts at ends[2], and
    // that is the byte the notice must name, not the place of the flipped bit.
    file[damagedAt] = char(file[damagedAt] ^ 0x40);
    writeFile(path, file);
    CaptureReader r(path);
    QVERIFY(r.isOpen());
    QVERIFY(!r.walk(1 << 20));
    QCOMPARE(r.end(), CaptureEnd::Damaged);
    // The third entry is intact in the file but is not taken in: reading stops at the first
    // damaged record.
    QCOMPARE(r.entryCount(), 1);
    QCOMPARE(r.entry(0).bytes, QByteArrayView("hello\r\n"));
    QCOMPARE(r.endNotice(),
             QStringLiteral("The capture is damaged at byte %1: the %2 bytes from there on were "
                            "left out.")
                 .arg(ends[2])
                 .arg(file.size() - ends[2]));
    // A later refresh does not go past the damage.
    QVERIFY(r.refresh());
    QCOMPARE(r.end(), CaptureEnd::Damaged);
}

void TestCaptureFile::unknownRecordTypesAreSkipped()
{
    // Builds a record by hand, so that its type and body can be any: four bytes of body length,
    // two of type, the body, then a CRC-32C over all of these. Numbers are little-endian. A
    // correct checksum matters here, since without it the record would read as damaged and not as
    // unknown.
    auto record = [](quint16 type, QByteArray body) {
        QByteArray out(6, 0);
        qToLittleEndian<quint32>(quint32(body.size()), out.data());
        qToLittleEndian<quint16>(type, out.data() + 4);
        out += body;
        QByteArray crc(4, 0);
        qToLittleEndian<quint32>(CaptureFormat::crc32c(out), crc.data());
        return out + crc;
    };
    const QByteArray peer = "127.0.0.1:1", one = "one", two = "two";
    QByteArray file = CaptureFormat::header("Client", 0);
    // Links are numbered, and the entries below name theirs by number (0 or 1). Those entries are
    // given empty addresses, so what the reader returns must come from the link record.
    CaptureFormat::appendLink(file, 0, {LinkTransport::Udp, ipv4(1, 2), ipv4(1, 1), true, peer});
    // A link record with fields a later version added at its end.
    CaptureFormat::Link second{LinkTransport::Tcp, ipv4(1, 3), ipv4(1, 4), false, peer};
    QByteArray longer;
    CaptureFormat::appendLink(longer, 1, second);
    // Takes the body out of a finished record: 6 bytes of length and type go from the front and 4
    // of checksum from the back, 10 in all. record() then gives the longer body a new length and
    // checksum.
    QByteArray body = longer.mid(6, longer.size() - 10) + "later";
    file += record(quint16(CaptureFormat::RecordType::Link), body);
    CaptureFormat::appendEntry(
        file, 0, captureEntry(EntryKind::Receive, LinkTransport::Udp, {}, {}, {}, one, 1));
    // A known type whose body is just text. It must not end the walk, as the entry after it still
    // has to be found.
    file += record(quint16(CaptureFormat::RecordType::Event), "connected, some day");
    file += record(999, QByteArray(300, 'z'));
    CaptureFormat::appendEntry(
        file, 1, captureEntry(EntryKind::SendEcho, LinkTransport::Tcp, {}, {}, {}, two, 2));
    const QString path = dir.filePath("unknown.orvcap");
    writeFile(path, file);
    CaptureReader r(path);
    QVERIFY(!r.walk(1 << 20));
    QCOMPARE(r.end(), CaptureEnd::Clean);
    QCOMPARE(r.entryCount(), 2);
    QCOMPARE(r.entry(0).bytes, QByteArrayView(one));
    QCOMPARE(r.entry(1).bytes, QByteArrayView(two));
    // This entry was written with no address at all, so port 3 can only have come from link 1,
    // whose record had the extra bytes.
    QCOMPARE(r.entry(1).local, ipv4(1, 3));
    QCOMPARE(r.entry(1).localOpened, false);

    // An entry naming a link never defined is damage, not a crash.
    CaptureFormat::appendEntry(
        file, 7, captureEntry(EntryKind::SendEcho, LinkTransport::Tcp, {}, {}, {}, two, 3));
    writeFile(path, file);
    CaptureReader bad(path);
    QVERIFY(!bad.walk(1 << 20));
    QCOMPARE(bad.end(), CaptureEnd::Damaged);
    // The two entries before the bad one stay readable.
    QCOMPARE(bad.entryCount(), 2);
}

void TestCaptureFile::walkOnAWorkerThreadInSteps()
{
    const QString path = dir.filePath("steps.orvcap");
    const QByteArray peer = "127.0.0.1:9";
    {
        CaptureWriter w(path, "Client", 0);
        for (int i = 0; i < 1000; ++i) {
            const QByteArray b = QByteArray::number(i);
            w.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 1), ipv4(1, 9),
                                  peer, b, i));
        }
    }
    CaptureReader r(path);
    qint64 seen = 0;
    for (;;) {
        // The owner makes the step, the worker fills it, and the owner takes it in only after the
        // join. Between those points the reader's own entries do not change, which is why the
        // owner may read them while the worker runs. It samples every 37th entry.
        CaptureWalk step = r.nextWalk();
        std::thread worker([&] { r.walk(step, 500); });
        // The owner reads what was taken in before, meanwhile.
        for (qint64 i = 0; i < seen; i += 37)
            QCOMPARE(r.entry(i).timeMicros, i);
        worker.join();
        r.take(std::move(step));
        // Each round must bring new entries or reach an end, or this loop would never stop.
        QVERIFY(r.entryCount() > seen || r.end() != CaptureEnd::More);
        seen = r.entryCount();
        if (r.end() != CaptureEnd::More) break;
    }
    QCOMPARE(r.end(), CaptureEnd::Clean);
    QCOMPARE(r.entryCount(), 1000);
    QCOMPARE(r.entry(999).bytes, QByteArrayView("999"));
}

void TestCaptureFile::growingCaptureIsTakenInOnRefresh()
{
    const QString path = dir.filePath("growing.orvcap");
    const QByteArray peer = "127.0.0.1:9", first = "first", second = "second";
    CaptureWriter::Limits fast;
    // A short interval between flushes keeps the waits below short.
    fast.flushInterval = std::chrono::milliseconds(20);
    CaptureWriter w(path, "Client", 0, fast);
    w.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 1), ipv4(1, 9), peer,
                          first, 1));
    // Waits until nothing is queued and the file is as long as the writer says, so that the reader
    // does not open it in the middle of a write.
    QTRY_VERIFY(w.queuedBytes() == 0 && w.writtenBytes() == QFile(path).size());
    CaptureReader r(path, 1 << 20);
    QVERIFY(!r.walk(1 << 20));
    QCOMPARE(r.entryCount(), 1);
    // Holds a view into what the reader has now, to be compared again after the refresh.
    const CaptureEntry kept = r.entry(0);

    const qint64 offset = w.append(captureEntry(EntryKind::SendEcho, LinkTransport::Tcp, ipv4(1, 1),
                                                ipv4(1, 9), peer, second, 2));
    // The offset is known as soon as append() returns, before the bytes need to be in the file.
    // The record is whole only when the payload and the tail behind it are written, so the wait is
    // for the end of both.
    QTRY_VERIFY(w.writtenBytes() >= offset + second.size() + CaptureFormat::RecordTailSize);
    // refresh() notices that the file has grown, and the walk after it takes the new records in.
    QVERIFY(r.refresh());
    QVERIFY(!r.walk(1 << 20));
    QCOMPARE(r.end(), CaptureEnd::Clean);
    QCOMPARE(r.entryCount(), 2);
    QCOMPARE(r.entry(1).bytes, QByteArrayView(second));
    QCOMPARE(r.payloadOffset(1), offset);
    QCOMPARE(kept.bytes, QByteArrayView(first)); // views from before the refresh still hold
}

// Events before the first entry, between entries and after the last, a
// text in Cyrillic, one of a kind a later version may add (skipped), events
// with their link and without (as earlier writers made them all), and the
// payloads' offsets as the writer gave them.
void TestCaptureFile::eventsComeBackBeforeTheirEntries()
{
    const QString path = dir.filePath("events.orvcap");
    const QByteArray peer = "127.0.0.2:7000", a = "ab", b = "cd";
    // The first number is the entry the event comes before: 0 is ahead of the first entry, 1
    // between the two, and 2 after the last, where no entry follows.
    std::vector<LinkEvent> written = {
        {0, 10, LinkEventKind::Connected, QStringLiteral("127.0.0.1:5000 -> 127.0.0.2:7000")},
        {1, 20, LinkEventKind::TlsDone, QStringLiteral("TLS 1.3, \u0416")},
        {1, 21, LinkEventKind::Failed, QString()},
        {2, 30, LinkEventKind::Reset, QStringLiteral("127.0.0.1:5000 -> 127.0.0.2:7000")},
        {2, 31, LinkEventKind::CapturePaused, QString()},
    };
    // Only these two events carry a link. One has localOpened false and the other true, so both
    // values make the trip.
    for (LinkEvent* event : {&written[1], &written[3]}) {
        event->hasLink = true;
        event->link.transport = LinkTransport::Tcp;
        event->link.local = ipv4(1, 5000);
        event->link.remote = ipv4(2, 7000);
        event->link.localOpened = event == &written[3];
    }
    qint64 secondPayload = 0;
    {
        // The calls follow the entry numbers above: one event, the first entry, two events, the
        // second entry, two events.
        CaptureWriter w(path, "Client", 1);
        QVERIFY(w.appendEvent(written[0]));
        w.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 5000), ipv4(2, 7000),
                              peer, a, 11));
        QVERIFY(w.appendEvent(written[1]));
        QVERIFY(w.appendEvent(written[2]));
        secondPayload = w.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 5000),
                                              ipv4(2, 7000), peer, b, 22));
        QVERIFY(w.appendEvent(written[3]));
        QVERIFY(w.appendEvent(written[4]));
    }
    // A later version's kind of event, at the end.
    QByteArray file = readFile(path);
    // A kind above those this version knows, added once the writer is gone. It must be skipped
    // without ending the walk, so the reader still finds five events and not six.
    CaptureFormat::appendEvent(file, {0, 40, LinkEventKind(LinkEventKindCount + 1), "later"});
    writeFile(path, file);

    auto reader = std::make_shared<CaptureReader>(path);
    QVERIFY(!reader->walk(1 << 20));
    QCOMPARE(reader->end(), CaptureEnd::Clean);
    QCOMPARE(reader->entryCount(), 2);
    QCOMPARE(reader->payloadOffset(1), secondPayload);
    QCOMPARE(reader->entry(1).bytes, QByteArrayView(b));
    const auto same = [](const LinkEvent& x, const LinkEvent& y) {
        return x.entry == y.entry && x.timeMicros == y.timeMicros && x.kind == y.kind &&
               x.text == y.text;
    };
    // The link's fields are compared only when both events have one, since without a link they say
    // nothing.
    const auto sameLink = [](const LinkEvent& x, const LinkEvent& y) {
        return x.hasLink == y.hasLink &&
               (!x.hasLink ||
                (x.link.transport == y.link.transport && x.link.local == y.link.local &&
                 x.link.remote == y.link.remote && x.link.localOpened == y.link.localOpened));
    };
    QCOMPARE(reader->events().size(), written.size());
    for (size_t i = 0; i < written.size(); ++i)
        QVERIFY2(same(reader->events()[i], written[i]) && sameLink(reader->events()[i], written[i]),
                 qPrintable(QString::number(i)));

    // Loaded into a log, each event comes before the entry it was written before.
    TrafficLog log;
    CaptureLoad load(reader, log);
    // QTRY_VERIFY runs the event loop while it waits, so loading that goes on in steps from there
    // can finish.
    QTRY_VERIFY(load.done());
    QCOMPARE(log.endEntry(), 2);
    QCOMPARE(log.events().end(), qint64(written.size()));
    for (size_t i = 0; i < written.size(); ++i)
        QVERIFY2(same(log.events().at(qint64(i)), written[i]), qPrintable(QString::number(i)));
}

// A core application without a GUI is enough: the tests need an event loop for their waits but no
// display.
QTEST_GUILESS_MAIN(TestCaptureFile)
#include "tst_capturefile.moc"
