// The client page against real peers on 127.0.0.1: connecting, sending,
// logging, and hold and follow on its panes; a peer on ::1 (or written as an
// IPv4-mapped address) in the rows that have one.
#include "net/WSocket.h"
#include "panes/BPMemo.h"
#include "support/PageReceives.h"
#include "traffic/HexText.h"
#include "widgets/RadioGroup.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

namespace {

// The client page connected over TCP to a server the test owns.
struct TcpPeer
{
    QTcpServer server;
    QTcpSocket* link = nullptr;

    explicit TcpPeer(TForm1& w)
    {
        server.listen(QHostAddress::LocalHost, 0);
        control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(w, "EditCliPort")->setText(QString::number(server.serverPort()));
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        if (server.waitForNewConnection(5000)) link = server.nextPendingConnection();
        QTRY_COMPARE_WITH_TIMEOUT(control<QPushButton>(w, "ButtonConn")->text(),
                                  QStringLiteral("Disconnect"), 5000);
    }

    QByteArray readExactly(int count) { return ReadExactly(link, count); }
};

struct UdpPeer
{
    QUdpSocket socket;

    explicit UdpPeer(TForm1& w)
    {
        socket.bind(QHostAddress::LocalHost, 0);
        control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(1);
        control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(w, "EditCliPort")->setText(QString::number(socket.localPort()));
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    }

    QList<QByteArray> datagrams(int count)
    {
        QList<QByteArray> got;
        // What came is the answer, short or not: the caller compares it.
        (void)QTest::qWaitFor(
            [&] {
                while (socket.hasPendingDatagrams())
                    got << socket.receiveDatagram().data();
                return got.size() >= count;
            },
            5000);
        return got;
    }
};

void typeAndSend(TForm1& w, const QString& text, Qt::KeyboardModifiers modifiers = {})
{
    control<SendBox>(w, "EditCliSend")->setText(text);
    QTest::keyClick(control<SendBox>(w, "EditCliSend"), Qt::Key_Return, modifiers);
}

QByteArray recvPrefix(quint16 port)
{
    return "recv from 127.0.0.1:" + QByteArray::number(port) + "-> ";
}

// The client page set to connect, as a user does: protocol, address, port, click.
void connectTo(TForm1& w, const QString& address, quint16 port, int protocol)
{
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(protocol);
    control<QLineEdit>(w, "EditCliAdr")->setText(address);
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
}

QByteArray prefix(const char* head, const QByteArray& peer, quint16 port)
{
    return head + peer + ':' + QByteArray::number(port) + "-> ";
}

// Entries of a pane split at each "recv from": the payload of every entry.
QList<int> entrySizes(const QByteArray& stringPane, const QByteArray& prefix)
{
    QList<int> sizes;
    qsizetype at = stringPane.indexOf(prefix);
    while (at >= 0) {
        const qsizetype start = at + prefix.size();
        const qsizetype next = stringPane.indexOf(prefix, start);
        const qsizetype end = (next < 0 ? stringPane.size() : next) - 2; // less the closing CR LF
        sizes << int(end - start);
        at = next;
    }
    return sizes;
}

} // namespace

class TestClient : public QObject
{
    Q_OBJECT
private slots:
    void tcpConnectLocksTheProtocol();
    void tcpSendWithCrLfAndEchoReachesThePeer();
    void tcpReceiveGivesBothEntries();
    void blocksAreLoggedOnceForBothPanes();
    void tcpBurstIsLoggedInBlocksOf1024();
    void peerCloseReturnsToConnect();
    void refusedConnectShowsNoServerAvailable_data();
    void refusedConnectShowsNoServerAvailable();
    void tcpLinkToAPeer_data();
    void tcpLinkToAPeer();
    void udpDatagramsBothWays_data();
    void udpDatagramsBothWays();
    void locateAcrossPanesReadsTheBracketedPrefix();
    void fromPortBindsTheLocalPort();
    void connectErrors_data();
    void connectErrors();
    void portsOutsideTheRangeAreRefused_data();
    void portsOutsideTheRangeAreRefused();
    void sendWhileNotConnected();
    void pastedLargestDatagramIsSentWhole();
    void hexSends_data();
    void hexSends();
    void udpConnectSendAndReceive();
    void udpDatagramFromASecondSenderAndLargeDatagram();
    void udpSendTooLongForOneDatagramIsNeitherSentNorLogged();
    void udpEmptyDatagramIsLogged();
    void heldPaneCollectsEntriesUntilReleased();
    void dragHoldsAndLettingGoAtTheEndReleases();
    void echoWhileHeldLandsInPendingText();
    void pageChangeBringsUnheldPanesToTheirEnd();
};

