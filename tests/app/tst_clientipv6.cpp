// The client page with a peer on ::1: TCP and UDP links, the entries that
// name the peer as "[::1]:port", locate across panes over that prefix, and
// IPv4 (also written as an IPv4-mapped IPv6 address) as before.
#include "BPMemo.h"
#include "RadioGroup.h"
#include "SendBox.h"
#include "WSocket.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

namespace {

// Fills the boxes before the click, since the click is what starts the link. In this class
// protocol 0 is TCP and 1 is UDP. The function returns without waiting for a TCP link to come up,
// so callers wait on the server or on the button's text.
void connectTo(TForm1& w, const QString& address, quint16 port, int protocol)
{
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(protocol);
    control<QLineEdit>(w, "EditCliAdr")->setText(address);
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
}

// Return in the send box is what sends. The link must already be open, and the CR and LF boxes
// decide what follows the text, so tests that count bytes clear both first.
void send(TForm1& w, const QString& text)
{
    control<SendBox>(w, "EditCliSend")->setText(text);
    QTest::keyClick(control<SendBox>(w, "EditCliSend"), Qt::Key_Return);
}

// Builds the start of an entry, for example "recv from [::1]:5000-> ". Brackets are not added
// here: the caller passes the peer exactly as the pane should show it.
QByteArray prefix(const char* head, const QByteArray& peer, quint16 port)
{
    return head + peer + ':' + QByteArray::number(port) + "-> ";
}

} // namespace

class TestClientIPv6 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tcpLinkToAPeer_data();
    void tcpLinkToAPeer();
    void udpDatagramsBothWays();
    void refusedConnectShowsNoServerAvailable();
    void locateAcrossPanesReadsTheBracketedPrefix();
};

void TestClientIPv6::initTestCase()
{
    QUdpSocket probe;
    // A skip in initTestCase skips the whole class, the IPv4-mapped row included. Port 0 lets the
    // system pick a free one, so only a missing ::1 should make the bind fail.
    if (!probe.bind(QHostAddress::LocalHostIPv6, 0))
        QSKIP("This machine has no IPv6 loopback (::1).");
}

void TestClientIPv6::tcpLinkToAPeer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QHostAddress>("listenOn");
    QTest::addColumn<QByteArray>("peerShown");
    // When true, the client binds a local port picked beforehand instead of leaving the choice to
    // the system.
    QTest::addColumn<bool>("fromPort");
    QTest::newRow("::1") << "::1" << QHostAddress(QHostAddress::LocalHostIPv6)
                         << QByteArray("[::1]") << false;
    QTest::newRow("::1 from a chosen port")
        << "::1" << QHostAddress(QHostAddress::LocalHostIPv6) << QByteArray("[::1]") << true;
    QTest::newRow("IPv4-mapped reads as IPv4")
        << "::ffff:127.0.0.1" << QHostAddress(QHostAddress::LocalHost) << QByteArray("127.0.0.1")
        << false;
}

void TestClientIPv6::tcpLinkToAPeer()
{
    QFETCH(QString, typed);
    QFETCH(QHostAddress, listenOn);
    QFETCH(QByteArray, peerShown);
    QFETCH(bool, fromPort);
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QVERIFY(server.listen(listenOn, 0));
    const quint16 local = fromPort ? freeTcpPort() : 0;
    control<QLineEdit>(w, "EditCliFromPort")->setText(QString::number(local));
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(false);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(false);
    connectTo(w, typed, server.serverPort(), 0);
    // This wait covers only the server's side. The window learns of the link through the event
    // loop, which the QTRY_COMPARE below runs until the button changes.
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket* peer = server.nextPendingConnection();
    QTRY_COMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));
    // The server's view of the peer port is the client's local port, which shows that the chosen
    // one was really used.
    if (fromPort) QCOMPARE(peer->peerPort(), local);

    send(w, QStringLiteral("hi"));
    // Taking in "hi" before answering fixes the order of the entries: send first, then receive.
    QCOMPARE(ReadExactly(peer, 2), QByteArray("hi"));
    peer->write("hello\r\n");
    // The send prefix is the boxes as typed; the receive prefix the peer.
    const QByteArray sent = prefix("send to ", typed.toLatin1(), server.serverPort());
    const QByteArray received = prefix("recv from ", peerShown, server.serverPort());
    // Each entry ends with a line break of its own, so "hello\r\n" is followed by a second "\r\n".
    QTRY_COMPARE(control<TBPMemo>(w, "MemoCliString")->Text(),
                 sent + "hi\r\n" + received + "hello\r\n\r\n");
    // The hex pane writes two lowercase digits and a space per byte. Data ending in 0d 0a gets two
    // breaks here, whereas "pong" in the UDP test gets one.
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(),
             sent + "68 69 \r\n" + received + "68 65 6c 6c 6f 0d 0a \r\n\r\n");
}

