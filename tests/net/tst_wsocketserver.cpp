// TWSocketServer against peers the test owns on 127.0.0.1: the client list
// and its events, clients outliving the listener, UDP datagrams both ways,
// and the failures of Listen.
#include "loopback_fixture.h"
#include "net/SocketError.h"
#include "net/WSocketServer.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Each timed wait below uses this limit. The QTRY macros poll and go on as soon as their condition
// holds, so only a failing run spends the whole time.
constexpr int WaitMs = 10000;

// Makes the settings that Listen reads, so it has to run first. The default port "0" lets the
// system pick a free one; the tests read it back with LocalPort, which keeps parallel runs from
// colliding.
void configure(TWSocketServer& server, const QString& proto, const QString& port = "0",
               const QString& address = "127.0.0.1")
{
    server.SetProto(proto);
    server.SetAddr(address);
    server.SetPort(port);
}

QString label(TWSocketClient* client)
{
    return client->PeerAddr() + ':' + client->PeerPort();
}

// Gives a peer the same text that the overload above gives the server's view of it, so the two can
// be compared as strings. The port is looked up through the descriptor, so the label must be taken
// before the descriptor is closed.
QString label(const RawClient& raw)
{
    return QStringLiteral("127.0.0.1:%1").arg(localPortOf(raw.descriptor));
}

// Finds the client by pointer and gives -1 when it is not listed. Called from inside a handler, it
// shows whether the list still holds the client at that moment.
int indexOf(const TWSocketServer& server, TWSocketClient* client)
{
    for (int i = 0; i < server.ClientCount(); ++i)
        if (server.Client(i) == client) return i;
    return -1;
}

// Logs the server's client events with what the list holds while they run.
struct ClientLog
{
    // The lambdas keep this object's address, so the log has to stay where it was built: a copy
    // would receive no events.
    explicit ClientLog(TWSocketServer& server)
    {
        QObject::connect(&server, &TWSocketServer::ClientConnect, &server,
                         [this, &server](TWSocketClient* client, quint16 error) {
                             lines << QStringLiteral("connect %1 error %2 at %3 of %4")
                                          .arg(label(client))
                                          .arg(error)
                                          .arg(indexOf(server, client))
                                          .arg(server.ClientCount());
                             // Runs after the connect line is stored, so whatever the hook logs or
                             // causes comes later in the list.
                             if (onConnect) onConnect(client);
                         });
        QObject::connect(&server, &TWSocketServer::ClientDisconnect, &server,
                         [this, &server](TWSocketClient* client, quint16 error) {
                             lines << QStringLiteral("disconnect %1 error %2 at %3 of %4")
                                          .arg(label(client))
                                          .arg(error)
                                          .arg(indexOf(server, client))
                                          .arg(server.ClientCount());
                         });
    }
    QStringList lines;
    // Empty unless a test sets it. It has to be set before the peer's connection is dispatched,
    // since it is consulted once for each connect event.
    std::function<void(TWSocketClient*)> onConnect;
};

} // namespace

// QTest runs the private slots one by one, and a slot ending in _data supplies the rows for the
// slot it is named after. The class has no fields: each test builds its own server and peers, so
// nothing carries over between tests.
class TestWSocketServer : public QObject
{
    Q_OBJECT

private slots:
    void clientsAreListedInAcceptanceOrder();
    void disconnectIsQueuedWithClientStillListed_data();
    void disconnectIsQueuedWithClientStillListed();
    void peerCloseDeliversDataBeforeDisconnect();
    void heldBackClientIsReadWholeOnceLetGo();
    void clientsOutliveTheListener();
    void connectHandlerMayDeleteServerOrThrow_data();
    void connectHandlerMayDeleteServerOrThrow();
    void clientDataHandlerThatThrowsAbortsTheClient();
    void secondListenerFailsInBind_data();
    void secondListenerFailsInBind();
    void listenRejectsBadSettings_data();
    void listenRejectsBadSettings();
    void udpDatagramsBothWays();
    void udpBurstIsReadToTheEnd_data();
    void udpBurstIsReadToTheEnd();
    void localAddressesAreTheInterfaces();
};