void TestClient::tcpConnectLocksTheProtocol()
{
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    QVERIFY(peer.link);
    QVERIFY(!control<RadioGroup>(w, "RadioGroupCliProto")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), control<SendBox>(w, "EditCliSend"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
    QVERIFY(control<RadioGroup>(w, "RadioGroupCliProto")->isEnabled());
}

void TestClient::tcpSendWithCrLfAndEchoReachesThePeer()
{
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(true);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(true);
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    typeAndSend(w, QStringLiteral("hi"));
    QCOMPARE(peer.readExactly(4), QByteArray("hi\r\n"));
    const QByteArray prefix =
        "send to 127.0.0.1:" + control<QLineEdit>(w, "EditCliPort")->text().toLatin1() + "-> ";
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Text(), prefix + "hi\r\n\r\n");
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(), prefix + "68 69 0d 0a \r\n\r\n");
    QVERIFY(control<SendBox>(w, "EditCliSend")->text().isEmpty());

    // Without echo every send adds one empty line to each pane.
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(false);
    typeAndSend(w, QStringLiteral("x"));
    QCOMPARE(peer.readExactly(3), QByteArray("x\r\n"));
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Text(), prefix + "hi\r\n\r\n\r\n");
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(), prefix + "68 69 0d 0a \r\n\r\n\r\n");
}

void TestClient::tcpReceiveGivesBothEntries()
{
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    peer.link->write("hello\r\n");
    const QByteArray prefix = recvPrefix(peer.link->localPort());
    QTRY_COMPARE(control<TBPMemo>(w, "MemoCliString")->Text(), prefix + "hello\r\n\r\n");
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(), prefix + "68 65 6c 6c 6f 0d 0a \r\n\r\n");
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->LineCount(),
             control<TBPMemo>(w, "MemoCliHex")->LineCount());
}

void TestClient::blocksAreLoggedOnceForBothPanes()
{
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    TrafficLog& log = w.PartsForTests().clientPage.log();
    HoldState& stringHold =
        w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.stringPane());
    QVERIFY(control<TBPMemo>(w, "MemoCliString")->ShowsLog() &&
            control<TBPMemo>(w, "MemoCliHex")->ShowsLog());
    ToggleHold(*control<TBPMemo>(w, "MemoCliString"), stringHold);
    peer.link->write("one");
    QTRY_COMPARE(log.endEntry(), 1);
    peer.link->write("two");
    QTRY_COMPARE(log.endEntry(), 2);
    const QByteArray prefix = recvPrefix(peer.link->localPort());
    const QByteArray entries = prefix + "one\r\n" + prefix + "two\r\n";

    // The bytes are kept once for both panes, and the held pane copies nothing.
    QCOMPARE(log.keptBytes(), 6);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->PendingText(), entries);
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(),
             prefix + "6f 6e 65 \r\n" + prefix + "74 77 6f \r\n");

    // Clearing gives back only what neither pane can show any more.
    w.ClearCliClick();
    QCOMPARE(log.keptBytes(), 6);
    ToggleHold(*control<TBPMemo>(w, "MemoCliString"), stringHold);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Text(), entries);
    w.ClearCliClick();
    QCOMPARE(log.keptBytes(), 0);
}

