// Each page's capture, read back with the capture reader: every entry with
// its exact bytes, both ends and its direction; a new file at each Clear;
// turning capture off; a full disk; a capture that lags holding the TCP
// reads back; a window killed mid-flood; a capture cut or replaced by
// another program.
#include "app/CaptureSettingsDialog.h"
#include "capture/CaptureEntry.h"
#include "capture/CaptureFolder.h"
#include "capture/CaptureReader.h"
#include "log/TrafficLog.h"
#include "window_fixture.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSpinBox>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUdpSocket>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

struct ReadEntry
{
    EntryKind kind;
    LinkTransport transport;
    LinkAddress local;
    LinkAddress remote;
    bool localOpened;
    QByteArray peerText;
    QByteArray bytes;
};

std::vector<ReadEntry> readCapture(const QString& path)
{
    CaptureReader reader(path);
    if (!reader.isOpen()) qFatal("cannot open the capture: %s", qPrintable(reader.error()));
    while (reader.walk(1 << 20)) {
    }
    std::vector<ReadEntry> entries;
    for (qint64 i = 0; i < reader.entryCount(); ++i) {
        const CaptureEntry e = reader.entry(i);
        entries.push_back({e.kind, e.transport, e.local, e.remote, e.localOpened,
                           e.peerText.toByteArray(), e.bytes.toByteArray()});
    }
    return entries;
}

LinkAddress loopback(quint16 port)
{
    LinkAddress a;
    a.family = 4;
    a.bytes[0] = 127;
    a.bytes[3] = 1;
    a.port = port;
    return a;
}

QByteArray received(const std::vector<ReadEntry>& entries)
{
    QByteArray all;
    for (const ReadEntry& e : entries)
        if (e.kind == EntryKind::Receive) all += e.bytes;
    return all;
}

qint64 receivedBytes(const TrafficLog& log)
{
    qint64 total = 0;
    for (qint64 e = log.firstEntry(); e < log.endEntry(); ++e)
        if (log.kind(e) == EntryKind::Receive) total += log.bytes(e).size();
    return total;
}

// Byte i of a flood: a run that does not repeat within a read.
QByteArray pattern(qint64 from, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((from + i) % 251);
    return bytes;
}

// Clear on the shown page, as the pane menu's Clear: a new capture starts.
// Returns the one that ended, once it is whole on disk.
QString clearAndFinish(TForm1& w, TrafficPage& page)
{
    const QString ended = page.capture().path();
    control<QAction>(w, "ClearStr")->trigger();
    QThreadPool::globalInstance()->waitForDone();
    return ended;
}

// The kind of the last event in the capture at path, 0 for none yet.
int lastEventKind(const QString& path)
{
    CaptureReader reader(path);
    while (reader.walk(1 << 20)) {
    }
    return reader.events().empty() ? 0 : int(reader.events().back().kind);
}

QStringList capturesIn(const QString& folder)
{
    return CaptureFolder::captures(folder);
}

void send(TForm1& w, const char* box, const QString& text)
{
    control<SendBox>(w, box)->setText(text);
    QTest::keyClick(control<SendBox>(w, box), Qt::Key_Return);
}

// The capture settings dialog, opened from the pane menu and answered.
void chooseInDialog(TForm1& w, const std::function<void(CaptureSettingsDialog*)>& answer)
{
    control<QAction>(w, "CaptureSettingsStr")->trigger();
    CaptureSettingsDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.findChild<CaptureSettingsDialog*>()) && dialog->isVisible());
    answer(dialog);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

const char* ChildFlag = "--window-for-kill-test";

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT
private slots:
    void clientTcpFloodAndSendsAreCapturedWhole();
    void eachLinkToTheSamePeerIsCapturedWithItsOwnEnds();
    void serverUdpPeersAreCapturedWhole();
    void serverTcpLinksAreCapturedAsThePeersOpenedThem();
    void turnedOffWritesNothingAndStaysOff();
    void fullDiskShowsOneNoticeAndThePanesGoOn();
    void laggingCaptureHoldsTheTcpReadsBack();
    void datagramsTheCaptureCannotTakeAreCountedOnTheTab();
    void killedMidFloodKeepsWhatCameBefore();
    void captureCutUnderneathShowsAsMissing_data();
    void captureCutUnderneathShowsAsMissing();
    void captureReplacedUnderneathIsNeverRead();
};

