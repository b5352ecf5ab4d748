// TWSocket against peers the test owns on 127.0.0.1: connecting and closing
// over TCP and UDP, the order of its events, reads within one dispatch, and
// the bytes that cross.
#include "loopback_fixture.h"
#include "net/Endpoint.h"
#include "net/SocketError.h"
#include "net/WSocket.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <climits>

namespace {

constexpr int WaitMs = 10000;

// Records the socket's events in order and, on each data event, makes one
// read the way the window does (1024 bytes for TCP, a whole datagram for UDP).
struct Recorder
{
    explicit Recorder(TWSocket& socket) : socket(socket)
    {
        QObject::connect(&socket, &TWSocket::SessionConnected, &socket,
                         [this](quint16 e) { events << QStringLiteral("connected %1").arg(e); });
        QObject::connect(&socket, &TWSocket::SessionClosed, &socket,
                         [this](quint16 e) { events << QStringLiteral("closed %1").arg(e); });
        QObject::connect(&socket, &TWSocket::DataAvailable, &socket, [this] { onData(); });
    }

    void onData()
    {
        if (skipReads > 0) {
            --skipReads;
            events << QStringLiteral("data unread");
            return;
        }
        QByteArray block(socket.Proto() == QLatin1String("udp") ? 65536 : 1024, '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        const int count =
            socket.Proto() == QLatin1String("udp")
                ? socket.ReceiveFrom(block.data(), int(block.size()), &from, &fromPort)
                : socket.Receive(block.data(), int(block.size()));
        events << QStringLiteral("data %1").arg(count);
        if (count > 0) {
            received += block.left(count);
            datagrams << block.left(count);
            senders << QStringLiteral("%1:%2").arg(from.toString()).arg(fromPort);
        }
        if (afterRead) afterRead();
    }

    bool has(const QString& event) const { return events.contains(event); }

    TWSocket& socket;
    QStringList events;
    QByteArray received;
    QList<QByteArray> datagrams;
    QStringList senders;
    std::function<void()> afterRead;
    int skipReads = 0; // events left without a read, so bytes stay pending
};

void configure(TWSocket& socket, const QString& proto, quint16 port, const QString& localPort = "0")
{
    socket.SetProto(proto);
    socket.SetLocalPort(localPort);
    socket.SetAddr(QStringLiteral("127.0.0.1"));
    socket.SetPort(QString::number(port));
}

} // namespace

class TestWSocket : public QObject
{
    Q_OBJECT

private slots:
    void tcpConnectsAndRecordsPeer_data();
    void tcpConnectsAndRecordsPeer();
    void tcpRefusedReportsErrorThenClosed();
    void closeIsSynchronousAndResetsPeer();
    void closeCancelsPendingAttempt();
    void peerCloseDeliversDataBeforeClosed_data();
    void peerCloseDeliversDataBeforeClosed();
    void burstIsReadIn1024BytePiecesWithinOneDispatch();
    void dataEventIsNotRepeatedWithoutRead();
    void bytesCrossUnchanged();
    void floodThenPeerCloseArrivesWholeAndInOrder();
    void bytesBeyondTheTurnBudgetFollowOnLaterTurns();
    void handlerMayCloseOrDeleteTheSocket_data();
    void handlerMayCloseOrDeleteTheSocket();
    void sendOnClosedSocket();
    void bindsGivenLocalPort_data();
    void bindsGivenLocalPort();
    void connectRejectsBadSettings_data();
    void connectRejectsBadSettings();
    void udpConnectIsImmediate();
    void udpLocalPortInUseFailsInBind();
    void udpSendIsOneWholeDatagram_data();
    void udpSendIsOneWholeDatagram();
    void udpReceivesWholeDatagramsWithSender();
    void udpDatagramsAreReadWithinOneDispatch();
    void udpBurstIsReadToTheEnd_data();
    void udpBurstIsReadToTheEnd();
};

void TestWSocket::tcpConnectsAndRecordsPeer_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("dotted") << "127.0.0.1";
    QTest::newRow("host name") << "localhost"; // its first IPv4 address
}