void TestClient::tcpBurstIsLoggedInBlocksOf1024()
{
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    // Hold the event loop while the burst arrives, so it is read at once.
    QByteArray burst(3000, 'z');
    peer.link->write(burst);
    peer.link->waitForBytesWritten(1000);
    QVERIFY(waitForKernelQueue(peer.link->peerPort(), burst.size()));
    const QByteArray prefix = recvPrefix(peer.link->localPort());
    QTRY_COMPARE(control<TBPMemo>(w, "MemoCliString")->Text().count('z'), 3000);
    QCOMPARE(entrySizes(control<TBPMemo>(w, "MemoCliString")->Text(), prefix),
             (QList<int>{1024, 1024, 952}));
}

void TestClient::peerCloseReturnsToConnect()
{
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    peer.link->write("bye");
    peer.link->disconnectFromHost();
    QTRY_COMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
    QVERIFY(control<RadioGroup>(w, "RadioGroupCliProto")->isEnabled());
    // The data sent before the close is logged first.
    QVERIFY(control<TBPMemo>(w, "MemoCliString")->Text().endsWith("-> bye\r\n"));
}

void TestClient::refusedConnectShowsNoServerAvailable_data()
{
    QTest::addColumn<QHostAddress>("address");
    QTest::newRow("127.0.0.1") << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("::1") << QHostAddress(QHostAddress::LocalHostIPv6);
}

void TestClient::refusedConnectShowsNoServerAvailable()
{
    QFETCH(QHostAddress, address);
    if (!loopbackAvailable(address)) QSKIP("This machine has no IPv6 loopback (::1).");
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer probe; // a port free on the address, then let go
    QVERIFY(probe.listen(address, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    connectTo(w, address.toString(), port, 0);
    QTRY_COMPARE(f.dialogs().messages, QStringList{QStringLiteral("No server available")});
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
    QVERIFY(control<RadioGroup>(w, "RadioGroupCliProto")->isEnabled());
    QVERIFY(f.dialogs().errors.isEmpty());
}

void TestClient::fromPortBindsTheLocalPort()
{
    for (int protocol : {0, 1}) {
        WindowFixture f;
        TForm1& w = f.form();
        const quint16 local = freeTcpPort();
        control<QLineEdit>(w, "EditCliFromPort")->setText(QString::number(local));
        if (protocol == 0) {
            TcpPeer peer(w);
            QVERIFY(peer.link);
            QCOMPARE(peer.link->peerPort(), local);
        } else {
            UdpPeer peer(w);
            QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));
            typeAndSend(w, QStringLiteral("u"));
            QVERIFY(peer.socket.waitForReadyRead(5000));
            QCOMPARE(peer.socket.receiveDatagram().senderPort(), int(local));
        }
    }
}

void TestClient::connectErrors_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error");
    QTest::newRow("no port") << "127.0.0.1"
                             << ""
                             << "Connect: No Port Specified.";
    QTest::newRow("no address") << ""
                                << "7"
                                << "Connect: No IP Address Specified.";
}

void TestClient::connectErrors()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, error);
    WindowFixture f;
    TForm1& w = f.form();
    control<QLineEdit>(w, "EditCliAdr")->setText(address);
    control<QLineEdit>(w, "EditCliPort")->setText(port);
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QCOMPARE(f.dialogs().errors, QStringList{error});
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
    // A failed action stops before its focus step: the button keeps it.
    QCOMPARE(QApplication::focusWidget(), control<QPushButton>(w, "ButtonConn"));
}

void TestClient::portsOutsideTheRangeAreRefused_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("fromPort");
    QTest::addColumn<QString>("error"); // empty: the link opens
    QTest::newRow("port, tcp") << 0 << "70001"
                               << "0"
                               << "Connect: Port '70001' is out of range (0-65535)";
    QTest::newRow("port, udp") << 1 << "65536"
                               << "0"
                               << "Connect: Port '65536' is out of range (0-65535)";
    QTest::newRow("from port, tcp") << 0 << "7"
                                    << "99999"
                                    << "Connect: Local port '99999' is out of range (0-65535)";
    QTest::newRow("from port, udp") << 1 << "7"
                                    << "70001"
                                    << "Connect: Local port '70001' is out of range (0-65535)";
    QTest::newRow("service name") << 1 << "echo"
                                  << "0" << QString();
}

