// The link's events on the real window, after real traffic over 127.0.0.1:
// each marked in the gutter on the line where the entry after it starts, in
// its kind's colour, with a tip that says what and when and the same words
// for assistive tools in the gutter's marks; several at one line share one
// mark; Clear empties them; a capture keeps them for its window.
#include "app/CaptureWindow.h"
#include "log/EntryTimes.h"
#include "log/TrafficLog.h"
#include "net/SocketError.h"
#include "panes/BPMemo.h"
#include "panes/EventMarks.h"
#include "tls_fixture.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QDialog>
#include <QProcess>
#include <QTest>
#include <QThreadPool>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Closing the socket then resets the link instead of ending it in order.
void resetOnClose(qintptr descriptor)
{
    linger value{};
    value.l_onoff = 1;
    value.l_linger = 0;
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

QString lineOf(const TrafficLog& log, qint64 event)
{
    return linkEventLine(log.events().at(event));
}

// What assistive tools find in the gutter: each mark's name, and whether
// each lies where it is drawn.
QStringList markNames(TBPMemo* pane, const QList<qint64>& lines)
{
    QAccessibleInterface* gutter = QAccessible::queryAccessibleInterface(
        pane->findChild<QWidget*>(QStringLiteral("GutterBox")));
    QStringList names;
    for (int i = 0; i < gutter->childCount(); ++i) {
        QAccessibleInterface* mark = gutter->child(i);
        const QPoint drawn = pane->mapToGlobal(
            QPoint(pane->MarkColumn().center().x(),
                   pane->MarkColumn().top() + int(lines.value(i)) * pane->FontHeight() + 1));
        names << (mark->rect().contains(drawn) ? QString() : QStringLiteral("misplaced: ")) +
                     mark->text(QAccessible::Name);
    }
    return names;
}

// How the peer of a TCP link ends it.
enum class End { UserCloses, PeerCloses, PeerResets };

// A TCP link of the client page: connecting, connected, "ab" CR LF "cd"
// received (lines 0 and 1), then closed by you, closed by the peer or
// reset by it (the last line, 2).
struct ClientSession
{
    QTcpServer server;
    QTcpSocket* link = nullptr;
    QString ends; // "127.0.0.1:client -> 127.0.0.1:server"

    bool run(TForm1& w, End end)
    {
        link = ConnectClientPage(w, server);
        if (!link) return false;
        ends = QStringLiteral("127.0.0.1:%1 -> 127.0.0.1:%2")
                   .arg(link->peerPort())
                   .arg(server.serverPort());
        const TrafficLog& log = w.PartsForTests().clientPage.log();
        link->write("ab\r\ncd");
        if (!QTest::qWaitFor([&] { return log.endEntry() == 1; })) return false;
        switch (end) {
        case End::UserCloses:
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
        return QTest::qWaitFor([&] { return log.events().end() == 3; });
    }
};

// A peer of the server page, over TCP or TLS, that ends its link as told on
// its standard input: "close" (a FIN) or "reset" (an RST). Over TLS it ends
// the TCP link alone, with no close_notify.
const char* const EndingPeer = R"(
import socket, ssl, struct, sys
link = socket.create_connection(('127.0.0.1', int(sys.argv[1])))
if sys.argv[2] == 'tls':
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    link = context.wrap_socket(link)
print(link.getsockname()[1], flush=True)
how = sys.stdin.readline().strip()
if how == 'reset':
    link.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
else:  # a FIN, and what the server still sends (TLS tickets) read, so none resets
    link.shutdown(socket.SHUT_WR)
    try:
        while link.recv(65536):
            pass
    except OSError:
        pass
link.close()
print('done', flush=True)
)";

} // namespace

class TestLinkEvents : public QObject
{
    Q_OBJECT
private slots:
    void tcpEventsMarkTheirLines_data();
    void tcpEventsMarkTheirLines();
    void eventsAtOneLineShareAMark();
    void serverMarksAClientsEnd_data();
    void serverMarksAClientsEnd();
    void captureWindowShowsTheCapturesEvents();
    void refusedConnectIsMarkedFailed();
    void tlsHandshakeIsMarkedWithItsCipher();
    void attemptsUnderWayAreMarked_data();
    void attemptsUnderWayAreMarked();
    void aCertificatePutToTheUserIsAQuestion_data();
    void aCertificatePutToTheUserIsAQuestion();
};