void TestWSocketServer::clientsAreListedInAcceptanceOrder()
{
    TWSocketServer server;
    int made = 0;
    // The counter shows that the factory is called once for each accepted client; the cast further
    // down shows that its object is the one that ends up in the list.
    server.SetClientFactory([&] {
        ++made;
        return new TTcpSrvClient;
    });
    server.SetBanner("hello\r\n");
    configure(server, "tcp");
    server.Listen();
    QVERIFY(server.IsListening());
    ClientLog log(server);

    // The second peer connects after the first has been logged. With both waiting at once, the
    // test could not tell which position belongs to which peer.
    RawClient a(server.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 1, WaitMs);
    RawClient b(server.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 2, WaitMs);

    QCOMPARE(log.lines, (QStringList{"connect " + label(a) + " error 0 at 0 of 1",
                                     "connect " + label(b) + " error 0 at 1 of 2"}));
    QCOMPARE(made, 2);
    QVERIFY(qobject_cast<TTcpSrvClient*>(server.Client(1)));
    QVERIFY(server.Client(0)->IsConnected());
    // The greeting went to each client as it was accepted.
    QCOMPARE(receiveBytes(a.descriptor, 7), QByteArray("hello\r\n"));
    QCOMPARE(receiveBytes(b.descriptor, 7), QByteArray("hello\r\n"));
}

void TestWSocketServer::disconnectIsQueuedWithClientStillListed_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("peer closes") << "close";
    QTest::newRow("peer resets") << "reset";
    // This spelling selects the branch in the test that calls Close on the server's client; the
    // other two rows act on the peer's descriptor.
    QTest::newRow("server side closes") << "Close";
}

void TestWSocketServer::disconnectIsQueuedWithClientStillListed()
{
    QFETCH(QString, cause);
    TWSocketServer server;
    configure(server, "tcp");
    server.Listen();
    ClientLog log(server);
    RawClient a(server.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 1, WaitMs);
    RawClient b(server.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 2, WaitMs);
    // Becomes null when the client object is destroyed, which lets the test tell deletion from
    // mere removal from the list.
    const QPointer<TWSocketClient> first = server.Client(0);
    // Taken now because two of the three causes close the descriptor that the label is derived
    // from.
    const QString aLabel = label(a);

    if (cause == "Close") {
        // The second call checks that closing twice is harmless and does not lead to a second
        // report, which the final line count would reveal.
        first->Close();
        first->Close();
        QCOMPARE(log.lines.size(), 2); // reported later, from the event loop
        QVERIFY(!first->IsConnected());
        QVERIFY_THROWS_EXCEPTION(SocketError, first->SendStr("x"));
        // A peer that had merely received an orderly close would sit in CLOSE-WAIT until it closed
        // its own end. Reaching the closed state by itself means that a reset arrived.
        QTRY_COMPARE_WITH_TIMEOUT(tcpState(a.descriptor), TcpClosed, WaitMs);
    } else {
        if (cause == "reset") {
            // Lingering switched on with a time of zero makes close send a reset and drop unsent
            // data, instead of the usual orderly shutdown.
            linger value{1, 0};
            ::setsockopt(int(a.descriptor), SOL_SOCKET, SO_LINGER, &value, sizeof value);
        }
        ::close(int(std::exchange(a.descriptor, -1)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 3, WaitMs);
    // All three causes must give error 0, even the reset. "at 0 of 2" shows that the client is
    // still listed while its event runs.
    QCOMPARE(log.lines.last(), "disconnect " + aLabel + " error 0 at 0 of 2");
    // The object goes away after the event has been handled, so this needs a wait of its own
    // before the list is checked.
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), WaitMs);
    QCOMPARE(server.ClientCount(), 1);
    QCOMPARE(label(server.Client(0)), label(b));
    // A wrong second report would come through the event loop, so the loop is given its turn
    // before the lines are counted again.
    QVERIFY(eventLoopCaughtUp());
    QCOMPARE(log.lines.size(), 3); // once per client
}