void TestCapture::clientTcpFloodAndSendsAreCapturedWhole()
{
    WindowFixture f;
    TForm1& w = f.form();
    TrafficPage& page = w.PartsForTests().clientPage;
    QVERIFY(page.capture().isOn());
    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    const quint16 clientPort = link->peerPort();
    const quint16 serverPort = server.serverPort();

    const QByteArray flood = pattern(0, 300000);
    link->write(flood);
    QTRY_COMPARE(receivedBytes(page.log()), qint64(flood.size()));
    send(w, "EditCliSend", QStringLiteral("hello"));
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    send(w, "EditCliSend", QStringLiteral("again"));
    QCOMPARE(ReadExactly(link, 10), QByteArray("helloagain"));
    const qint64 logged = page.log().endEntry();
    // Once written, the log's bytes are the file's: its own memory is let go,
    // and the entries read as before.
    QTRY_COMPARE(page.log().chunkCount(), qint64(0));
    QByteArray inLog;
    for (qint64 e = page.log().firstEntry(); e < page.log().endEntry(); ++e)
        if (page.log().kind(e) == EntryKind::Receive) inLog += page.log().bytes(e).toByteArray();
    QCOMPARE(inLog, flood);

    const QString first = clearAndFinish(w, page);
    QVERIFY(page.capture().isOn());
    QVERIFY(page.capture().path() != first);
    const std::vector<ReadEntry> entries = readCapture(first);
    QCOMPARE(qint64(entries.size()), logged);
    QCOMPARE(received(entries), flood);
    for (const ReadEntry& e : entries) {
        QCOMPARE(e.transport, LinkTransport::Tcp);
        QCOMPARE(e.local, loopback(clientPort));
        QCOMPARE(e.remote, loopback(serverPort));
        QVERIFY(e.localOpened);
    }
    const ReadEntry& plain = entries[entries.size() - 2];
    const ReadEntry& echoed = entries.back();
    QCOMPARE(plain.kind, EntryKind::SendLine);
    QCOMPARE(plain.bytes, QByteArray("hello"));
    QCOMPARE(echoed.kind, EntryKind::SendEcho);
    QCOMPARE(echoed.bytes, QByteArray("again"));
    QCOMPARE(entries.front().peerText, "127.0.0.1:" + QByteArray::number(serverPort));

    // The panes are empty; the record goes on in the new file.
    QVERIFY(WindowFixture::text(page.stringPane()).isEmpty());
    link->write("after clear");
    QTRY_COMPARE(receivedBytes(page.log()), qint64(11));
    const QString second = clearAndFinish(w, page);
    QCOMPARE(received(readCapture(second)), QByteArray("after clear"));
    QCOMPARE(received(readCapture(first)), flood); // the first is left as it was
}

// The page names both links' peer alike; the capture keeps each link's
// own local port for its reads and sends.
void TestCapture::eachLinkToTheSamePeerIsCapturedWithItsOwnEnds()
{
    WindowFixture f;
    TForm1& w = f.form();
    TrafficPage& page = w.PartsForTests().clientPage;
    QTcpServer server;
    std::vector<quint16> clientPorts;
    for (const QByteArray& text : {QByteArray("first link"), QByteArray("second")}) {
        QTcpSocket* link = ConnectClientPage(w, server);
        QVERIFY(link);
        clientPorts.push_back(link->peerPort());
        const qint64 before = receivedBytes(page.log());
        link->write(text);
        QTRY_COMPARE(receivedBytes(page.log()), before + text.size());
        send(w, "EditCliSend", QStringLiteral("ok"));
        QCOMPARE(ReadExactly(link, 2), QByteArray("ok"));
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        QTRY_COMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
    }
    QVERIFY(clientPorts[0] != clientPorts[1]);

    const std::vector<ReadEntry> entries = readCapture(clearAndFinish(w, page));
    QCOMPARE(entries.size(), size_t(4));
    QCOMPARE(entries[0].bytes, QByteArray("first link"));
    QCOMPARE(entries[2].bytes, QByteArray("second"));
    for (size_t i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].local, loopback(clientPorts[i / 2]));
        QCOMPARE(entries[i].remote, loopback(server.serverPort()));
    }
}

