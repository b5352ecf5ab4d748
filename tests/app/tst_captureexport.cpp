// A page's capture exported as the user exports it (the pane menu's
// "Export as pcapng...") after real links on 127.0.0.1, read back by
// tshark: each link's handshake at its connect, its close or reset at its
// time, every event a comment, the page naming the interface; capturing
// turned off and on again marks the gap in the capture, the capture window
// shows it and the export says the panes held more.
#include "app/CaptureSettingsDialog.h"
#include "app/CaptureWindow.h"
#include "capture/CaptureReader.h"
#include "log/LinkEvents.h"
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"
#include "tshark_fixture.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <sys/socket.h>

namespace {

enum class End { UserDisconnects, PeerCloses, PeerResets };

std::vector<LinkEvent> eventsIn(const QString& path)
{
    CaptureReader reader(path);
    while (reader.walk(1 << 20)) {
    }
    return reader.events();
}

// The capture's events once its writer has put the last one, of `kind`, in
// the file.
std::vector<LinkEvent> eventsEndingWith(const QString& path, LinkEventKind kind)
{
    std::vector<LinkEvent> events;
    // Unchecked: the caller compares the events that came.
    (void)QTest::qWaitFor([&] {
        events = eventsIn(path);
        return !events.empty() && events.back().kind == kind;
    });
    return events;
}

// Through the pane menu, as the user does; the file appears when whole.
QString exportShownPage(WindowFixture& f, const QString& name)
{
    const QString out = f.folder() + QLatin1Char('/') + name;
    f.dialogs().exportNamesToGive << out;
    control<QAction>(f.form(), "ExportPcapngStr")->trigger();
    // Unchecked: the caller reads the file, which fails when it never came.
    (void)QTest::qWaitFor([&] { return QFile::exists(out); });
    return out;
}

QByteArray epoch(qint64 micros)
{
    return QByteArray::number(micros / 1000000) + '.' +
           QByteArray::number(micros % 1000000).rightJustified(6, '0') + "000";
}

// A line per packet: direction, time, TCP flags, comments (joined by "|"),
// interface name.
QByteArrayList packets(const QString& path)
{
    QByteArrayList lines =
        Tshark(path, {"-T", "fields", "-E", "aggregator=|", "-e", "frame.packet_flags_direction",
                      "-e", "frame.time_epoch", "-e", "tcp.flags", "-e", "frame.comment", "-e",
                      "frame.interface_name"})
            .split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

void resetOnClose(qintptr descriptor)
{
    linger value{};
    value.l_onoff = 1;
    value.l_linger = 0;
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

// The capture settings dialog answered: capturing on or off, in the folder
// given (else the one it shows).
void chooseCapturing(TForm1& w, bool on, const QString& folder = {})
{
    control<QAction>(w, "CaptureSettingsStr")->trigger();
    CaptureSettingsDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.findChild<CaptureSettingsDialog*>()) && dialog->isVisible());
    dialog->findChild<QCheckBox*>(QStringLiteral("CaptureEnabled"))->setChecked(on);
    if (!folder.isEmpty())
        dialog->findChild<QLineEdit*>(QStringLiteral("CaptureFolder"))->setText(folder);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!w.findChild<CaptureSettingsDialog*>() ||
                !w.findChild<CaptureSettingsDialog*>()->isVisible());
}

qint64 receivedBytes(const TrafficLog& log)
{
    qint64 total = 0;
    for (qint64 e = log.firstEntry(); e < log.endEntry(); ++e)
        if (log.kind(e) == EntryKind::Receive) total += log.bytes(e).size();
    return total;
}

} // namespace

class TestCaptureExport : public QObject
{
    Q_OBJECT

private slots:
    void linkLivesInTheExportAsItDid_data();
    void linkLivesInTheExportAsItDid();
    void serverClientLivesInTheExport();
    void gapIsMarkedAndTold();
    void anotherFolderWhileOffStartsAnew();
};