void TestClient::portsOutsideTheRangeAreRefused()
{
    QFETCH(int, protocol);
    QFETCH(QString, port);
    QFETCH(QString, fromPort);
    QFETCH(QString, error);
    WindowFixture f;
    TForm1& w = f.form();
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(protocol);
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditCliPort")->setText(port);
    control<QLineEdit>(w, "EditCliFromPort")->setText(fromPort);
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    if (error.isEmpty()) {
        QVERIFY(f.dialogs().errors.isEmpty());
        QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));
        QCOMPARE(control<TWSocket>(w, "WSocketCli")->PeerPort(), QStringLiteral("7"));
        return;
    }
    QCOMPARE(f.dialogs().errors, QStringList{error});
    QVERIFY(!control<TWSocket>(w, "WSocketCli")->IsOpen());
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
    QVERIFY(control<RadioGroup>(w, "RadioGroupCliProto")->isEnabled());
    QVERIFY(eventLoopCaughtUp()); // no attempt is under way whose outcome could still come
    QVERIFY(f.dialogs().messages.isEmpty());
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
}

void TestClient::sendWhileNotConnected()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    typeAndSend(w, QStringLiteral("x"));
    QCOMPARE(f.dialogs().messages, QStringList{QStringLiteral("Please Connect to Server!")});
    QVERIFY(control<TBPMemo>(w, "MemoCliString")->Text().isEmpty());
    QCOMPARE(control<SendBox>(w, "EditCliSend")->text(), QStringLiteral("x"));
}

// The largest datagram, pasted as spaced hex (196,521 characters), is sent whole.
void TestClient::pastedLargestDatagramIsSentWhole()
{
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    QByteArray bytes(65507, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 256);
    const QByteArray typed = BytesToHexText(bytes);
    QCOMPARE(typed.size(), 196521);
    QApplication::clipboard()->setText(QString::fromLatin1(typed));
    control<SendBox>(w, "EditCliSend")->setFocus();
    QTest::keyClick(control<SendBox>(w, "EditCliSend"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(control<SendBox>(w, "EditCliSend")->text().size(), typed.size());
    QTest::keyClick(control<SendBox>(w, "EditCliSend"), Qt::Key_Return, Qt::AltModifier);
    QCOMPARE(peer.readExactly(bytes.size()), bytes);
}

void TestClient::hexSends_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("stringEcho");
    QTest::addColumn<QByteArray>("hexEcho");
    const Qt::KeyboardModifiers alt = Qt::AltModifier, none = Qt::NoModifier;
    QTest::newRow("Alt+Enter sends hex")
        << "41 42" << alt << QByteArray("AB") << QByteArray("AB") << QByteArray("41 42 ");
    QTest::newRow("Ctrl+Alt+Enter sends the characters")
        << "41" << (alt | Qt::ControlModifier) << QByteArray("41") << QByteArray("41")
        << QByteArray("34 31 ");
    QTest::newRow("Enter sends the characters")
        << "41 42" << none << QByteArray("41 42") << QByteArray("41 42")
        << QByteArray("34 31 20 34 32 ");
    QTest::newRow("odd digit padded")
        << "hello" << alt << QByteArray("\xe0") << QByteArray("\xe0") << QByteArray("e0 ");
    QTest::newRow("nul shown as 0x01") << "00 41" << alt << QByteArray("\0A", 2)
                                       << QByteArray("\x01"
                                                     "A")
                                       << QByteArray("00 41 ");
    QTest::newRow("no digits sends nothing")
        << "xyz" << alt << QByteArray() << QByteArray() << QByteArray();
}

void TestClient::hexSends()
{
    QFETCH(QString, typed);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, stringEcho);
    QFETCH(QByteArray, hexEcho);
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    typeAndSend(w, typed, modifiers);
    // A marker sent after shows that nothing else went before it.
    typeAndSend(w, QStringLiteral("|"));
    QCOMPARE(peer.readExactly(sent.size() + 1), sent + "|");
    const QByteArray prefix =
        "send to 127.0.0.1:" + control<QLineEdit>(w, "EditCliPort")->text().toLatin1() + "-> ";
    QVERIFY(control<TBPMemo>(w, "MemoCliString")->Text().startsWith(prefix + stringEcho + "\r\n"));
    QVERIFY(control<TBPMemo>(w, "MemoCliHex")->Text().startsWith(prefix + hexEcho + "\r\n"));
}

