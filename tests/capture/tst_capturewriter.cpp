// The capture writer under stress: a writer killed with SIGKILL keeps what
// was appended more than a moment before, a full disk stops it with one
// line, a queue past its limits lags and refuses, bytes it reads where they
// are stay held until written, and its file is private and never written
// over.
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "capture_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TestCaptureWriter : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterKeepsAllButTheLastMoment_data();
    void killedWriterKeepsAllButTheLastMoment();
    void fullDiskStopsTheCaptureWithOneLine();
    void queueLagsAndRefusesPastItsLimits();
    void keptBytesAreReadWhereTheyAreUntilWritten();
    void fileIsPrivateAndNeverWrittenOver();

private:
    QTemporaryDir dir;
};

namespace {

// Entry i holds i in its first eight bytes.
QByteArray numbered(qint64 i, QByteArray& buffer)
{
    qToLittleEndian<qint64>(i, buffer.data());
    return buffer;
}

// Checks that the capture holds entries 0, 1, 2, ... and gives how many.
qint64 consecutiveEntries(CaptureReader& r)
{
    while (r.walk(64 << 20)) {
    }
    for (qint64 i = 0; i < r.entryCount(); ++i) {
        const QByteArrayView b = r.entry(i).bytes;
        if (b.size() < 8 || qFromLittleEndian<qint64>(b.data()) != i) return -1;
    }
    return r.entryCount();
}

// The child: appends numbered 1 KiB entries at `rate` entries a second and
// prints how many it has appended after each batch, until it is killed.
int flood(const char* path, int rate)
{
    CaptureWriter w(QString::fromLocal8Bit(path), "Client", 0);
    QByteArray payload(1024, 'f');
    const QByteArray peer = "127.0.0.1:7";
    const int batch = qMax(1, rate / 100);
    QElapsedTimer clock;
    clock.start();
    for (qint64 i = 0;;) {
        for (int k = 0; k < batch; ++k, ++i)
            w.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 5000), ipv4(1, 7),
                                  peer, numbered(i, payload), i));
        std::printf("%lld\n", static_cast<long long>(i));
        std::fflush(stdout);
        // Paced, so the rate is the same on any machine.
        const qint64 due = i * 1000 / rate;
        if (const qint64 ahead = due - clock.elapsed(); ahead > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ahead));
    }
}

} // namespace

void TestCaptureWriter::killedWriterKeepsAllButTheLastMoment_data()
{
    QTest::addColumn<int>("rate"); // entries a second
    // A trickle fills no buffer in the test's time: only the timed writes keep it.
    QTest::newRow("trickle, 1 MB/s") << 1000;
    QTest::newRow("flood, 50 MB/s") << 50000;
}

void TestCaptureWriter::killedWriterKeepsAllButTheLastMoment()
{
    QFETCH(int, rate);
    const QString path = dir.filePath(QStringLiteral("killed-%1.orvcap").arg(rate));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    std::vector<std::pair<qint64, qint64>> told; // (when read, how many appended)
    connect(&child, &QProcess::readyReadStandardOutput, [&] {
        while (child.canReadLine())
            told.emplace_back(clock.elapsed(), child.readLine().trimmed().toLongLong());
    });
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--flood"), path, QString::number(rate)});
    QVERIFY(child.waitForStarted());
    // Three seconds of traffic.
    QTRY_VERIFY_WITH_TIMEOUT(!told.empty() && told.back().second >= 3 * rate, 30000);
    const qint64 killedAt = clock.elapsed();
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    qint64 appendedBefore = 0; // appended 1.5 s or more before the kill
    for (const auto& [when, count] : told)
        if (when <= killedAt - 1500) appendedBefore = count;
    QVERIFY(appendedBefore > 0);
    CaptureReader r(path);
    QVERIFY2(r.isOpen(), qPrintable(r.error()));
    const qint64 kept = consecutiveEntries(r);
    QVERIFY2(kept >= appendedBefore,
             qPrintable(QStringLiteral("kept %1 of %2").arg(kept).arg(appendedBefore)));
    QVERIFY(r.end() == CaptureEnd::Clean || r.end() == CaptureEnd::Cut);
    QCOMPARE(r.endNotice().isEmpty(), r.end() == CaptureEnd::Clean);
}

// A real full file system: a small tmpfs mounted for the test and filled up.
void TestCaptureWriter::fullDiskStopsTheCaptureWithOneLine()
{
    if (geteuid() != 0) QSKIP("mounting a small file system to fill up needs root");
    QTemporaryDir small;
    QVERIFY(small.isValid());
    const QByteArray mountPoint = QFile::encodeName(small.path());
    if (mount("orvanel-test", mountPoint.constData(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(strerror(errno))));
    const auto unmount = qScopeGuard([&] { umount2(mountPoint.constData(), MNT_DETACH); });

    const QString path = small.filePath("Client.orvcap");
    CaptureWriter::Limits limits;
    limits.bufferSize = 64 << 10;
    CaptureWriter w(path, "Client", 0, limits);
    std::atomic<int> notified{0};
    w.setNotify([&] { ++notified; });
    QByteArray payload(1024, 'd');
    const QByteArray peer = "127.0.0.1:7";
    qint64 appended = 0;
    // Four times what the disk holds; the appends after the stop are no-ops.
    for (; appended < 1000; ++appended)
        w.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 5000), ipv4(1, 7),
                              peer, numbered(appended, payload), appended));
    QTRY_VERIFY(w.stopped());
    QCOMPARE(w.stopMessage(), QStringLiteral("Capture stopped: the disk is full (%1).").arg(path));
    QTRY_COMPARE(notified.load(), 1);
    QCOMPARE(w.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, ipv4(1, 5000),
                                   ipv4(1, 7), peer, payload, 0)),
             -1);
    QCOMPARE(w.queuedBytes(), 0);
    QVERIFY(!w.lagging());

    // What was written reads back, cut where the disk ran out.
    CaptureReader r(path);
    QVERIFY2(r.isOpen(), qPrintable(r.error()));
    const qint64 kept = consecutiveEntries(r);
    QVERIFY(kept > 100 && kept < appended);
    QVERIFY(r.end() == CaptureEnd::Cut || r.end() == CaptureEnd::Clean);
}