void TestCaptureExport::linkLivesInTheExportAsItDid_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<LinkEventKind>("closed");
    QTest::addColumn<QByteArray>("closing"); // the first closing packet: direction, flags
    QTest::newRow("the user disconnects")
        << End::UserDisconnects << LinkEventKind::ClosedByUser << QByteArray("0x00000002 0x0011");
    QTest::newRow("the peer closes")
        << End::PeerCloses << LinkEventKind::ClosedByPeer << QByteArray("0x00000001 0x0011");
    QTest::newRow("the peer resets")
        << End::PeerResets << LinkEventKind::Reset << QByteArray("0x00000001 0x0014");
}

// The client page connects, the peer answers a while later, the link ends.
void TestCaptureExport::linkLivesInTheExportAsItDid()
{
    QFETCH(End, end);
    QFETCH(LinkEventKind, closed);
    QFETCH(QByteArray, closing);
    WindowFixture f;
    TForm1& w = f.form();
    TrafficPage& page = w.PartsForTests().clientPage;
    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    link->write("hello");
    QTRY_COMPARE(receivedBytes(page.log()), qint64(5));
    switch (end) {
    case End::UserDisconnects:
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        break;
    case End::PeerCloses:
        link->disconnectFromHost();
        break;
    case End::PeerResets:
        resetOnClose(link->socketDescriptor());
        link->abort();
        break;
    }
    QTRY_COMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));

    // "connecting" (no packet of its own), "connected", the end.
    std::vector<LinkEvent> events = eventsEndingWith(page.capture().path(), closed);
    QCOMPARE(events.size(), size_t(3));
    const LinkEvent connecting = events[0];
    QCOMPARE(connecting.kind, LinkEventKind::Connecting);
    events.erase(events.begin());
    QCOMPARE(events[0].kind, LinkEventKind::Connected);
    const QByteArrayList lines = packets(exportShownPage(f, QStringLiteral("client.pcapng")));
    QVERIFY(lines.size() >= 5);
    for (const QByteArray& line : lines)
        QVERIFY2(line.endsWith("\tClient"), line.constData());

    // The SYN at the connect, carrying it and the attempt before it.
    const QList<QByteArray> syn = lines.first().split('\t');
    QCOMPARE(syn.value(0), QByteArray("0x00000002"));
    QCOMPARE(syn.value(1), epoch(events[0].timeMicros));
    QCOMPARE(syn.value(2), QByteArray("0x0002"));
    QCOMPARE(QString::fromUtf8(syn.value(3)),
             linkEventLine(connecting) + QLatin1Char('|') + linkEventLine(events[0]));
    // The data in between, then the link's end at its time, carrying it.
    qsizetype data = -1, last = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.value(2) == "0x0018") data = i;
        if (fields.value(2) == "0x0011" || fields.value(2) == "0x0014") {
            last = i;
            break;
        }
    }
    QVERIFY(data > 0 && last > data);
    const QList<QByteArray> ending = lines[last].split('\t');
    QCOMPARE(ending.value(0) + ' ' + ending.value(2), closing);
    QCOMPARE(ending.value(1), epoch(events[1].timeMicros));
    QCOMPARE(QString::fromUtf8(ending.value(3)), linkEventLine(events[1]));
    QVERIFY(epoch(events[0].timeMicros) < lines[data].split('\t').value(1));
}

// A client of the server page: it opened the link, so its SYN comes in.
void TestCaptureExport::serverClientLivesInTheExport()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    TrafficPage& page = w.PartsForTests().serverPage;
    const quint16 port = freeTcpPort();
    listenServer(w, 0, port);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(5000));
    QTRY_COMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 1);
    client.write("hi");
    QTRY_COMPARE(receivedBytes(page.log()), qint64(2));
    client.disconnectFromHost();
    QTRY_COMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 0);

    const std::vector<LinkEvent> events =
        eventsEndingWith(page.capture().path(), LinkEventKind::ClientLeft);
    QCOMPARE(events.size(), size_t(3)); // listening, joined, left
    const QByteArrayList lines = packets(exportShownPage(f, QStringLiteral("server.pcapng")));
    // The listening comment rides on the SYN with the joined one.
    QCOMPARE(lines.value(0), "0x00000001\t" + epoch(events[1].timeMicros) + "\t0x0002\t" +
                                 linkEventLine(events[0]).toUtf8() + '|' +
                                 linkEventLine(events[1]).toUtf8() + "\tServer");
    QCOMPARE(lines.value(3).split('\t').value(2), QByteArray("0x0018"));
    QCOMPARE(lines.value(4), "0x00000001\t" + epoch(events[2].timeMicros) + "\t0x0011\t" +
                                 linkEventLine(events[2]).toUtf8() + "\tServer");
    QCOMPARE(lines.size(), 7);
}