void TestCapture::serverUdpPeersAreCapturedWhole()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    TrafficPage& page = w.PartsForTests().serverPage;
    const quint16 port = freeUdpPort();
    listenUdp(w, port);
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));

    QUdpSocket a, b;
    QVERIFY(a.bind(QHostAddress::LocalHost, 0));
    QVERIFY(b.bind(QHostAddress::LocalHost, 0));
    const QByteArray big = pattern(7, 60000);
    a.writeDatagram("a1", QHostAddress::LocalHost, port);
    QTRY_COMPARE(page.log().endEntry(), qint64(1));
    b.writeDatagram(big, QHostAddress::LocalHost, port);
    a.writeDatagram(QByteArray(), QHostAddress::LocalHost, port);
    QTRY_COMPARE(page.log().endEntry(), qint64(3));
    send(w, "EditSrvSend", QStringLiteral("to-a")); // the first peer heard is selected
    QVERIFY(a.waitForReadyRead(5000));

    const std::vector<ReadEntry> entries = readCapture(clearAndFinish(w, page));
    QCOMPARE(entries.size(), size_t(4));
    const struct
    {
        EntryKind kind;
        quint16 peer;
        QByteArray bytes;
    } expected[] = {{EntryKind::Receive, a.localPort(), "a1"},
                    {EntryKind::Receive, b.localPort(), big},
                    {EntryKind::Receive, a.localPort(), QByteArray()},
                    {EntryKind::SendLine, a.localPort(), "to-a"}};
    for (size_t i = 0; i < entries.size(); ++i) {
        const ReadEntry& e = entries[i];
        QCOMPARE(e.kind, expected[i].kind);
        QCOMPARE(e.transport, LinkTransport::Udp);
        QCOMPARE(e.local, loopback(port));
        QCOMPARE(e.remote, loopback(expected[i].peer));
        QCOMPARE(e.bytes, expected[i].bytes);
    }
    QCOMPARE(page.capture().datagramsNotCaptured(), qint64(0));
}

void TestCapture::serverTcpLinksAreCapturedAsThePeersOpenedThem()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    TrafficPage& page = w.PartsForTests().serverPage;
    const quint16 port = freeTcpPort();
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(0);
    auto* address = control<QComboBox>(w, "CBoxSrvAdr");
    address->setCurrentIndex(address->findText(QStringLiteral("127.0.0.1")));
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);

    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(5000));
    peer.write("from the peer");
    QTRY_COMPARE(receivedBytes(page.log()), qint64(13));
    send(w, "EditSrvSend", QStringLiteral("answer"));
    QCOMPARE(ReadExactly(&peer, 6), QByteArray("answer"));

    const std::vector<ReadEntry> entries = readCapture(clearAndFinish(w, page));
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].kind, EntryKind::Receive);
    QCOMPARE(entries[1].kind, EntryKind::SendLine);
    QCOMPARE(entries[1].bytes, QByteArray("answer"));
    for (const ReadEntry& e : entries) {
        QCOMPARE(e.transport, LinkTransport::Tcp);
        QCOMPARE(e.local, loopback(port));
        QCOMPARE(e.remote, loopback(peer.localPort()));
        QVERIFY(!e.localOpened);
    }
}

void TestCapture::turnedOffWritesNothingAndStaysOff()
{
    QTemporaryDir folder;
    const QString captures = folder.path() + QStringLiteral("/data/Orvanel/captures");
    {
        WindowFixture f(folder.path());
        TForm1& w = f.form();
        QTRY_COMPARE(capturesIn(captures).size(), qsizetype(2)); // one per page
        chooseInDialog(w, [](CaptureSettingsDialog* dialog) {
            QCOMPARE(dialog->findChild<QCheckBox*>(QStringLiteral("CaptureEnabled"))->isChecked(),
                     true);
            dialog->findChild<QCheckBox*>(QStringLiteral("CaptureEnabled"))->setChecked(false);
            dialog->findChild<QSpinBox*>(QStringLiteral("CaptureBudget"))->setValue(3);
        });
        QTRY_VERIFY(!w.PartsForTests().clientPage.capture().isOn());
        QVERIFY(!w.PartsForTests().serverPage.capture().isOn());
        // Each capture marks the pause; nothing is written after it.
        const QStringList before = capturesIn(captures);
        for (const QString& path : before)
            QTRY_COMPARE(lastEventKind(path), int(LinkEventKind::CapturePaused));
        std::vector<qint64> sizes;
        for (const QString& path : before)
            sizes.push_back(QFileInfo(path).size());

        QTcpServer server;
        QTcpSocket* link = ConnectClientPage(w, server);
        QVERIFY(link);
        link->write("not kept");
        QTRY_COMPARE(receivedBytes(w.PartsForTests().clientPage.log()), qint64(8));
        control<QAction>(w, "ClearStr")->trigger();
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(capturesIn(captures), before);
        for (size_t i = 0; i < sizes.size(); ++i)
            QCOMPARE(QFileInfo(before[qsizetype(i)]).size(), sizes[i]);
        w.close();
    }
    WindowFixture again(folder.path());
    QCOMPARE(again.form().Captures().enabled, false);
    QCOMPARE(again.form().Captures().budgetGiB, qint64(3));
    QVERIFY(!again.form().PartsForTests().clientPage.capture().isOn());
    QCOMPARE(capturesIn(captures).size(), qsizetype(2));

    // Turned on again: new captures at once.
    chooseInDialog(again.form(), [](CaptureSettingsDialog* dialog) {
        dialog->findChild<QCheckBox*>(QStringLiteral("CaptureEnabled"))->setChecked(true);
    });
    QTRY_VERIFY(again.form().PartsForTests().clientPage.capture().isOn());
    QVERIFY(again.form().PartsForTests().serverPage.capture().isOn());
    QTRY_COMPARE(capturesIn(captures).size(), qsizetype(4));
}