void TestClient::udpConnectSendAndReceive()
{
    WindowFixture f;
    TForm1& w = f.form();
    UdpPeer peer(w);
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(),
             QStringLiteral("Disconnect")); // at once
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    const QString text(3000, QLatin1Char('u'));
    typeAndSend(w, text);
    // One send, one datagram, one echo entry.
    QCOMPARE(peer.datagrams(1), QList<QByteArray>{text.toLatin1()});
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->LineCount(), 2);

    // A reply from the peer is logged with its address.
    const quint16 clientPort = control<TWSocket>(w, "WSocketCli")->LocalPort();
    peer.socket.writeDatagram("pong", QHostAddress::LocalHost, clientPort);
    QTRY_VERIFY(control<TBPMemo>(w, "MemoCliString")
                    ->Text()
                    .endsWith(recvPrefix(peer.socket.localPort()) + "pong\r\n"));
}

void TestClient::udpDatagramFromASecondSenderAndLargeDatagram()
{
    WindowFixture f;
    TForm1& w = f.form();
    UdpPeer peer(w);
    const quint16 clientPort = control<TWSocket>(w, "WSocketCli")->LocalPort();
    QUdpSocket other;
    other.bind(QHostAddress::LocalHost, 0);
    const QByteArray big(2000, 'B');
    other.writeDatagram(big, QHostAddress::LocalHost, clientPort);
    const QByteArray prefix = recvPrefix(other.localPort());
    QTRY_VERIFY(control<TBPMemo>(w, "MemoCliString")->Text().contains(prefix));
    QCOMPARE(entrySizes(control<TBPMemo>(w, "MemoCliString")->Text(), prefix), QList<int>{2000});
    QVERIFY(control<TBPMemo>(w, "MemoCliString")->Text().contains(prefix + big + "\r\n"));
}

void TestClient::udpSendTooLongForOneDatagramIsNeitherSentNorLogged()
{
    WindowFixture f;
    TForm1& w = f.form();
    UdpPeer peer(w);
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(false);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(false);
    // The box's own length limit must not be what keeps a send in one datagram.
    control<SendBox>(w, "EditCliSend")->setMaxLength(2 * TWSocket::MaxDatagramSize);
    const QString tooLong(TWSocket::MaxDatagramSize + 1, QLatin1Char('u'));
    typeAndSend(w, tooLong);
    QCOMPARE(f.dialogs().errors,
             QStringList{QStringLiteral("Error 10040 in function SendTo\r\nMessage too long.")});
    QVERIFY(control<TBPMemo>(w, "MemoCliString")->Text().isEmpty());
    QVERIFY(control<TBPMemo>(w, "MemoCliHex")->Text().isEmpty());
    QCOMPARE(control<SendBox>(w, "EditCliSend")->text(), tooLong); // kept, to be shortened

    const QString largest(TWSocket::MaxDatagramSize, QLatin1Char('u'));
    typeAndSend(w, largest);
    QCOMPARE(peer.datagrams(1), QList<QByteArray>{largest.toLatin1()});
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->LineCount(), 2);
}