void TestWSocket::tcpConnectsAndRecordsPeer()
{
    QFETCH(QString, address);
    RawListener listener;
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "tcp", listener.serverPort());
    socket.SetAddr(address);
    socket.Connect();
    QVERIFY(recorder.events.isEmpty()); // the outcome comes later
    QVERIFY(socket.IsOpen());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList{"connected 0"}, WaitMs);
    const qintptr peer = listener.waitForPeer();
    QVERIFY(peer >= 0);
    QCOMPARE(socket.PeerAddr(), QStringLiteral("127.0.0.1"));
    QCOMPARE(socket.PeerPort(), QString::number(listener.serverPort()));
    QCOMPARE(socket.LocalPort(), peerPortOf(peer));
}

void TestWSocket::tcpRefusedReportsErrorThenClosed()
{
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "tcp", freeTcpPort());
    socket.Connect();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList{"connected 10061", "closed 10061"}),
                              WaitMs);
    QVERIFY(!socket.IsOpen());
}

void TestWSocket::closeIsSynchronousAndResetsPeer()
{
    RawListener listener;
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "tcp", listener.serverPort());
    socket.Connect();
    const qintptr peer = listener.waitForPeer();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("connected 0"), WaitMs);

    socket.SendStr(pattern(100)); // still buffered in Qt: dropped by the reset
    socket.Close();
    QCOMPARE(recorder.events, (QStringList{"connected 0", "closed 0"}));
    QVERIFY(!socket.IsOpen());
    QTRY_COMPARE_WITH_TIMEOUT(tcpState(peer), TcpClosed, WaitMs);

    socket.Close(); // nothing open: no event
    QCOMPARE(recorder.events.size(), 2);
}

void TestWSocket::closeCancelsPendingAttempt()
{
    RawListener listener;
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "tcp", listener.serverPort());
    socket.Connect();
    socket.Close();
    QCOMPARE(recorder.events, QStringList{"closed 0"});

    // Connect again while an attempt is pending: that one is closed first.
    socket.Connect();
    socket.Connect();
    QCOMPARE(recorder.events, (QStringList{"closed 0", "closed 0"}));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("connected 0"), WaitMs);
    QVERIFY(eventLoopCaughtUp()); // a cancelled attempt must stay silent
    QCOMPARE(recorder.events, (QStringList{"closed 0", "closed 0", "connected 0"}));
}

void TestWSocket::peerCloseDeliversDataBeforeClosed_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("orderly close") << false;
    QTest::newRow("reset") << true;
}

void TestWSocket::peerCloseDeliversDataBeforeClosed()
{
    QFETCH(bool, reset);
    RawListener listener;
    TWSocket socket;
    Recorder recorder(socket);
    QStringList peers;
    recorder.afterRead = [&] { peers << socket.PeerAddr() + ':' + socket.PeerPort(); };
    configure(socket, "tcp", listener.serverPort());
    socket.Connect();
    const qintptr peer = listener.waitForPeer();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("connected 0"), WaitMs);

    const QByteArray sent = pattern(1500);
    QVERIFY(sendAll(peer, sent));
    if (!reset) {
        // Left unread at the first event, the bytes are still pending when
        // the close is noticed.
        recorder.skipReads = 1;
        listener.closePeer(peer, false);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("closed 0"), WaitMs);
        QCOMPARE(recorder.received, sent);
        QCOMPARE(recorder.events,
                 (QStringList{"connected 0", "data unread", "data 1024", "data 476", "closed 0"}));
    } else {
        // A reset may discard what the kernel holds; what arrives comes first.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.received, sent, WaitMs);
        listener.closePeer(peer, true);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("closed 0"), WaitMs);
        QCOMPARE(recorder.events.last(), QStringLiteral("closed 0"));
    }
    QVERIFY(!socket.IsOpen());
    // The peer is still known while the last bytes are delivered.
    const QString label = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
    QCOMPARE(peers.count(label), peers.size());
}