void TestLinkEvents::tcpEventsMarkTheirLines_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<LinkEventKind>("closed");
    QTest::addColumn<QString>("name");
    QTest::newRow("closed by you, string pane")
        << End::UserCloses << false << LinkEventKind::ClosedByUser << "closed by you";
    QTest::newRow("closed by the peer, hex pane")
        << End::PeerCloses << true << LinkEventKind::ClosedByPeer << "closed by the peer";
    QTest::newRow("reset by the peer, string pane")
        << End::PeerResets << false << LinkEventKind::Reset << "reset";
}

void TestLinkEvents::tcpEventsMarkTheirLines()
{
    QFETCH(End, end);
    QFETCH(bool, hex);
    QFETCH(LinkEventKind, closed);
    QFETCH(QString, name);
    WindowFixture f;
    TForm1& w = f.form();
    ClientSession session;
    QVERIFY(session.run(w, end));
    TBPMemo* pane = control<TBPMemo>(w, hex ? "MemoCliHex" : "MemoCliString");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(pane->LineCount(), 3); // the events add no line of text
    QVERIFY(pane->MarkColumn().width() > 0);

    const TrafficLog& log = w.PartsForTests().clientPage.log();
    const qint64 connectingAt = log.events().at(0).timeMicros;
    const qint64 connectedAt = log.events().at(1).timeMicros;
    const qint64 closedAt = log.events().at(2).timeMicros;
    const QString connected =
        timeOfDayText(connectingAt) +
        QStringLiteral(" connecting 127.0.0.1:%1\n").arg(session.server.serverPort()) +
        timeOfDayText(connectedAt) + QStringLiteral(" connected ") + session.ends;
    const QString closing =
        timeOfDayText(closedAt) + QLatin1Char(' ') + name + QLatin1Char(' ') + session.ends;

    // The connect before the first entry marks its first line; the close
    // after it the last line, where the next entry would start.
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::Connected));
    QCOMPARE(markColorAt(pane, 1), pane->GutterColor());
    QCOMPARE(markColorAt(pane, 2), eventMarkColor(closed));
    QCOMPARE(markTipAt(pane, 0), connected);
    QCOMPARE(markTipAt(pane, 1), QString());
    QCOMPARE(markTipAt(pane, 2), closing);

    QCOMPARE(markNames(pane, {0, 2}),
             QStringList(
                 {QString(connected).replace(QLatin1Char('\n'), QStringLiteral("; ")), closing}));

    // Clear empties the marks with the text.
    control<QAction>(w, hex ? "ClearHex" : "ClearStr")->trigger();
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(pane->LineCount(), 1);
    QCOMPARE(markColorAt(pane, 0), pane->GutterColor());
    QCOMPARE(markTipAt(pane, 0), QString());
}

// A UDP server: listening and the first datagram's peer both come before
// the first entry, so one mark (the latest's colour) tells both; the same
// peer again is no event; closing marks the last line.
void TestLinkEvents::eventsAtOneLineShareAMark()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    const quint16 port = freeUdpPort();
    listenUdp(w, port);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    const TrafficLog& log = w.PartsForTests().serverPage.log();
    for (const QByteArray& datagram : {QByteArray("x"), QByteArray("y")}) {
        const qint64 before = log.endEntry();
        peer.writeDatagram(datagram, QHostAddress::LocalHost, port);
        QTRY_COMPARE(log.endEntry(), before + 1);
    }
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    QCOMPARE(log.events().end(), 3);

    TBPMemo* pane = control<TBPMemo>(w, "MemoSrvString");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(pane->LineCount(), 3);
    QCOMPARE(lineOf(log, 0), timeOfDayText(log.events().at(0).timeMicros) +
                                 QStringLiteral(" listening UDP on 127.0.0.1:%1").arg(port));
    QCOMPARE(lineOf(log, 1), timeOfDayText(log.events().at(1).timeMicros) +
                                 QStringLiteral(" client joined 127.0.0.1:%1 -> 127.0.0.1:%2")
                                     .arg(port)
                                     .arg(peer.localPort()));
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::ClientJoined));
    QCOMPARE(markTipAt(pane, 0), lineOf(log, 0) + QLatin1Char('\n') + lineOf(log, 1));
    QCOMPARE(markNames(pane, {0, 2}),
             QStringList({lineOf(log, 0) + QStringLiteral("; ") + lineOf(log, 1), lineOf(log, 2)}));
    QCOMPARE(markColorAt(pane, 1), pane->GutterColor());
    QCOMPARE(markColorAt(pane, 2), eventMarkColor(LinkEventKind::ListenClosed));
    QCOMPARE(markTipAt(pane, 2),
             timeOfDayText(log.events().at(2).timeMicros) +
                 QStringLiteral(" stopped listening UDP on 127.0.0.1:%1").arg(port));
}