void TestClient::udpEmptyDatagramIsLogged()
{
    WindowFixture f;
    TForm1& w = f.form();
    UdpPeer peer(w);
    const quint16 clientPort = control<TWSocket>(w, "WSocketCli")->LocalPort();
    for (const QByteArray& datagram : {QByteArray(), QByteArray(), QByteArray("x")})
        peer.socket.writeDatagram(datagram, QHostAddress::LocalHost, clientPort);
    const QByteArray prefix = recvPrefix(peer.socket.localPort());
    QTRY_COMPARE(control<TBPMemo>(w, "MemoCliString")->Text(),
                 prefix + "\r\n" + prefix + "\r\n" + prefix + "x\r\n");
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(),
             prefix + "\r\n" + prefix + "\r\n" + prefix + "78 \r\n");
}

void TestClient::heldPaneCollectsEntriesUntilReleased()
{
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    // Enough lines to scroll, then hold the string pane with a real click.
    for (int i = 0; i < 60; ++i) {
        peer.link->write("line\r\n");
        peer.link->flush();
        QTRY_COMPARE(control<TBPMemo>(w, "MemoCliString")->Text().count("line"), i + 1);
    }
    QSignalSpy actions(control<TBPMemo>(w, "MemoCliString"), &TBPMemo::OnVericalScroll);
    ClickPaneScrollBar(control<TBPMemo>(w, "MemoCliString"), QStyle::SC_ScrollBarSubPage);
    QVERIFY(!actions.isEmpty());
    QVERIFY(w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.stringPane()).held);
    QVERIFY(!w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.hexPane()).held);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Color(), QColor(0xC0, 0xC0, 0xC0));
    const QByteArray shown = control<TBPMemo>(w, "MemoCliString")->Text();

    for (int i = 0; i < 10; ++i) {
        peer.link->write("block" + QByteArray::number(i));
        peer.link->flush();
        QTRY_VERIFY(control<TBPMemo>(w, "MemoCliHex")
                        ->Text()
                        .endsWith(BytesToHexText("block" + QByteArray::number(i)) + "\r\n"));
    }
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Text(), shown);
    QVERIFY(control<TBPMemo>(w, "MemoCliHex")
                ->Text()
                .contains("62 6c 6f 63 6b 39 ")); // the hex pane kept following

    // Back to the end with real clicks: released when the user lets go there.
    for (int i = 0;
         i < 20 &&
         w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.stringPane()).held;
         ++i)
        ClickPaneScrollBar(control<TBPMemo>(w, "MemoCliString"), QStyle::SC_ScrollBarAddPage);
    QVERIFY(!w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.stringPane()).held);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Color(), QColor(0xFF, 0xFF, 0xFF));
    QByteArray expected = shown;
    const QByteArray prefix = recvPrefix(peer.link->localPort());
    for (int i = 0; i < 10; ++i)
        expected += prefix + "block" + QByteArray::number(i) + "\r\n";
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Text(), expected);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelStart(),
             control<TBPMemo>(w, "MemoCliString")->TextLength());
}

void TestClient::dragHoldsAndLettingGoAtTheEndReleases()
{
    WindowFixture f;
    TForm1& w = f.form();
    QByteArray many;
    for (int i = 0; i < 300; ++i)
        many += "row " + QByteArray::number(i) + "\r\n";
    logReceived(w.PartsForTests().clientPage, QStringLiteral("127.0.0.1"), 5000, many);
    QScrollBar* bar = control<TBPMemo>(w, "MemoCliString")->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 200 && bar->value() == bar->maximum());

    const QPoint grip = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, grip - QPoint(0, 40));
    QVERIFY(w.PartsForTests()
                .clientPage.holdOf(w.PartsForTests().clientPage.stringPane())
                .held); // the end left the view while dragging
    QTest::mouseMove(bar, grip + QPoint(0, 200));
    QVERIFY(w.PartsForTests()
                .clientPage.holdOf(w.PartsForTests().clientPage.stringPane())
                .held); // back at the end, but the button is still down
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(0, 200));
    QVERIFY(!w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.stringPane()).held);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Color(), QColor(0xFF, 0xFF, 0xFF));
}