void TestWSocket::burstIsReadIn1024BytePiecesWithinOneDispatch()
{
    RawListener listener;
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "tcp", listener.serverPort());
    socket.Connect();
    const qintptr peer = listener.waitForPeer();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("connected 0"), WaitMs);

    // A marker queued by the first read lands after every read made before
    // control returns to the event loop.
    bool marked = false;
    recorder.afterRead = [&] {
        if (!std::exchange(marked, true))
            QTimer::singleShot(0, [&] { recorder.events << QStringLiteral("next turn"); });
    };
    const QByteArray sent = pattern(3000);
    QVERIFY(sendAll(peer, sent));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("next turn"), WaitMs);
    QCOMPARE(recorder.events,
             (QStringList{"connected 0", "data 1024", "data 1024", "data 952", "next turn"}));
    QCOMPARE(recorder.received, sent);
}

void TestWSocket::dataEventIsNotRepeatedWithoutRead()
{
    RawListener listener;
    TWSocket socket;
    int events = 0;
    connect(&socket, &TWSocket::DataAvailable, this, [&] { ++events; });
    configure(socket, "tcp", listener.serverPort());
    socket.Connect();
    const qintptr peer = listener.waitForPeer();
    QVERIFY(sendAll(peer, pattern(10)));
    QTRY_COMPARE_WITH_TIMEOUT(events, 1, WaitMs);
    QVERIFY(eventLoopCaughtUp());
    QCOMPARE(events, 1);

    // Whatever stayed unread is read later, whole.
    char buffer[64];
    QCOMPARE(socket.Receive(buffer, sizeof buffer), 10);
    QCOMPARE(QByteArray(buffer, 10), pattern(10));
    QCOMPARE(socket.Receive(buffer, sizeof buffer), -1);
}

void TestWSocket::bytesCrossUnchanged()
{
    RawListener listener;
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "tcp", listener.serverPort());
    socket.Connect();
    const qintptr peer = listener.waitForPeer();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("connected 0"), WaitMs);

    const QByteArray out = pattern(5000) + QByteArray("\r\n\0\r", 4);
    QCOMPARE(socket.SendStr(out), int(out.size()));
    QCOMPARE(socket.SendStr(QByteArray()), 0);
    QCOMPARE(receiveBytes(peer, out.size()), out);

    const QByteArray in = pattern(2048).mid(7);
    QVERIFY(sendAll(peer, in));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.received, in, WaitMs);
}

void TestWSocket::floodThenPeerCloseArrivesWholeAndInOrder()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress(QHostAddress::LocalHost), 0));
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "tcp", listener.serverPort());
    socket.Connect();
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingConnections(), WaitMs);
    QTcpSocket* peer = listener.nextPendingConnection();

    // Far more than one turn's share, then the peer closes: the rest must
    // follow on later turns although nothing more arrives, and all of it
    // before the closed event.
    const QByteArray sent = pattern(3 * 1024 * 1024);
    peer->write(sent);
    peer->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("closed 0"), 30000);
    QCOMPARE(recorder.received.size(), sent.size());
    QVERIFY(recorder.received == sent);
    QCOMPARE(recorder.events.last(), QStringLiteral("closed 0"));
    QCOMPARE(recorder.events.count("closed 0"), 1);
}