void TestCaptureWriter::queueLagsAndRefusesPastItsLimits()
{
    const QString path = dir.filePath("limits.orvcap");
    CaptureWriter::Limits limits;
    limits.lagLimit = 1000;
    limits.hardLimit = 2000;
    limits.flushInterval = std::chrono::hours(1); // nothing is written before close()
    auto w = std::make_unique<CaptureWriter>(path, "Server", 0, limits);
    std::atomic<int> notified{0};
    w->setNotify([&] { ++notified; });
    QByteArray payload(600, 'q');
    const QByteArray peer = "127.0.0.1:7";
    auto entry = [&](qint64 i) {
        return captureEntry(EntryKind::Receive, LinkTransport::Udp, ipv4(1, 5000), ipv4(1, 7), peer,
                            numbered(i, payload), i);
    };
    QVERIFY(w->tryAppend(entry(0)) > 0);
    QVERIFY(!w->lagging());
    QVERIFY(w->tryAppend(entry(1)) > 0);
    QVERIFY(w->lagging());
    QVERIFY(w->tryAppend(entry(2)) > 0);
    QVERIFY(w->tryAppend(entry(3)) > 0); // over the hard limit now
    QCOMPARE(w->tryAppend(entry(4)), -1);
    QCOMPARE(w->tryAppend(entry(4)), -1);
    QCOMPARE(w->refused(), 2);
    QVERIFY(w->append(entry(4)) > 0); // TCP's entries are never refused
    QCOMPARE(notified.load(), 0);
    w->close();
    QCOMPARE(notified.load(), 1);
    QVERIFY(!w->lagging());
    QCOMPARE(w->queuedBytes(), 0);
    QCOMPARE(w->writtenBytes(), QFile(path).size());
    QCOMPARE(w->append(entry(5)), -1);
    w.reset();
    CaptureReader r(path);
    QCOMPARE(consecutiveEntries(r), 5);
}

void TestCaptureWriter::keptBytesAreReadWhereTheyAreUntilWritten()
{
    const QString path = dir.filePath("kept.orvcap");
    CaptureWriter::Limits limits;
    limits.bufferSize = 64 << 10; // several writes, and pieces of one keeper across them
    auto w = std::make_unique<CaptureWriter>(path, "Client", 0, limits);
    const QByteArray peer = "127.0.0.1:7";
    QByteArray copied(300, 'c');
    std::vector<std::weak_ptr<const void>> watched;
    std::vector<QByteArray> expected;
    std::vector<qint64> offsets;
    for (int chunk = 0; chunk < 6; ++chunk) {
        // Entries point into the keeper's bytes; every fourth is copied
        // instead, and some are sends whose bytes the log does not keep.
        auto bytes = std::make_shared<QByteArray>(50 * 1000, 'k');
        CaptureWriter::Keeper keeper(bytes, bytes.get());
        watched.push_back(keeper);
        for (int i = 0; i < 50; ++i) {
            const qint64 n = qint64(expected.size());
            QByteArray kept = QByteArray::fromRawData(bytes->data() + i * 1000, 1000);
            qToLittleEndian<qint64>(n, bytes->data() + i * 1000);
            const bool copy = n % 4 == 3;
            const QByteArray& payload = copy ? numbered(n, copied) : kept;
            const CaptureEntry e =
                captureEntry(n % 7 == 0 ? EntryKind::SendLine : EntryKind::Receive,
                             LinkTransport::Tcp, ipv4(1, 5000), ipv4(1, 7), peer, payload, n);
            offsets.push_back(w->append(e, copy ? CaptureWriter::Keeper() : keeper));
            expected.push_back(QByteArray(payload.constData(), payload.size()));
        }
    }
    w->close();
    QCOMPARE(w->stopMessage(), QString());
    for (const auto& keeper : watched)
        QVERIFY(keeper.expired()); // none is held once written
    const QByteArray file = readFile(path);
    CaptureReader r(path);
    QCOMPARE(consecutiveEntries(r), qint64(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(r.entry(qint64(i)).bytes, QByteArrayView(expected[i]));
        QCOMPARE(file.mid(offsets[i], expected[i].size()), expected[i]); // where append said
    }
}

void TestCaptureWriter::fileIsPrivateAndNeverWrittenOver()
{
    const mode_t old = umask(0);
    const auto restore = qScopeGuard([&] { umask(old); });
    const QString path = dir.filePath("private.orvcap");
    {
        CaptureWriter w(path, "Client", 0);
        QVERIFY(!w.stopped());
    }
    struct stat st
    {
    };
    QCOMPARE(stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    const QByteArray before = readFile(path);
    CaptureWriter again(path, "Client", 0);
    QVERIFY(again.stopped());
    QCOMPARE(again.stopMessage(),
             QStringLiteral("Capture not started: %1 (%2).").arg(strerror(EEXIST), path));
    QCOMPARE(again.append(captureEntry(EntryKind::Receive, LinkTransport::Tcp, {}, {}, {}, {}, 0)),
             -1);
    QCOMPARE(readFile(path), before);
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--flood") == 0)
        return flood(argv[2], std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    TestCaptureWriter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capturewriter.moc"