// The server page tells a client that left in order from one that reset
// its link, over TCP (read on its descriptor) and over TLS (on Qt's socket),
// and both from one the user closed (from the list's menu, or with the
// listener), which is marked once, when the user closes it.
void TestLinkEvents::serverMarksAClientsEnd_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("how"); // the peer's way, or the user's
    QTest::addColumn<LinkEventKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("TCP client closes")
        << 0 << "close" << LinkEventKind::ClientLeft << "client left";
    QTest::newRow("TCP client resets") << 0 << "reset" << LinkEventKind::Reset << "reset";
    QTest::newRow("TLS client closes")
        << 2 << "close" << LinkEventKind::ClientLeft << "client left";
    QTest::newRow("TLS client resets") << 2 << "reset" << LinkEventKind::Reset << "reset";
    QTest::newRow("TCP, Close Connection")
        << 0 << "CloseConnection" << LinkEventKind::ClosedByUser << "closed by you";
    QTest::newRow("TLS, Close All Connections")
        << 2 << "CloseAllConnections" << LinkEventKind::ClosedByUser << "closed by you";
    QTest::newRow("TCP, listener closed")
        << 0 << "ButtonSrvList" << LinkEventKind::ClosedByUser << "closed by you";
}

void TestLinkEvents::serverMarksAClientsEnd()
{
    QFETCH(int, protocol);
    QFETCH(QString, how);
    QFETCH(LinkEventKind, kind);
    QFETCH(QString, name);
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    const quint16 port = freeTcpPort();
    listenServer(w, protocol, port);
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));

    QProcess peer;
    peer.start(QStringLiteral("python3"),
               {QStringLiteral("-c"), QLatin1String(EndingPeer), QString::number(port),
                protocol == 2 ? QStringLiteral("tls") : QStringLiteral("tcp")});
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(peer.canReadLine(), 10000);
    const QString peerPort = QString::fromLatin1(peer.readLine().trimmed());
    const TrafficLog& log = w.PartsForTests().serverPage.log();
    const qint64 before = log.events().end();
    const bool userCloses = how.startsWith(QLatin1String("Close")) || how == "ButtonSrvList";
    if (how == QLatin1String("ButtonSrvList"))
        QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    else if (userCloses)
        pickFromConnectionMenu(w, qPrintable(how));
    else
        peer.write(how.toLatin1() + '\n');
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 0, 10000);
    QVERIFY(eventLoopCaughtUp()); // a departure marked twice is marked by now
    if (userCloses) peer.write("close\n");
    // One mark for the client's end (after the listener's own, when it closed).
    QCOMPARE(log.events().end(), before + (how == QLatin1String("ButtonSrvList") ? 2 : 1));
    const LinkEvent& last = log.events().at(log.events().end() - 1);
    QCOMPARE(last.kind, kind);
    const QString line = timeOfDayText(last.timeMicros) + QLatin1Char(' ') + name +
                         QStringLiteral(" 127.0.0.1:%1 -> 127.0.0.1:%2").arg(port).arg(peerPort);
    QCOMPARE(lineOf(log, log.events().end() - 1), line);
    TBPMemo* pane = control<TBPMemo>(w, "MemoSrvString");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(kind));
    QVERIFY2(markTipAt(pane, 0).endsWith(line), qPrintable(markTipAt(pane, 0)));
    peer.waitForFinished(5000);
}

// The page's capture keeps its events (a reset among them); the capture
// window marks the same lines with the same tips, also shown as a stream.
void TestLinkEvents::captureWindowShowsTheCapturesEvents()
{
    WindowFixture f;
    TForm1& w = f.form();
    ClientSession session;
    QVERIFY(session.run(w, End::PeerResets));
    TrafficPage& page = w.PartsForTests().clientPage;
    QVERIFY(page.capture().isOn());
    QTRY_VERIFY(!page.stringPane()->FramePending());
    QStringList tips;
    for (qint64 line = 0; line < 3; ++line)
        tips << markTipAt(page.stringPane(), line);

    const QString path = page.capture().path();
    control<QAction>(w, "ClearStr")->trigger(); // the capture ends whole
    QThreadPool::globalInstance()->waitForDone();
    f.dialogs().openNamesToGive << path;
    control<QAction>(w, "OpenCaptureStr")->trigger();
    auto* window = w.findChild<CaptureWindow*>();
    QVERIFY(window);
    const auto sameTips = [&] {
        QTRY_VERIFY(window->loaded());
        for (TBPMemo* pane : {window->panes().stringPane(), window->panes().hexPane()}) {
            QTRY_VERIFY(!pane->FramePending());
            QCOMPARE(pane->LineCount(), 3);
            for (qint64 line = 0; line < 3; ++line)
                QCOMPARE(markTipAt(pane, line), tips[line]);
        }
    };
    sameTips();
    if (QTest::currentTestFailed()) return;
    for (TBPMemo* pane : {window->panes().stringPane(), window->panes().hexPane()}) {
        QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::Connected));
        QCOMPARE(markColorAt(pane, 2), eventMarkColor(LinkEventKind::Reset));
    }

    // Shown as a stream, the same marks at the same lines.
    control<QAction>(w, "CapShowAsStream")->trigger();
    sameTips();
}