void TestWSocket::bytesBeyondTheTurnBudgetFollowOnLaterTurns()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress(QHostAddress::LocalHost), 0));
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "tcp", listener.serverPort());
    socket.Connect();
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingConnections(), WaitMs);
    QTcpSocket* peer = listener.nextPendingConnection();

    // While the handler reads nothing, 100 KB gather in the socket's buffer.
    recorder.skipReads = INT_MAX;
    const QByteArray sent = pattern(100000) + '!';
    peer->write(sent.chopped(1));
    QTRY_COMPARE_WITH_TIMEOUT(peer->bytesToWrite(), 0, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("data unread"), WaitMs);
    QVERIFY(eventLoopCaughtUp());
    // One more byte wakes the socket up; then nothing more arrives, so what
    // one turn leaves must be raised again without any new data.
    recorder.skipReads = 0;
    peer->write("!");
    QTRY_COMPARE_WITH_TIMEOUT(recorder.received.size(), sent.size(), WaitMs);
    QVERIFY(recorder.received == sent);
}

void TestWSocket::handlerMayCloseOrDeleteTheSocket_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("close") << "close";
    QTest::newRow("deleteLater") << "deleteLater";
    // The component aborts the socket rather than let Qt's loop see it.
    QTest::newRow("throw") << "throw";
}

void TestWSocket::handlerMayCloseOrDeleteTheSocket()
{
    QFETCH(QString, action);
    const bool deleteIt = action == "deleteLater";
    RawListener listener;
    QPointer<TWSocket> socket = new TWSocket;
    Recorder recorder(*socket);
    recorder.afterRead = [&] {
        if (deleteIt)
            socket->deleteLater();
        else if (action == "close")
            socket->Close();
        else
            throw SocketError(QStringLiteral("handler failed"));
    };
    configure(*socket, "tcp", listener.serverPort());
    socket->Connect();
    const qintptr peer = listener.waitForPeer();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("connected 0"), WaitMs);
    QVERIFY(sendAll(peer, pattern(3000)));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("data 1024"), WaitMs);
    if (deleteIt) {
        QTRY_VERIFY_WITH_TIMEOUT(socket.isNull(), WaitMs);
        QVERIFY(!recorder.events.contains("closed 0"));
        QVERIFY(pattern(3000).startsWith(recorder.received));
    } else {
        QCOMPARE(recorder.events, (QStringList{"connected 0", "data 1024", "closed 0"}));
        QTRY_COMPARE_WITH_TIMEOUT(tcpState(peer), TcpClosed, WaitMs);
        QCOMPARE(recorder.events.size(), 3);
        delete socket;
    }
}

void TestWSocket::sendOnClosedSocket()
{
    TWSocket socket;
    QCOMPARE(socket.SendStr(QByteArray()), 0);
    try {
        socket.SendStr("x");
        QFAIL("no error");
    } catch (const SocketError& e) {
        QCOMPARE(e.code(), int(WsaeNotConn));
        QCOMPARE(e.function(), QStringLiteral("Send"));
    }
}

void TestWSocket::bindsGivenLocalPort_data()
{
    QTest::addColumn<QString>("proto");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("udp") << "udp";
}

void TestWSocket::bindsGivenLocalPort()
{
    QFETCH(QString, proto);
    TWSocket socket;
    Recorder recorder(socket);
    if (proto == "tcp") {
        RawListener listener;
        const quint16 local = freeTcpPort();
        configure(socket, proto, listener.serverPort(), QString::number(local));
        socket.Connect();
        const qintptr peer = listener.waitForPeer();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("connected 0"), WaitMs);
        QCOMPARE(socket.LocalPort(), local);
        QCOMPARE(peerPortOf(peer), local);
        QCOMPARE(socket.SendStr("hi"), 2);
        QCOMPARE(receiveBytes(peer, 2), QByteArray("hi"));
        socket.Close();
    } else {
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const quint16 local = freeUdpPort();
        configure(socket, proto, peer.localPort(), QString::number(local));
        socket.Connect();
        QCOMPARE(socket.LocalPort(), local);
        socket.SendStr("hi");
        quint16 fromPort = 0;
        QCOMPARE(receiveDatagram(peer, &fromPort), QByteArray("hi"));
        QCOMPARE(fromPort, local);
    }
}