// The peer sends 1500 bytes and closes at once, so data and close wait together. The server has to
// keep raising DataAvailable until the bytes are used up, and only then report the disconnect.
void TestWSocketServer::peerCloseDeliversDataBeforeDisconnect()
{
    TWSocketServer server;
    configure(server, "tcp");
    server.Listen();
    ClientLog log(server);
    QByteArray received;
    bool skipFirst = true; // leaves the bytes pending until the close is noticed
    log.onConnect = [&](TWSocketClient* client) {
        // The client is captured by value because it is a parameter that ends with the hook, while
        // the locals of the test can be captured by reference. As the connection's context it also
        // ends the connection when it is deleted.
        QObject::connect(client, &TWSocketClient::DataAvailable, client, [&, client] {
            // The exchange returns the old flag and clears it, so exactly one event is passed over
            // without reading.
            if (std::exchange(skipFirst, false)) return;
            char buffer[1024];
            // One read per event: the 1500 bytes come out as 1024 and then 476, which is what the
            // log is compared with.
            const int count = client->Receive(buffer, sizeof buffer);
            log.lines << QStringLiteral("data %1").arg(count);
            if (count > 0) received.append(buffer, count);
        });
    };
    RawClient a(server.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 1, WaitMs);
    const QString aLabel = label(a);
    const QByteArray sent = pattern(1500);
    QVERIFY(sendAll(a.descriptor, sent));
    ::close(int(std::exchange(a.descriptor, -1)));

    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 0, WaitMs);
    QCOMPARE(received, sent);
    // The first entry is the connect line, which is skipped here.
    QCOMPARE(log.lines.mid(1),
             (QStringList{"data 1024", "data 476", "disconnect " + aLabel + " error 0 at 0 of 1"}));
}

// A client whose reads are held back delivers nothing, and its peer is
// slowed once the buffers are full; let go, it delivers all the peer sent,
// then its departure.
void TestWSocketServer::heldBackClientIsReadWholeOnceLetGo()
{
    TWSocketServer server;
    configure(server, "tcp");
    server.Listen();
    ClientLog log(server);
    // The client is deleted after it departs, and the guard below may run later than that, so it
    // needs a pointer that turns null.
    QPointer<TWSocketClient> held;
    QByteArray received;
    log.onConnect = [&](TWSocketClient* client) {
        held = client;
        // Pausing inside the connect event takes hold before any data event has been raised for
        // this client.
        client->SetReadPaused(true);
        QObject::connect(client, &TWSocketClient::DataAvailable, client, [&, client] {
            char buffer[1024];
            const int count = client->Receive(buffer, sizeof buffer);
            if (count > 0) received.append(buffer, count);
        });
    };
    RawClient a(server.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 1, WaitMs);
    const QString aLabel = label(a);
    // Far more than the client buffers: the sender waits for the reads.
    const QByteArray sent = pattern(4 * 1024 * 1024);
    // The sending needs a thread of its own: it blocks once the buffers are full, and the event
    // loop that empties them runs on the test's thread. From here on the descriptor belongs to the
    // sender, which is why the label was taken before.
    std::thread sender([&a, &sent] {
        sendAll(a.descriptor, sent);
        ::close(int(std::exchange(a.descriptor, -1)));
    });
    // A failed check returns from the test early, and destroying a thread that was not joined ends
    // the process. Being declared after the thread, the guard runs before its destructor. It
    // closes the client first, as the join could otherwise wait for a send that nobody reads.
    const auto joinSender = qScopeGuard([&] {
        if (held) held->Close(); // a send still waiting fails then
        sender.join();
    });
    // With the loop caught up, neither data nor a departure may have come through the pause.
    QVERIFY(eventLoopCaughtUp());
    QVERIFY(received.isEmpty());
    QCOMPARE(server.ClientCount(), 1);

    // Each event takes at most 1024 bytes, so the 4194304 bytes need at least 4096 events before
    // the disconnect may be reported.
    held->SetReadPaused(false);
    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 0, WaitMs);
    QCOMPARE(received.size(), sent.size());
    QVERIFY(received == sent);
    QCOMPARE(log.lines.last(), "disconnect " + aLabel + " error 0 at 0 of 1");
}