void TestClientIPv6::udpDatagramsBothWays()
{
    WindowFixture f;
    TForm1& w = f.form();
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHostIPv6, 0));
    const quint16 local = freeUdpPort();
    control<QLineEdit>(w, "EditCliFromPort")->setText(QString::number(local));
    connectTo(w, QStringLiteral("::1"), peer.localPort(), 1);
    // Checked at once, without QTRY: a UDP link has no handshake to wait for.
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));
    QCOMPARE(control<TWSocket>(w, "WSocketCli")->LocalPort(), local);

    // With the echo off, "ping" leaves no "send to" entry, so the panes compared below hold just
    // the received one, after a leading line break.
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(false);
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(false);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(false);
    send(w, QStringLiteral("ping"));
    QVERIFY(peer.waitForReadyRead(5000));
    const QNetworkDatagram got = peer.receiveDatagram();
    QCOMPARE(got.data(), QByteArray("ping"));
    QCOMPARE(got.senderAddress(), QHostAddress(QHostAddress::LocalHostIPv6));
    QCOMPARE(got.senderPort(), int(local));

    // The reply goes to the chosen local port, the same one that the datagram above was seen to
    // come from.
    peer.writeDatagram("pong", QHostAddress::LocalHostIPv6, local);
    const QByteArray received = prefix("recv from ", "[::1]", peer.localPort());
    QTRY_COMPARE(control<TBPMemo>(w, "MemoCliString")->Text(), "\r\n" + received + "pong\r\n");
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(), "\r\n" + received + "70 6f 6e 67 \r\n");
}

void TestClientIPv6::refusedConnectShowsNoServerAvailable()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer probe; // a port free on ::1, then let go
    QVERIFY(probe.listen(QHostAddress::LocalHostIPv6, 0));
    const quint16 port = probe.serverPort();
    // Once closed, nothing listens on the port, so the connect is refused rather than left
    // waiting.
    probe.close();
    connectTo(w, QStringLiteral("::1"), port, 0);
    // Compares the whole list, so a second message would fail too. The refusal must arrive as a
    // message, with the error list still empty.
    QTRY_COMPARE(f.dialogs().messages, QStringList{QStringLiteral("No server available")});
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
    QVERIFY(f.dialogs().errors.isEmpty());
}

void TestClientIPv6::locateAcrossPanesReadsTheBracketedPrefix()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHostIPv6, 0));
    connectTo(w, QStringLiteral("::1"), server.serverPort(), 0);
    QVERIFY(server.waitForNewConnection(5000));
    server.nextPendingConnection()->write("hello");
    // The trailing break shows that the entry is complete, so positions taken from the text below
    // stay valid.
    QTRY_VERIFY(control<TBPMemo>(w, "MemoCliString")->Text().endsWith("hello\r\n"));

    const qint64 hello = control<TBPMemo>(w, "MemoCliString")->Text().indexOf("hello");
    // Selects "ell", positions 1 to 3 of "hello". The positions count from the start of the pane,
    // so the prefix has to be measured correctly for the bytes to match in the other pane. Three
    // bytes give "65 6c 6c", without the space after the last.
    control<TBPMemo>(w, "MemoCliString")->SetSelStart(hello + 1);
    control<TBPMemo>(w, "MemoCliString")->SetSelLength(3);
    control<QAction>(w, "FindinHexMemo")->trigger();
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->SelText(), QByteArray("65 6c 6c"));

    // In "68 65 6c 6c 6f" the text "6c 6f" first matches at the second 6c. Five characters cover
    // two whole bytes, which lead back to "lo".
    control<TBPMemo>(w, "MemoCliHex")
        ->SetSelStart(control<TBPMemo>(w, "MemoCliHex")->Text().indexOf("6c 6f"));
    control<TBPMemo>(w, "MemoCliHex")->SetSelLength(5);
    control<QAction>(w, "FindinStringMemo")->trigger();
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelText(), QByteArray("lo"));
}

QTEST_MAIN(TestClientIPv6)
#include "tst_clientipv6.moc"