// The box says what it always said; the mark keeps where and why.
void TestLinkEvents::refusedConnectIsMarkedFailed()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QTRY_COMPARE(f.dialogs().messages, QStringList{QStringLiteral("No server available")});
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    QCOMPARE(log.events().end(), 2);
    TBPMemo* pane = control<TBPMemo>(w, "MemoCliString");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::Failed));
    QCOMPARE(markTipAt(pane, 0), lineOf(log, 0) + QLatin1Char('\n') +
                                     timeOfDayText(log.events().at(1).timeMicros) +
                                     QStringLiteral(" failed 127.0.0.1:%1: %2 (10061)")
                                         .arg(port)
                                         .arg(winSockErrorDescription(10061)));
}

void TestLinkEvents::tlsHandshakeIsMarkedWithItsCipher()
{
    TlsCertificates certificates;
    QVERIFY(certificates.ok());
    certificates.trustTestCa();
    OpenSslServer server(certificates, QStringLiteral("trusted"));
    QVERIFY(server.started());
    WindowFixture f;
    TForm1& w = f.form();
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(2);
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("localhost"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(server.port()));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    QTRY_COMPARE_WITH_TIMEOUT(log.events().end(), 4, 10000);
    QCOMPARE(log.events().at(0).kind, LinkEventKind::Connecting);
    QCOMPARE(log.events().at(1).kind, LinkEventKind::TlsStarted);
    QCOMPARE(log.events().at(2).kind, LinkEventKind::Connected);
    const LinkEvent& done = log.events().at(3);
    QCOMPARE(done.kind, LinkEventKind::TlsDone);
    QVERIFY2(done.text.startsWith(QLatin1String("TLS 1.")) &&
                 done.text.contains(QLatin1String(", ")),
             qPrintable(done.text));
    TBPMemo* pane = control<TBPMemo>(w, "MemoCliHex");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::TlsDone));
    QCOMPARE(markTipAt(pane, 0),
             QStringList({lineOf(log, 0), lineOf(log, 1), lineOf(log, 2), lineOf(log, 3)})
                 .join(QLatin1Char('\n')));
}

// A connect that the peer leaves unanswered (its listen queue full) and a
// TLS handshake it never answers are marked while they are under way; a
// second Connect marks the first attempt given up.
void TestLinkEvents::attemptsUnderWayAreMarked_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QList<LinkEventKind>>("underWay");
    QTest::newRow("TCP connect") << false << QList<LinkEventKind>{LinkEventKind::Connecting};
    QTest::newRow("TLS handshake")
        << true << QList<LinkEventKind>{LinkEventKind::Connecting, LinkEventKind::TlsStarted};
}