void TestClient::echoWhileHeldLandsInPendingText()
{
    WindowFixture f;
    TForm1& w = f.form();
    TcpPeer peer(w);
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    ToggleHold(*control<TBPMemo>(w, "MemoCliString"),
               w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.stringPane()));
    typeAndSend(w, QStringLiteral("ping"));
    const QByteArray line =
        "send to 127.0.0.1:" + control<QLineEdit>(w, "EditCliPort")->text().toLatin1() + "-> ping";
    QCOMPARE(w.findChild<TBPMemo*>("MemoCliString")->PendingText(), line + "\r\n");
    QVERIFY(control<TBPMemo>(w, "MemoCliString")->Text().isEmpty());
    ToggleHold(*control<TBPMemo>(w, "MemoCliString"),
               w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.stringPane()));
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Text(), line + "\r\n");
    QVERIFY(w.findChild<TBPMemo*>("MemoCliString")->PendingText().isEmpty());
}

void TestClient::pageChangeBringsUnheldPanesToTheirEnd()
{
    WindowFixture f;
    TForm1& w = f.form();
    QByteArray many;
    for (int i = 0; i < 100; ++i)
        many += "x\r\n";
    logReceived(w.PartsForTests().clientPage, QStringLiteral("127.0.0.1"), 5000, many);
    // The user's caret at the start of both panes; only the hex pane is held.
    control<TBPMemo>(w, "MemoCliString")->SetSelStart(0);
    control<TBPMemo>(w, "MemoCliHex")->SetSelStart(0);
    ToggleHold(*control<TBPMemo>(w, "MemoCliHex"),
               w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.hexPane()));
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(0);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelStart(),
             control<TBPMemo>(w, "MemoCliString")->TextLength());
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->SelStart(), 0); // held: keeps its position
}

void TestClient::tcpLinkToAPeer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QHostAddress>("listenOn");
    QTest::addColumn<QByteArray>("sentShown");
    QTest::addColumn<QByteArray>("peerShown");
    QTest::addColumn<bool>("fromPort");
    QTest::newRow("127.0.0.1") << "127.0.0.1" << QHostAddress(QHostAddress::LocalHost)
                               << QByteArray("127.0.0.1") << QByteArray("127.0.0.1") << false;
    QTest::newRow("::1") << "::1" << QHostAddress(QHostAddress::LocalHostIPv6)
                         << QByteArray("[::1]") << QByteArray("[::1]") << false;
    QTest::newRow("[::1] in brackets") << "[::1]" << QHostAddress(QHostAddress::LocalHostIPv6)
                                       << QByteArray("[::1]") << QByteArray("[::1]") << false;
    QTest::newRow("::1 from a chosen port") << "::1" << QHostAddress(QHostAddress::LocalHostIPv6)
                                            << QByteArray("[::1]") << QByteArray("[::1]") << true;
    // Typed as an IPv6 address, sent to as typed; it answers as IPv4.
    QTest::newRow("IPv4-mapped reads as IPv4")
        << "::ffff:127.0.0.1" << QHostAddress(QHostAddress::LocalHost)
        << QByteArray("[::ffff:127.0.0.1]") << QByteArray("127.0.0.1") << false;
}

