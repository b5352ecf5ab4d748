// The link's events on the real window, after real traffic over 127.0.0.1:
// each marked in the gutter on the line where the entry after it starts, in
// its kind's colour, with a tip that says what and when and the same words
// for assistive tools in the gutter's marks; several at one line share one
// mark; Clear empties them; a capture keeps them for its window.
#include "BPMemo.h"
#include "CaptureWindow.h"
#include "EntryTimes.h"
#include "EventMarks.h"
#include "SocketError.h"
#include "TrafficLog.h"
#include "tls_fixture.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QThreadPool>
#include <QTest>
#include <QUdpSocket>

namespace {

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
        const QPoint drawn = pane->mapToGlobal(QPoint(
            pane->MarkColumn().center().x(),
            pane->MarkColumn().top() + int(lines.value(i)) * pane->FontHeight() + 1));
        names << (mark->rect().contains(drawn) ? QString() : QStringLiteral("misplaced: ")) +
                     mark->text(QAccessible::Name);
    }
    return names;
}

// A TCP link of the client page: connected, "ab" CR LF "cd" received (lines
// 0 and 1), then closed by the user or by the peer (the last line, 2).
struct ClientSession
{
    QTcpServer server;
    QTcpSocket* link = nullptr;
    QString ends; // "127.0.0.1:client -> 127.0.0.1:server"

    bool run(TForm1& w, bool userCloses)
    {
        link = ConnectClientPage(w, server);
        if (!link) return false;
        ends = QStringLiteral("127.0.0.1:%1 -> 127.0.0.1:%2")
                   .arg(link->peerPort())
                   .arg(server.serverPort());
        const TrafficLog& log = w.ClientPage().log;
        link->write("ab\r\ncd");
        if (!QTest::qWaitFor([&] { return log.endEntry() == 1; })) return false;
        if (userCloses)
            QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        else
            link->disconnectFromHost();
        return QTest::qWaitFor([&] { return log.events().end() == 2; });
    }
};

} // namespace

class TestLinkEvents : public QObject
{
    Q_OBJECT
private slots:
    void tcpEventsMarkTheirLines_data();
    void tcpEventsMarkTheirLines();
    void eventsAtOneLineShareAMark();
    void captureWindowShowsTheCapturesEvents();
    void refusedConnectIsMarkedFailed();
    void tlsHandshakeIsMarkedWithItsCipher();
};

void TestLinkEvents::tcpEventsMarkTheirLines_data()
{
    QTest::addColumn<bool>("userCloses");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<LinkEventKind>("closed");
    QTest::addColumn<QString>("name");
    QTest::newRow("closed by the user, string pane")
        << true << false << LinkEventKind::ClosedByUser << "closed by the user";
    QTest::newRow("closed by the peer, hex pane")
        << false << true << LinkEventKind::ClosedByPeer << "closed by the peer";
}

void TestLinkEvents::tcpEventsMarkTheirLines()
{
    QFETCH(bool, userCloses);
    QFETCH(bool, hex);
    QFETCH(LinkEventKind, closed);
    QFETCH(QString, name);
    WindowFixture f;
    TForm1& w = f.form();
    ClientSession session;
    QVERIFY(session.run(w, userCloses));
    TBPMemo* pane = control<TBPMemo>(w, hex ? "MemoCliHex" : "MemoCliString");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(pane->LineCount(), 3); // the events add no line of text
    QVERIFY(pane->MarkColumn().width() > 0);

    const TrafficLog& log = w.ClientPage().log;
    const qint64 connectedAt = log.events().at(0).timeMicros;
    const qint64 closedAt = log.events().at(1).timeMicros;
    const QString connected =
        timeOfDayText(connectedAt) + QStringLiteral(" connected ") + session.ends;
    const QString closing = timeOfDayText(closedAt) + QLatin1Char(' ') + name + QLatin1Char(' ') +
                            session.ends;

    // The connect before the first entry marks its first line; the close
    // after it the last line, where the next entry would start.
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::Connected));
    QCOMPARE(markColorAt(pane, 1), pane->GutterColor());
    QCOMPARE(markColorAt(pane, 2), eventMarkColor(closed));
    QCOMPARE(markTipAt(pane, 0), connected);
    QCOMPARE(markTipAt(pane, 1), QString());
    QCOMPARE(markTipAt(pane, 2), closing);

    QCOMPARE(markNames(pane, {0, 2}), QStringList({connected, closing}));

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
    const TrafficLog& log = w.ServerPage().log;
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
    QCOMPARE(markTipAt(pane, 2), timeOfDayText(log.events().at(2).timeMicros) +
                                     QStringLiteral(" stopped listening UDP on 127.0.0.1:%1")
                                         .arg(port));
}

// The page's capture keeps its events; the capture window marks the same
// lines with the same tips.
void TestLinkEvents::captureWindowShowsTheCapturesEvents()
{
    WindowFixture f;
    TForm1& w = f.form();
    ClientSession session;
    QVERIFY(session.run(w, true));
    TrafficPage& page = w.ClientPage();
    QVERIFY(page.capture.isOn());
    QTRY_VERIFY(!page.stringPane->FramePending());
    QStringList tips;
    for (qint64 line = 0; line < 3; ++line)
        tips << markTipAt(page.stringPane, line);

    const QString path = page.capture.path();
    control<QAction>(w, "ClearStr")->trigger(); // the capture ends whole
    QThreadPool::globalInstance()->waitForDone();
    f.dialogs().openNamesToGive << path;
    control<QAction>(w, "OpenCaptureStr")->trigger();
    auto* window = w.findChild<CaptureWindow*>();
    QVERIFY(window);
    QTRY_VERIFY(window->loaded());
    for (TBPMemo* pane : {window->panes().stringPane, window->panes().hexPane}) {
        QTRY_VERIFY(!pane->FramePending());
        QCOMPARE(pane->LineCount(), 3);
        for (qint64 line = 0; line < 3; ++line)
            QCOMPARE(markTipAt(pane, line), tips[line]);
        QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::Connected));
        QCOMPARE(markColorAt(pane, 2), eventMarkColor(LinkEventKind::ClosedByUser));
    }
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
    const TrafficLog& log = w.ClientPage().log;
    QCOMPARE(log.events().end(), 1);
    TBPMemo* pane = control<TBPMemo>(w, "MemoCliString");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::Failed));
    QCOMPARE(markTipAt(pane, 0), timeOfDayText(log.events().at(0).timeMicros) +
                                     QStringLiteral(" failed 127.0.0.1:%1: %2 (10061)")
                                         .arg(port)
                                         .arg(WinSockErrorDescription(10061)));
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
    const TrafficLog& log = w.ClientPage().log;
    QTRY_COMPARE_WITH_TIMEOUT(log.events().end(), 2, 10000);
    QCOMPARE(log.events().at(0).kind, LinkEventKind::Connected);
    const LinkEvent& done = log.events().at(1);
    QCOMPARE(done.kind, LinkEventKind::TlsDone);
    QVERIFY2(done.text.startsWith(QLatin1String("TLS 1.")) && done.text.contains(QLatin1String(", ")),
             qPrintable(done.text));
    TBPMemo* pane = control<TBPMemo>(w, "MemoCliHex");
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(markColorAt(pane, 0), eventMarkColor(LinkEventKind::TlsDone));
    QCOMPARE(markTipAt(pane, 0), lineOf(log, 0) + QLatin1Char('\n') + lineOf(log, 1));
}

QTEST_MAIN(TestLinkEvents)
#include "tst_linkevents.moc"