void TestWSocketServer::clientsOutliveTheListener()
{
    TWSocketServer server;
    configure(server, "tcp");
    server.Listen();
    const quint16 port = server.LocalPort();
    RawClient a(port);
    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 1, WaitMs);
    TWSocketClient* client = server.Client(0);
    QByteArray received;
    connect(client, &TWSocketClient::DataAvailable, this, [&] {
        char buffer[1024];
        const int count = client->Receive(buffer, sizeof buffer);
        if (count > 0) received.append(buffer, count);
    });

    // Closes the listener alone. The accepted client must stay connected and work in both
    // directions, as the exchange below shows.
    server.Close();
    QVERIFY(!server.IsListening());
    QCOMPARE(RawClient(port).descriptor, qintptr(-1)); // nobody listens any more

    QVERIFY(sendAll(a.descriptor, "ping"));
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("ping"), WaitMs);
    QCOMPARE(client->SendStr("pong"), 4);
    QCOMPARE(receiveBytes(a.descriptor, 4), QByteArray("pong"));

    // The port is free again at once, and the old client is still listed.
    configure(server, "tcp", QString::number(port));
    // The surviving client's connection still has this port as its local end, so the call shows
    // that such a connection does not keep a new listener from binding.
    server.Listen();
    QCOMPARE(server.LocalPort(), port);
    QCOMPARE(server.ClientCount(), 1);
}

void TestWSocketServer::connectHandlerMayDeleteServerOrThrow_data()
{
    QTest::addColumn<bool>("deleteServer");
    QTest::newRow("deleteLater") << true;
    // The component closes the client rather than let Qt's loop see it.
    QTest::newRow("throw") << false;
}