void TestLinkEvents::attemptsUnderWayAreMarked()
{
    QFETCH(bool, tls);
    QFETCH(QList<LinkEventKind>, underWay);
    // Linux drops a SYN while the listener's queue (of one, here) is full.
    const int full = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(full, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(::listen(full, 0) == 0);
    QVERIFY(::getsockname(full, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    const std::unique_ptr<RawClient> filler =
        tls ? nullptr : std::make_unique<RawClient>(ntohs(address.sin_port));
    QTcpServer silent; // accepts, and says nothing
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    const quint16 port = tls ? silent.serverPort() : ntohs(address.sin_port);

    WindowFixture f;
    TForm1& w = f.form();
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(tls ? 2 : 0);
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(port));
    auto* button = control<QPushButton>(w, "ButtonConn");
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    const auto kinds = [&log] {
        QList<LinkEventKind> found;
        for (qint64 i = log.events().first(); i < log.events().end(); ++i)
            found << log.events().at(i).kind;
        return found;
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(kinds(), underWay, 5000);
    QVERIFY(eventLoopCaughtUp());
    QCOMPARE(button->text(), QStringLiteral("Connect")); // still under way
    TBPMemo* pane = control<TBPMemo>(w, "MemoCliString");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(underWay.last()));
    QCOMPARE(markTipAt(pane, 0).section(QLatin1Char('\n'), 0, 0),
             timeOfDayText(log.events().at(0).timeMicros) +
                 QStringLiteral(" connecting 127.0.0.1:%1").arg(port));

    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(kinds(), underWay + QList{LinkEventKind::GivenUp} + underWay, 5000);
    const qint64 givenUp = underWay.size();
    QCOMPARE(lineOf(log, givenUp), timeOfDayText(log.events().at(givenUp).timeMicros) +
                                       QStringLiteral(" given up 127.0.0.1:%1").arg(port));
    QTRY_VERIFY(!pane->FramePending());
    QVERIFY2(markTipAt(pane, 0).contains(lineOf(log, givenUp)), qPrintable(markTipAt(pane, 0)));
    QCOMPARE(f.dialogs().errors + f.dialogs().messages, QStringList());
    ::close(full);
}

// The certificate the user is asked about is a question while the dialog
// is open, never a failure; the answer is marked, and the link Trust Once
// or Trust Always opened follows it.
void TestLinkEvents::aCertificatePutToTheUserIsAQuestion_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QList<LinkEventKind>>("after");
    QTest::addColumn<QString>("answered");
    const QList<LinkEventKind> connects{LinkEventKind::Connecting, LinkEventKind::TlsStarted,
                                        LinkEventKind::Connected, LinkEventKind::TlsDone};
    QTest::newRow("Trust Once") << QByteArray("ButtonTlsTrustOnce")
                                << QList{LinkEventKind::TrustedOnce} + connects << "trusted once";
    QTest::newRow("Trust Always") << QByteArray("ButtonTlsTrustAlways")
                                  << QList{LinkEventKind::TrustedAlways} + connects
                                  << "trusted always";
    QTest::newRow("Cancel") << QByteArray("ButtonTlsCancel") << QList{LinkEventKind::Failed}
                            << "failed";
}

void TestLinkEvents::aCertificatePutToTheUserIsAQuestion()
{
    QFETCH(QByteArray, button);
    QFETCH(QList<LinkEventKind>, after);
    QFETCH(QString, answered);
    TlsCertificates certificates;
    QVERIFY(certificates.ok());
    OpenSslServer server(certificates, QStringLiteral("self"));
    QVERIFY(server.started());
    WindowFixture f;
    TForm1& w = f.form();
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(2);
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("localhost"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(server.port()));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = w.findChild<QDialog*>(QStringLiteral("TlsTrustDialog"))) &&
                                 dialog->isVisible(),
                             10000);
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    const QList<LinkEventKind> asked{LinkEventKind::Connecting, LinkEventKind::TlsStarted,
                                     LinkEventKind::TrustAsked};
    QCOMPARE(log.events().end(), qint64(asked.size()));
    for (qint64 i = 0; i < asked.size(); ++i)
        QCOMPARE(log.events().at(i).kind, asked[i]);
    QCOMPARE(lineOf(log, 2), timeOfDayText(log.events().at(2).timeMicros) +
                                 QStringLiteral(" asked to trust localhost:%1: %2 (%3)")
                                     .arg(server.port())
                                     .arg(winSockErrorDescription(TlsUntrusted))
                                     .arg(TlsUntrusted));
    TBPMemo* pane = control<TBPMemo>(w, "MemoCliString");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::TrustAsked));
    QVERIFY(eventMarkColor(LinkEventKind::TrustAsked) != eventMarkColor(LinkEventKind::Failed));

    QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(log.events().end(), qint64(asked.size() + after.size()), 10000);
    QStringList tip;
    for (qint64 i = 0; i < log.events().end(); ++i) {
        if (i >= asked.size()) QCOMPARE(log.events().at(i).kind, after[i - asked.size()]);
        tip << lineOf(log, i);
    }
    const QString answer = lineOf(log, asked.size());
    QVERIFY2(answer.contains(QLatin1Char(' ') + answered + QStringLiteral(" localhost:")),
             qPrintable(answer));
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(markTipAt(pane, 0), tip.join(QLatin1Char('\n')));
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(after.last()));
}

QTEST_MAIN(TestLinkEvents)
#include "tst_linkevents.moc"