// A real full file system: a small tmpfs mounted for the test and filled up.
void TestCapture::fullDiskShowsOneNoticeAndThePanesGoOn()
{
    if (geteuid() != 0) QSKIP("mounting a small file system to fill up needs root");
    QTemporaryDir mounted;
    const QByteArray mountPoint = QFile::encodeName(mounted.path());
    if (mount("orvanel-test", mountPoint.constData(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(strerror(errno))));
    const auto unmount = qScopeGuard([&] {
        QThreadPool::globalInstance()->waitForDone();
        umount2(mountPoint.constData(), MNT_DETACH);
    });

    WindowFixture f;
    TForm1& w = f.form();
    CaptureSettings chosen = w.Captures();
    chosen.folder = mounted.path();
    w.ApplyCaptureSettings(chosen);
    QVERIFY(w.PartsForTests().clientPage.capture().isOn());
    QVERIFY(w.PartsForTests().clientPage.capture().path().startsWith(mounted.path()));

    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    const QByteArray flood = pattern(0, 1 << 20);
    link->write(flood);
    QTRY_COMPARE(receivedBytes(w.PartsForTests().clientPage.log()), qint64(flood.size()));
    QTRY_COMPARE(f.dialogs().notices.size(), qsizetype(1));
    QVERIFY2(f.dialogs().notices.first().contains(QStringLiteral("disk is full")),
             qPrintable(f.dialogs().notices.first()));
    QVERIFY(!w.PartsForTests().clientPage.capture().isOn());

    // More traffic: shown, and no second notice.
    link->write(flood);
    QTRY_COMPARE(receivedBytes(w.PartsForTests().clientPage.log()), qint64(2 * flood.size()));
    QVERIFY(eventLoopCaughtUp());
    QCOMPARE(f.dialogs().notices.size(), qsizetype(1));
    QVERIFY(f.dialogs().errors.isEmpty());
}

// The writer made to lag after a little: the page stops reading while it
// does, so the queue stays near the limit, and the flood still arrives whole
// in the panes and in the capture.
void TestCapture::laggingCaptureHoldsTheTcpReadsBack()
{
    WindowFixture f;
    TForm1& w = f.form();
    TrafficPage& page = w.PartsForTests().clientPage;
    CaptureWriter::Limits limits;
    limits.bufferSize = 4 << 20;
    limits.lagLimit = 128 << 10;
    limits.flushInterval = std::chrono::milliseconds(50);
    page.capture().setLimits(limits);
    clearAndFinish(w, page);

    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    qint64 mostQueued = 0;
    bool lagged = false;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        mostQueued = qMax(mostQueued, page.capture().queuedBytes());
        lagged = lagged || page.capture().lagging();
    });
    sample.start(1);
    const QByteArray flood = pattern(0, 4 << 20);
    link->write(flood);
    QTRY_COMPARE_WITH_TIMEOUT(receivedBytes(page.log()), qint64(flood.size()), 30000);
    sample.stop();
    QVERIFY(lagged);
    // The limit, one turn's reads and the records' framing; without the
    // hold the queue grows to the buffer's size.
    QVERIFY2(mostQueued < limits.lagLimit + (512 << 10), qPrintable(QString::number(mostQueued)));
    QCOMPARE(received(readCapture(clearAndFinish(w, page))), flood);
}