void TestWSocketServer::connectHandlerMayDeleteServerOrThrow()
{
    QFETCH(bool, deleteServer);
    // On the heap because one row has the server delete itself through deleteLater. The pointer
    // turns null then, and the delete at the end does nothing; in the other row that delete frees
    // the server.
    QPointer<TWSocketServer> server = new TWSocketServer;
    configure(*server, "tcp");
    server->Listen();
    bool raised = false;
    connect(server, &TWSocketServer::ClientConnect, this, [&] {
        // Set before the handler acts, since the throwing row leaves the handler at the next
        // statement.
        raised = true;
        if (deleteServer)
            server->deleteLater();
        else
            throw SocketError(QStringLiteral("handler failed"));
    });
    RawClient a(server->LocalPort());
    QTRY_VERIFY_WITH_TIMEOUT(raised, WaitMs);
    // In the first row the server itself has to vanish. In the second it must stay and keep
    // listening, with the failed client taken off its list.
    if (deleteServer)
        QTRY_VERIFY_WITH_TIMEOUT(server.isNull(), WaitMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(server->ClientCount() == 0 && server->IsListening(), WaitMs);
    // Either way the link is reset.
    QTRY_COMPARE_WITH_TIMEOUT(tcpState(a.descriptor), TcpClosed, WaitMs);
    delete server;
}

void TestWSocketServer::clientDataHandlerThatThrowsAbortsTheClient()
{
    TWSocketServer server;
    configure(server, "tcp");
    server.Listen();
    ClientLog log(server);
    log.onConnect = [](TWSocketClient* client) {
        QObject::connect(client, &TWSocketClient::DataAvailable, client,
                         [] { throw SocketError(QStringLiteral("handler failed")); });
    };
    RawClient a(server.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 1, WaitMs);
    const QString aLabel = label(a);
    QVERIFY(sendAll(a.descriptor, "boom"));
    // The process carries on: the client is reset and reported gone, as a
    // TWSocket is closed when a handler of its events fails.
    QTRY_COMPARE_WITH_TIMEOUT(tcpState(a.descriptor), TcpClosed, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 0, WaitMs);
    QCOMPARE(log.lines.last(), "disconnect " + aLabel + " error 0 at 0 of 1");
    // A fresh peer shows that the server still accepts after the failure. It sends nothing, so the
    // throwing handler attached to it does not run.
    RawClient b(server.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(server.ClientCount(), 1, WaitMs);
}

void TestWSocketServer::secondListenerFailsInBind_data()
{
    QTest::addColumn<QString>("proto");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("udp") << "udp";
}

void TestWSocketServer::secondListenerFailsInBind()
{
    QFETCH(QString, proto);
    TWSocketServer first, second;
    configure(first, proto);
    first.Listen();
    // The second server asks for the very port the first was given, so the clash is certain
    // without a fixed port number in the test.
    configure(second, proto, QString::number(first.LocalPort()));
    try {
        second.Listen();
        QFAIL("the port was shared");
    } catch (const SocketError& e) {
        // The whole text is compared, line break included. The number is the Winsock code for an
        // address in use, not the system's own errno value.
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Error 10048 in function Bind\r\nAddress already in use"));
    }
    QVERIFY(!second.IsListening());
    QVERIFY(first.IsListening());
}

void TestWSocketServer::listenRejectsBadSettings_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    // With both settings empty the message has to be the one about the port, which pins the order
    // of the two checks.
    QTest::newRow("no port, port first") << ""
                                         << ""
                                         << "Listen: No Port Specified";
    // A single space counts as no address. The port is valid here, so the check of the address is
    // reached.
    QTest::newRow("no address") << " "
                                << "0"
                                << "Listen: No IP Address Specified";
    QTest::newRow("port above 65535") << "127.0.0.1"
                                      << "99999"
                                      << "Listen: Port '99999' is out of range (0-65535)";
    QTest::newRow("unknown service") << "127.0.0.1"
                                     << "no-such-service"
                                     << "no-such-service";
}

void TestWSocketServer::listenRejectsBadSettings()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, message);
    TWSocketServer server;
    configure(server, "tcp", port, address);
    try {
        server.Listen();
        QFAIL("no error");
    } catch (const SocketError& e) {
        const QString what = QString::fromUtf8(e.what());
        // Messages that start with "Listen:" must match exactly; for the unknown service it is
        // enough that the text names the service.
        QVERIFY2(message.startsWith("Listen:") ? what == message : what.contains(message),
                 qPrintable(what));
    }
    QVERIFY(!server.IsListening());
}