void TestWSocket::connectRejectsBadSettings_data()
{
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("localPort");
    QTest::addColumn<QString>("message");
    QTest::newRow("no port, port first") << "tcp"
                                         << ""
                                         << ""
                                         << "0"
                                         << "Connect: No Port Specified";
    QTest::newRow("blank port") << "udp"
                                << "127.0.0.1"
                                << "  "
                                << "0"
                                << "Connect: No Port Specified";
    QTest::newRow("no address") << "tcp"
                                << ""
                                << "80"
                                << "0"
                                << "Connect: No IP Address Specified";
    QTest::newRow("unknown service") << "tcp"
                                     << "127.0.0.1"
                                     << "no-such-service"
                                     << "0"
                                     << "no-such-service";
    QTest::newRow("port above 65535") << "tcp"
                                      << "127.0.0.1"
                                      << "70001"
                                      << "0"
                                      << "Connect: Port '70001' is out of range (0-65535)";
    QTest::newRow("local port above 65535")
        << "udp"
        << "127.0.0.1"
        << "7"
        << "99999"
        << "Connect: Local port '99999' is out of range (0-65535)";
    QTest::newRow("unknown local service") << "udp"
                                           << "127.0.0.1"
                                           << "7"
                                           << "no-such-local"
                                           << "no-such-local";
}

void TestWSocket::connectRejectsBadSettings()
{
    QFETCH(QString, proto);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, localPort);
    QFETCH(QString, message);
    TWSocket socket;
    Recorder recorder(socket);
    socket.SetProto(proto);
    socket.SetAddr(address);
    socket.SetPort(port);
    socket.SetLocalPort(localPort);
    try {
        socket.Connect();
        QFAIL("no error");
    } catch (const SocketError& e) {
        const QString what = QString::fromUtf8(e.what());
        QVERIFY2(message.startsWith("Connect:") ? what == message : what.contains(message),
                 qPrintable(what));
    }
    QVERIFY(!socket.IsOpen());
    QVERIFY(recorder.events.isEmpty());
}

void TestWSocket::udpConnectIsImmediate()
{
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "udp", freeUdpPort()); // nothing listens there
    socket.Connect();
    QCOMPARE(recorder.events, QStringList{"connected 0"});
    QVERIFY(socket.IsOpen());
    QVERIFY(socket.LocalPort() != 0);
    socket.Close();
    QCOMPARE(recorder.events, (QStringList{"connected 0", "closed 0"}));
}

void TestWSocket::udpLocalPortInUseFailsInBind()
{
    // Two copies of the program on one port: the second must not share it.
    const QString local = QString::number(freeUdpPort());
    TWSocket first;
    configure(first, "udp", freeUdpPort(), local);
    first.Connect();
    TWSocket second;
    Recorder recorder(second);
    configure(second, "udp", freeUdpPort(), local);
    try {
        second.Connect();
        QFAIL("a port in use was shared");
    } catch (const SocketError& e) {
        QCOMPARE(e.code(), int(WsaeAddrInUse));
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Error 10048 in function Bind\r\nAddress already in use"));
    }
    QVERIFY(!second.IsOpen());
    QVERIFY(recorder.events.isEmpty());
}

void TestWSocket::udpSendIsOneWholeDatagram_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("5,000 bytes") << 5000;
    QTest::newRow("the largest datagram") << TWSocket::MaxDatagramSize;
    QTest::newRow("one byte too many") << TWSocket::MaxDatagramSize + 1;
}