// A queue that takes nothing more once it holds anything: every datagram
// after the first is shown but not kept, and the tab says how many.
void TestCapture::datagramsTheCaptureCannotTakeAreCountedOnTheTab()
{
    WindowFixture f;
    TForm1& w = f.form();
    auto* tabs = control<QTabWidget>(w, "PageControl");
    tabs->setCurrentIndex(1);
    TrafficPage& page = w.PartsForTests().serverPage;
    CaptureWriter::Limits limits;
    limits.hardLimit = 0;
    limits.flushInterval = std::chrono::hours(1);
    page.capture().setLimits(limits);
    clearAndFinish(w, page);
    const quint16 port = freeUdpPort();
    listenUdp(w, port);

    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    for (int i = 0; i < 5; ++i)
        peer.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, port);
    QTRY_COMPARE(page.log().endEntry(), qint64(5));
    QCOMPARE(page.capture().datagramsNotCaptured(), qint64(4));
    QTRY_COMPARE(tabs->tabText(1), QStringLiteral("Server (4 datagrams not captured)"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Client"));
    QCOMPARE(WindowFixture::text(page.hexPane()).count("recv from"), 5);

    // The count stays over a new capture; what was kept is whole.
    const std::vector<ReadEntry> kept = readCapture(clearAndFinish(w, page));
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(kept.front().bytes, QByteArray("0"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Server (4 datagrams not captured)"));
}

// The window runs in a child process (this test program started again with
// ChildFlag), connected to a server here that floods it at a steady pace;
// the child is killed with SIGKILL, and its capture must hold everything
// sent more than 1.5 s before.
void TestCapture::killedMidFloodKeepsWhatCameBefore()
{
    QTemporaryDir home;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QDir(home.path()).mkpath(QStringLiteral("work"));
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(ChildFlag), QString::number(server.serverPort()),
                 home.path() + QStringLiteral("/work")});
    QVERIFY(child.waitForStarted());
    QVERIFY(server.waitForNewConnection(20000));
    QTcpSocket* link = server.nextPendingConnection();
    QVERIFY(link);

    // Every 5 ms: under 1 MB/s, so that the writer's buffer is not full by the
    // kill and only its flush at intervals can have put the bytes on disk.
    constexpr qint64 Step = 4 << 10;
    qint64 written = 0;
    std::vector<std::pair<qint64, qint64>> sentAt; // (ms, bytes gone to the kernel)
    QElapsedTimer clock;
    clock.start();
    QEventLoop flood;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        sentAt.emplace_back(clock.elapsed(), written - link->bytesToWrite());
        if (clock.elapsed() >= 3000) {
            flood.quit();
            return;
        }
        if (link->bytesToWrite() < 4 * Step) {
            link->write(pattern(written, Step));
            written += Step;
        }
    });
    tick.start(5);
    flood.exec();
    const qint64 killedAt = clock.elapsed();
    child.kill();
    QVERIFY(child.waitForFinished(10000));

    qint64 mustHave = 0;
    for (const auto& [ms, bytes] : sentAt)
        if (ms <= killedAt - 1500) mustHave = bytes;
    QVERIFY(mustHave > 256 << 10);

    const QString captures = home.path() + QStringLiteral("/work/data/Orvanel/captures");
    QString client;
    for (const QString& path : CaptureFolder::captures(captures))
        if (QFileInfo(path).fileName().startsWith(QLatin1String("Client"))) client = path;
    QVERIFY2(!client.isEmpty(), qPrintable(captures));
    const QByteArray kept = received(readCapture(client));
    QVERIFY2(kept.size() >= mustHave,
             qPrintable(QStringLiteral("%1 of %2").arg(kept.size()).arg(mustHave)));
    QCOMPARE(kept, pattern(0, kept.size()));
}

void TestCapture::captureCutUnderneathShowsAsMissing_data()
{
    QTest::addColumn<bool>("writtenAgain");
    // Read past the file's new end: a fault the program survives.
    QTest::newRow("cut to nothing") << false;
    // The writer goes on at its place: the file grows with a hole where
    // the bytes were, read as zeros without a fault.
    QTest::newRow("cut, then written to again") << true;
}