void TestClient::tcpLinkToAPeer()
{
    QFETCH(QString, typed);
    QFETCH(QHostAddress, listenOn);
    QFETCH(QByteArray, sentShown);
    QFETCH(QByteArray, peerShown);
    QFETCH(bool, fromPort);
    if (!loopbackAvailable(listenOn)) QSKIP("This machine has no IPv6 loopback (::1).");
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
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket* peer = server.nextPendingConnection();
    QTRY_COMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));
    if (fromPort) QCOMPARE(peer->peerPort(), local);

    typeAndSend(w, QStringLiteral("hi"));
    QCOMPARE(ReadExactly(peer, 2), QByteArray("hi"));
    peer->write("hello\r\n");
    // The send prefix is the boxes as typed (an IPv6 address in brackets);
    // the receive prefix the peer.
    const QByteArray sent = prefix("send to ", sentShown, server.serverPort());
    const QByteArray received = prefix("recv from ", peerShown, server.serverPort());
    QTRY_COMPARE(control<TBPMemo>(w, "MemoCliString")->Text(),
                 sent + "hi\r\n" + received + "hello\r\n\r\n");
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(),
             sent + "68 69 \r\n" + received + "68 65 6c 6c 6f 0d 0a \r\n\r\n");
}

void TestClient::udpDatagramsBothWays_data()
{
    QTest::addColumn<QHostAddress>("address");
    QTest::addColumn<QByteArray>("peerShown");
    QTest::newRow("127.0.0.1") << QHostAddress(QHostAddress::LocalHost) << QByteArray("127.0.0.1");
    QTest::newRow("::1") << QHostAddress(QHostAddress::LocalHostIPv6) << QByteArray("[::1]");
}

void TestClient::udpDatagramsBothWays()
{
    QFETCH(QHostAddress, address);
    QFETCH(QByteArray, peerShown);
    if (!loopbackAvailable(address)) QSKIP("This machine has no IPv6 loopback (::1).");
    WindowFixture f;
    TForm1& w = f.form();
    QUdpSocket peer;
    QVERIFY(peer.bind(address, 0));
    const quint16 local = freeUdpPort();
    control<QLineEdit>(w, "EditCliFromPort")->setText(QString::number(local));
    connectTo(w, address.toString(), peer.localPort(), 1);
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));
    QCOMPARE(control<TWSocket>(w, "WSocketCli")->LocalPort(), local);

    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(false);
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(false);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(false);
    typeAndSend(w, QStringLiteral("ping"));
    QVERIFY(peer.waitForReadyRead(5000));
    const QNetworkDatagram got = peer.receiveDatagram();
    QCOMPARE(got.data(), QByteArray("ping"));
    QCOMPARE(got.senderAddress(), address);
    QCOMPARE(got.senderPort(), int(local));

    peer.writeDatagram("pong", address, local);
    const QByteArray received = prefix("recv from ", peerShown, peer.localPort());
    QTRY_COMPARE(control<TBPMemo>(w, "MemoCliString")->Text(), "\r\n" + received + "pong\r\n");
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(), "\r\n" + received + "70 6f 6e 67 \r\n");
}

void TestClient::locateAcrossPanesReadsTheBracketedPrefix()
{
    if (!loopbackAvailable(QHostAddress(QHostAddress::LocalHostIPv6)))
        QSKIP("This machine has no IPv6 loopback (::1).");
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHostIPv6, 0));
    connectTo(w, QStringLiteral("::1"), server.serverPort(), 0);
    QVERIFY(server.waitForNewConnection(5000));
    server.nextPendingConnection()->write("hello");
    QTRY_VERIFY(control<TBPMemo>(w, "MemoCliString")->Text().endsWith("hello\r\n"));

    const qint64 hello = control<TBPMemo>(w, "MemoCliString")->Text().indexOf("hello");
    control<TBPMemo>(w, "MemoCliString")->SetSelStart(hello + 1);
    control<TBPMemo>(w, "MemoCliString")->SetSelLength(3);
    control<QAction>(w, "FindinHexMemo")->trigger();
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->SelText(), QByteArray("65 6c 6c"));

    control<TBPMemo>(w, "MemoCliHex")
        ->SetSelStart(control<TBPMemo>(w, "MemoCliHex")->Text().indexOf("6c 6f"));
    control<TBPMemo>(w, "MemoCliHex")->SetSelLength(5);
    control<QAction>(w, "FindinStringMemo")->trigger();
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelText(), QByteArray("lo"));
}

QTEST_MAIN(TestClient)
#include "tst_client.moc"