void TestWSocket::udpSendIsOneWholeDatagram()
{
    QFETCH(int, size);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    TWSocket socket;
    configure(socket, "udp", peer.localPort());
    socket.Connect();
    const QByteArray sent = pattern(size);
    if (size <= TWSocket::MaxDatagramSize) {
        socket.CheckSendStr(sent);
        QCOMPARE(socket.SendStr(sent), size);
        const QByteArray received = receiveDatagram(peer);
        QCOMPARE(received.size(), sent.size());
        QVERIFY(received == sent);
    } else {
        const QString message =
            QStringLiteral("Error 10040 in function SendTo\r\nMessage too long");
        for (bool check : {true, false}) {
            try {
                check ? socket.CheckSendStr(sent) : void(socket.SendStr(sent));
                QFAIL("no error");
            } catch (const SocketError& e) {
                QCOMPARE(QString::fromUtf8(e.what()), message);
            }
        }
        // Nothing of it left: the next datagram the peer sees is the one after.
        socket.SendStr("next");
        QCOMPARE(receiveDatagram(peer), QByteArray("next"));
    }
    QVERIFY(socket.IsOpen());
}

void TestWSocket::udpReceivesWholeDatagramsWithSender()
{
    QUdpSocket first, second;
    QVERIFY(first.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QVERIFY(second.bind(QHostAddress(QHostAddress::LocalHost), 0));
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "udp", first.localPort());
    socket.Connect();
    const QHostAddress to(QHostAddress::LocalHost);

    const QByteArray big = pattern(65507);
    first.writeDatagram(pattern(2000), to, socket.LocalPort());
    second.writeDatagram(big, to, socket.LocalPort()); // not the address connected to
    QTRY_COMPARE_WITH_TIMEOUT(recorder.datagrams.size(), 2, WaitMs);
    QCOMPARE(recorder.datagrams.at(0), pattern(2000));
    QVERIFY(recorder.datagrams.at(1) == big);
    QCOMPARE(recorder.senders,
             (QStringList{QStringLiteral("127.0.0.1:%1").arg(first.localPort()),
                          QStringLiteral("127.0.0.1:%1").arg(second.localPort())}));

    // A buffer too small gets the datagram's head, not nothing.
    QObject::disconnect(&socket, &TWSocket::DataAvailable, nullptr, nullptr);
    QByteArray head;
    quint16 headPort = 0;
    connect(&socket, &TWSocket::DataAvailable, this, [&] {
        char buffer[100];
        const int count = socket.ReceiveFrom(buffer, sizeof buffer, nullptr, &headPort);
        if (count > 0) head = QByteArray(buffer, count);
    });
    second.writeDatagram(pattern(300), to, socket.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(head, pattern(100), WaitMs);
    QCOMPARE(headPort, second.localPort());
}

void TestWSocket::udpDatagramsAreReadWithinOneDispatch()
{
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    TWSocket socket;
    Recorder recorder(socket);
    configure(socket, "udp", peer.localPort());
    socket.Connect();
    bool marked = false;
    recorder.afterRead = [&] {
        if (!std::exchange(marked, true))
            QTimer::singleShot(0, [&] { recorder.events << QStringLiteral("next turn"); });
    };
    for (int size : {10, 0, 20}) // an empty datagram is a datagram too
        peer.writeDatagram(pattern(size), QHostAddress(QHostAddress::LocalHost),
                           socket.LocalPort());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("next turn"), WaitMs);
    QCOMPARE(recorder.events,
             (QStringList{"connected 0", "data 10", "data 0", "data 20", "next turn"}));
}

void TestWSocket::udpBurstIsReadToTheEnd_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    // Each burst is many times the per-turn budget and the kernel's queue.
    QTest::newRow("64 B") << 64 << 100000;
    QTest::newRow("1400 B") << 1400 << 30000;
}

void TestWSocket::udpBurstIsReadToTheEnd()
{
    QFETCH(int, size);
    QFETCH(int, count);
    TWSocket socket;
    configure(socket, "udp", freeUdpPort());
    socket.Connect();
    checkUdpBurstIsReadToTheEnd(this, socket, socket.LocalPort(), count, size, WaitMs);
}

QTEST_GUILESS_MAIN(TestWSocket)
#include "tst_wsocket.moc"