// The page's capture truncated while the panes show what was moved into
// it: the program goes on, says so once, the hex pane shows the lost bytes
// as "??" (never as zeros) in the lines they had, traffic after it shows,
// and Clear starts a new capture.
void TestCapture::captureCutUnderneathShowsAsMissing()
{
    QFETCH(bool, writtenAgain);
    WindowFixture f;
    TForm1& w = f.form();
    TrafficPage& page = w.PartsForTests().clientPage;
    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    const QByteArray first = "one\r\ntwo\r\nthree";
    link->write(first);
    QTRY_COMPARE(receivedBytes(page.log()), qint64(first.size()));
    // Moved into the capture: the log's own memory is given back.
    QTRY_COMPARE(page.log().chunkCount(), qint64(0));
    const QString cutPath = page.capture().path();
    const QByteArray hexBefore = WindowFixture::text(page.hexPane());
    QVERIFY2(hexBefore.contains("-> 6f 6e 65 0d 0a \r\n74 77 6f 0d 0a \r\n"),
             hexBefore.constData());

    QCOMPARE(::truncate(QFile::encodeName(cutPath).constData(), 0), 0);
    if (writtenAgain) {
        link->write("later");
        QTRY_VERIFY(QFileInfo(cutPath).size() > 0);
    }
    // A click in the pane and a paint, as the user's.
    QTest::mouseClick(page.hexPane()->viewport(), Qt::LeftButton);
    page.hexPane()->grab();
    page.stringPane()->grab();
    QTRY_COMPARE(f.dialogs().notices.size(), qsizetype(1));
    QVERIFY2(f.dialogs().notices[0].contains(cutPath) &&
                 f.dialogs().notices[0].contains(QStringLiteral("cut by another program")),
             qPrintable(f.dialogs().notices[0]));
    QVERIFY(!page.capture().isOn());
    const QByteArray hexAfter = WindowFixture::text(page.hexPane());
    // Each lost byte an item "??"; the entry keeps its three lines (its
    // CR LF pairs now last, where they were is lost too).
    const QByteArray lost = "-> " + QByteArray("?? ").repeated(13) + "\r\n?? ?? \r\n\r\n";
    QVERIFY2(hexAfter.contains(lost), hexAfter.constData());
    QVERIFY2(!hexAfter.contains("00 "), hexAfter.constData());

    // Traffic after it shows, with no second notice; Clear starts anew.
    link->write("after");
    QTRY_VERIFY(WindowFixture::text(page.stringPane()).contains("after"));
    QCOMPARE(f.dialogs().notices.size(), qsizetype(1));
    clearAndFinish(w, page);
    QVERIFY(page.capture().isOn());
    QVERIFY(page.capture().path() != cutPath);
    QVERIFY(f.dialogs().errors.isEmpty());
}

// Another file renamed over the live capture before its first entries are
// moved there: the panes go on showing the page's own bytes, never the
// other file's, and nothing is said.
void TestCapture::captureReplacedUnderneathIsNeverRead()
{
    WindowFixture f;
    TForm1& w = f.form();
    TrafficPage& page = w.PartsForTests().clientPage;
    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    const QString live = page.capture().path();
    const QString other = f.folder() + QStringLiteral("/other");
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1 << 20, 'Z'));
    file.close();
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(live).constData()) ==
            0);

    const QByteArray sent = pattern(0, 4096);
    link->write(sent);
    QTRY_COMPARE(receivedBytes(page.log()), qint64(sent.size()));
    QTRY_COMPARE(page.log().chunkCount(), qint64(0)); // moved to the capture's map
    QByteArray shown;
    for (qint64 e = page.log().firstEntry(); e < page.log().endEntry(); ++e)
        shown += page.log().bytes(e);
    QVERIFY(shown == sent);
    QVERIFY(!WindowFixture::text(page.hexPane()).contains("5a 5a"));
    QVERIFY(f.dialogs().notices.isEmpty());
}

namespace {

// The child: the real window, its settings and captures under folder,
// connected to 127.0.0.1:port as a user connects it, until it is killed.
int runWindowChild(const QString& port, const QString& folder)
{
    WindowFixture f(folder);
    TForm1& w = f.form();
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditCliPort")->setText(port);
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc == 4 && std::strcmp(argv[1], ChildFlag) == 0)
        return runWindowChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture.moc"