void TestWSocketServer::udpDatagramsBothWays()
{
    TWSocketServer server;
    configure(server, "udp");
    server.Listen();
    QUdpSocket peer;
    // Binding before sending gives the peer a known port, which the server must report as the
    // sender of each datagram.
    QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QString peerLabel = QStringLiteral("127.0.0.1:%1").arg(peer.localPort());

    QStringList log;
    connect(&server, &TWSocketServer::DataAvailable, this, [&] {
        // Larger than any UDP payload over IPv4, so no datagram is cut short.
        QByteArray datagram(65536, '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        const int count = server.ReceiveFrom(datagram.data(), 65536, &from, &fromPort);
        log << QStringLiteral("%1 from %2:%3").arg(count).arg(from.toString()).arg(fromPort);
        // The first datagram queues a timer for the next turn of the loop. Its line standing last
        // in the log proves that the other datagrams were read before the loop got back to its
        // timers.
        if (log.size() == 1)
            QTimer::singleShot(0, this, [&] { log << QStringLiteral("next turn"); });
    });
    // Waiting before the loop runs: all are read within one dispatch.
    const QHostAddress to(QHostAddress::LocalHost);
    peer.writeDatagram(pattern(2000), to, server.LocalPort());
    // An empty datagram is a real one: it is reported with a count of 0, unlike the -1 that a
    // closed server returns.
    peer.writeDatagram(QByteArray(), to, server.LocalPort());
    // The largest payload over IPv4: 65535 bytes of packet less 20 for the IP header and 8 for the
    // UDP header.
    peer.writeDatagram(pattern(65507), to, server.LocalPort());
    QTRY_VERIFY_WITH_TIMEOUT(log.contains("next turn"), WaitMs);
    QCOMPARE(log, (QStringList{"2000 from " + peerLabel, "0 from " + peerLabel,
                               "65507 from " + peerLabel, "next turn"}));

    // Replies leave from the listening port, an empty one too.
    server.SendTo(to, peer.localPort(), "reply");
    server.SendTo(to, peer.localPort(), QByteArray());
    quint16 fromPort = 0;
    QCOMPARE(receiveDatagram(peer, &fromPort), QByteArray("reply"));
    QCOMPARE(fromPort, server.LocalPort());
    QCOMPARE(receiveDatagram(peer, &fromPort), QByteArray());
    QCOMPARE(fromPort, server.LocalPort());

    // Only what fits in one datagram is sent.
    QVERIFY_THROWS_EXCEPTION(SocketError, server.SendTo(to, peer.localPort(), pattern(65508)));
    // The refused 65508 bytes would make a packet of 65536 with its headers, one too many. This
    // send shows that the refusal leaves the socket usable.
    server.SendTo(to, peer.localPort(), pattern(65507));
    QCOMPARE(receiveDatagram(peer).size(), 65507);

    server.Close();
    QVERIFY_THROWS_EXCEPTION(SocketError, server.SendTo(to, peer.localPort(), "late"));
    // After Close, receiving reports -1 where sending throws.
    QCOMPARE(server.ReceiveFrom(nullptr, 0, nullptr, nullptr), -1);
}

void TestWSocketServer::udpBurstIsReadToTheEnd_data()
{
    QTest::addColumn<int>("size");
    // The counts fall as the sizes rise, yet the volume still grows: 64 × 100000 is 6.4 million
    // bytes, 16384 × 4000 about 65.5 million.
    QTest::addColumn<int>("count");
    // Each burst is many times the per-turn budget and the kernel's queue.
    QTest::newRow("64 B") << 64 << 100000;
    QTest::newRow("1400 B") << 1400 << 30000;
    QTest::newRow("16 KB") << 16384 << 4000;
}

void TestWSocketServer::udpBurstIsReadToTheEnd()
{
    QFETCH(int, size);
    QFETCH(int, count);
    TWSocketServer server;
    configure(server, "udp");
    server.Listen();
    checkUdpBurstIsReadToTheEnd(this, server, server.LocalPort(), count, size, WaitMs);
}

// The interfaces' addresses, each once, IPv4 before IPv6, the loopbacks
// among them; a link-local IPv6 address carries its scope.
void TestWSocketServer::localAddressesAreTheInterfaces()
{
    const QStringList list = localIPList();
    QVERIFY(list.contains(QStringLiteral("127.0.0.1")));
    // A host may run without IPv6, so its loopback is demanded only where it can be used.
    if (loopbackAvailable(QHostAddress(QHostAddress::LocalHostIPv6)))
        QVERIFY(list.contains(QStringLiteral("::1")));
    bool ipv6Seen = false;
    for (const QString& address : list) {
        QHostAddress parsed;
        QVERIFY2(parsed.setAddress(address), qPrintable(address));
        // Parsing and printing again must give the same text, so the list holds addresses in Qt's
        // own spelling.
        QCOMPARE(parsed.toString(), address);
        const bool ipv6 = parsed.protocol() == QAbstractSocket::IPv6Protocol;
        QVERIFY2(ipv6 || !ipv6Seen, qPrintable(address + " comes after an IPv6 address"));
        ipv6Seen = ipv6Seen || ipv6;
        if (ipv6 && parsed.isLinkLocal())
            QVERIFY2(!parsed.scopeId().isEmpty(), qPrintable(address));
    }
    // A set drops duplicates, so the sizes agree only when each address is listed once.
    QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), list.size());
}

// Runs the tests under a QCoreApplication: sockets and timers need an event loop, but no display.
QTEST_GUILESS_MAIN(TestWSocketServer)
#include "tst_wsocketserver.moc"