// Capturing off while the peer talks, then on again: one capture, the gap
// marked in it where the panes went on.
void TestCaptureExport::gapIsMarkedAndTold()
{
    WindowFixture f;
    TForm1& w = f.form();
    TrafficPage& page = w.PartsForTests().clientPage;
    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    const QString path = page.capture().path();
    link->write("before");
    QTRY_COMPARE(receivedBytes(page.log()), qint64(6));
    chooseCapturing(w, false);
    QVERIFY(!page.capture().isOn());
    link->write("between");
    QTRY_COMPARE(receivedBytes(page.log()), qint64(13));
    chooseCapturing(w, true);
    QVERIFY(page.capture().isOn());
    QCOMPARE(page.capture().path(), path);
    link->write("after");
    QTRY_COMPARE(receivedBytes(page.log()), qint64(18));

    // The live pane marks where the gap begins and ends.
    TBPMemo* livePane = page.stringPane();
    QTRY_VERIFY(!livePane->FramePending());
    QVERIFY2(markTipAt(livePane, 1).endsWith(QLatin1String(" capture paused")),
             qPrintable(markTipAt(livePane, 1)));
    QVERIFY2(markTipAt(livePane, 2).endsWith(QLatin1String(" capture resumed")),
             qPrintable(markTipAt(livePane, 2)));

    // The capture: "before", the marks, "after"; the capture window shows them.
    // The connect's two events ("connecting", "connected"), then the gap's.
    std::vector<LinkEvent> events = eventsEndingWith(path, LinkEventKind::CaptureResumed);
    QCOMPARE(events.size(), size_t(4));
    QCOMPARE(events[0].kind, LinkEventKind::Connecting);
    events.erase(events.begin());
    QCOMPARE(events[1].kind, LinkEventKind::CapturePaused);
    QCOMPARE(events[1].entry, 1);
    QCOMPARE(events[2].entry, 1);
    w.OpenCaptures({path});
    CaptureWindow* window = w.findChild<CaptureWindow*>();
    QVERIFY(window);
    QTRY_VERIFY(window->loaded());
    TBPMemo* pane = window->panes().stringPane();
    QTRY_VERIFY(!pane->FramePending());
    const QString tip = markTipAt(pane, 1);
    QCOMPARE(tip, linkEventLine(events[1]) + QLatin1Char('\n') + linkEventLine(events[2]));

    // The export says the panes held more; its packets carry the marks.
    const QString out = exportShownPage(f, QStringLiteral("gap.pcapng"));
    QTRY_COMPARE(f.dialogs().notices.size(), 1);
    QVERIFY2(f.dialogs().notices[0].startsWith(
                 QStringLiteral("The panes held more than this capture: capturing was off from ")),
             qPrintable(f.dialogs().notices[0]));
    QVERIFY(f.dialogs().errors.isEmpty());
    const QByteArray all = packets(out).join('\n');
    QVERIFY2(
        all.contains(linkEventLine(events[1]).toUtf8() + '|' + linkEventLine(events[2]).toUtf8()),
        all.constData());
}

// The folder changed while capturing was off: on again starts a capture
// there; the paused one stays where it was, ending with its pause.
void TestCaptureExport::anotherFolderWhileOffStartsAnew()
{
    WindowFixture f;
    TForm1& w = f.form();
    TrafficPage& page = w.PartsForTests().clientPage;
    const QString first = page.capture().path();
    QVERIFY(!first.isEmpty());
    chooseCapturing(w, false);
    const QString elsewhere = f.folder() + QStringLiteral("/elsewhere");
    chooseCapturing(w, false, elsewhere);
    chooseCapturing(w, true);
    QVERIFY(page.capture().isOn());
    QCOMPARE(QFileInfo(page.capture().path()).absolutePath(), elsewhere);
    QCOMPARE(eventsEndingWith(first, LinkEventKind::CapturePaused).size(), size_t(1));
}

QTEST_MAIN(TestCaptureExport)
#include "tst_captureexport.moc"
