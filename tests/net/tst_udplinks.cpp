// The UDP choices on real sockets in a network of the test's own, against
// a python3 peer: broadcast and its replies, multicast groups joined and
// left (any-source and source-specific, IPv4 and IPv6), group sends on the
// chosen interface with the chosen TTL, a client that hears its peer alone,
// the client's local address, and the receive buffer against a burst.
#include "net/SocketError.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "ownnetwork_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace {

struct Heard
{
    QByteArray data;
    QString from;
    quint16 port = 0;
};

// Every datagram a socket reads, in order.
template <class Socket> QList<Heard>* hearAll(Socket* socket)
{
    auto* heard = new QList<Heard>;
    QObject::connect(socket, &Socket::DataAvailable, socket, [socket, heard] {
        char buffer[65536];
        QHostAddress from;
        quint16 port = 0;
        const int n = socket->ReceiveFrom(buffer, sizeof buffer, &from, &port);
        if (n >= 0) heard->append({QByteArray(buffer, n), from.toString(), port});
    });
    QObject::connect(socket, &QObject::destroyed, [heard] { delete heard; });
    return heard;
}

QList<QByteArray> fields(const QByteArray& line)
{
    return line.split(' ');
}

void sendOnce(const QStringList& arguments)
{
    PythonPeer sender(QStringList{QStringLiteral("send")} + arguments);
    QCOMPARE(fields(sender.nextLine()).value(0), QByteArray("sent"));
}

UdpOptions withGroups(const QString& interfaceName, QList<MulticastGroup> groups)
{
    UdpOptions options;
    options.multicastInterface = interfaceName;
    options.groups = std::move(groups);
    return options;
}

// The largest receive buffer the system grants without a privilege, in
// bytes as a socket reports it (twice net.core.rmem_max).
int systemCap()
{
    QFile file(QStringLiteral("/proc/sys/net/core/rmem_max"));
    return file.open(QIODevice::ReadOnly) ? 2 * file.readAll().trimmed().toInt() : 0;
}

} // namespace

class TestUdpLinks : public QObject
{
    Q_OBJECT
private slots:
    void broadcastNeedsTheChoiceAndHearsReplies_data();
    void broadcastNeedsTheChoiceAndHearsReplies();
    void joinedGroupIsHeardUntilLeft_data();
    void joinedGroupIsHeardUntilLeft();
    void groupSendGoesOutOnTheChosenInterface_data();
    void groupSendGoesOutOnTheChosenInterface();
    void clientHearsItsPeerAloneWhenChosen_data();
    void clientHearsItsPeerAloneWhenChosen();
    void clientStartsFromTheChosenAddress_data();
    void clientStartsFromTheChosenAddress();
    void largerReceiveBufferRidesOutABurst();
};

void TestUdpLinks::broadcastNeedsTheChoiceAndHearsReplies_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("subnet") << QStringLiteral("10.9.0.255");
    QTest::newRow("limited") << QStringLiteral("255.255.255.255");
}

void TestUdpLinks::broadcastNeedsTheChoiceAndHearsReplies()
{
    QFETCH(QString, target);
    PythonPeer peer({QStringLiteral("recv"), QStringLiteral("41000")});
    QCOMPARE(peer.nextLine(), QByteArray("ready"));
    TWSocket client;
    QList<Heard>* heard = hearAll(&client);
    client.SetProto(Protocol::Udp);
    client.SetAddr(target);
    client.SetPort(QStringLiteral("41000"));
    client.Connect();
    // The system refuses a broadcast the socket was not allowed.
    try {
        client.SendStr("no");
        QFAIL("a broadcast went without the choice");
    } catch (const SocketError& error) {
        QCOMPARE(error.code(), 10013);
    }
    UdpOptions options;
    options.broadcast = true;
    client.SetUdpOptions(options); // at once, on the open socket
    client.SendStr("hello");
    const QList<QByteArray> got = fields(peer.nextLine());
    QCOMPARE(got.value(1), QByteArray("hello").toHex());
    // The reply names the host that sent it, not the broadcast address.
    QTRY_COMPARE(heard->size(), 1);
    QCOMPARE(heard->at(0).data, QByteArray("re:hello"));
    QVERIFY(heard->at(0).from.startsWith(QStringLiteral("10.9.0.")));
    QCOMPARE(heard->at(0).from, QString::fromLatin1(got.value(2)));
}

void TestUdpLinks::joinedGroupIsHeardUntilLeft_data()
{
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("source"); // empty: any source
    QTest::addColumn<QString>("stranger");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("unicast");
    QTest::newRow("IPv4 any source") << "0.0.0.0"
                                     << "239.1.2.3"
                                     << ""
                                     << ""
                                     << "10.9.0.2"
                                     << "127.0.0.1";
    QTest::newRow("IPv4 on a dual-stack socket") << "::"
                                                 << "239.1.2.4"
                                                 << ""
                                                 << ""
                                                 << "10.9.0.2"
                                                 << "127.0.0.1";
    QTest::newRow("IPv4 source-specific") << "0.0.0.0"
                                          << "232.1.2.3"
                                          << "10.9.0.2"
                                          << "10.9.0.1"
                                          << "10.9.0.2"
                                          << "127.0.0.1";
    QTest::newRow("IPv6 any source") << "::"
                                     << "ff15::1234"
                                     << ""
                                     << ""
                                     << "fd09::2"
                                     << "::1";
    QTest::newRow("IPv6 source-specific") << "::"
                                          << "ff35::1234"
                                          << "fd09::2"
                                          << "fd09::1"
                                          << "fd09::2"
                                          << "::1";
}

// A source-specific group hears its source alone: a stranger's datagram
// sent first is not the first one read. Once left, a datagram to the group
// is not read before one sent after it to the socket's own address.
void TestUdpLinks::joinedGroupIsHeardUntilLeft()
{
    QFETCH(QString, bound);
    QFETCH(QString, group);
    QFETCH(QString, source);
    QFETCH(QString, stranger);
    QFETCH(QString, sender);
    QFETCH(QString, unicast);
    TWSocketServer server;
    QList<Heard>* heard = hearAll(&server);
    server.SetProto(Protocol::Udp);
    server.SetAddr(bound);
    server.SetPort(QStringLiteral("41001"));
    MulticastGroup joined{QHostAddress(group), QHostAddress(source)};
    server.SetUdpOptions(withGroups(QStringLiteral("va"), {joined}));
    server.Listen();

    if (!stranger.isEmpty())
        sendOnce(
            {stranger, group, QStringLiteral("41001"), QStringLiteral("73"), QStringLiteral("va")});
    sendOnce({sender, group, QStringLiteral("41001"), QStringLiteral("6a6f696e6564"),
              QStringLiteral("va")});
    QTRY_VERIFY(!heard->isEmpty());
    QCOMPARE(heard->at(0).data, QByteArray("joined"));
    QCOMPARE(heard->at(0).from, sender);

    heard->clear();
    server.SetUdpOptions(withGroups(QStringLiteral("va"), {}));
    sendOnce(
        {sender, group, QStringLiteral("41001"), QStringLiteral("6c656674"), QStringLiteral("va")});
    sendOnce({unicast, unicast, QStringLiteral("41001"), QStringLiteral("6d65")});
    QTRY_VERIFY(!heard->isEmpty());
    QCOMPARE(heard->at(0).data, QByteArray("me"));
}

void TestUdpLinks::groupSendGoesOutOnTheChosenInterface_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<int>("hops");
    // The default route is va's: a group send on lo goes there only when chosen.
    QTest::newRow("IPv4 on lo, TTL 7") << "239.2.3.4"
                                       << "lo" << 7;
    QTest::newRow("IPv6 on va, hop limit 9") << "ff15::4321"
                                             << "va" << 9;
}

void TestUdpLinks::groupSendGoesOutOnTheChosenInterface()
{
    QFETCH(QString, group);
    QFETCH(QString, interfaceName);
    QFETCH(int, hops);
    PythonPeer peer({QStringLiteral("recv"), QStringLiteral("41002"), group, interfaceName});
    QCOMPARE(peer.nextLine(), QByteArray("ready"));
    TWSocket client;
    client.SetProto(Protocol::Udp);
    client.SetAddr(group);
    client.SetPort(QStringLiteral("41002"));
    UdpOptions options;
    options.multicastInterface = interfaceName;
    options.multicastHops = hops;
    client.SetUdpOptions(options);
    client.Connect();
    client.SendStr("group");
    const QList<QByteArray> got = fields(peer.nextLine());
    QCOMPARE(got.value(0), QByteArray("got"));
    QCOMPARE(got.value(1), QByteArray("group").toHex());
    QCOMPARE(got.value(4).toInt(), hops);
}

void TestUdpLinks::clientHearsItsPeerAloneWhenChosen_data()
{
    QTest::addColumn<bool>("onlyFromPeer");
    QTest::newRow("any sender (the default)") << false;
    QTest::newRow("the peer alone") << true;
}

void TestUdpLinks::clientHearsItsPeerAloneWhenChosen()
{
    QFETCH(bool, onlyFromPeer);
    PythonPeer peer({QStringLiteral("recv"), QStringLiteral("41003")});
    QCOMPARE(peer.nextLine(), QByteArray("ready"));
    TWSocket client;
    QList<Heard>* heard = hearAll(&client);
    client.SetProto(Protocol::Udp);
    client.SetAddr(QStringLiteral("10.9.0.1"));
    client.SetPort(QStringLiteral("41003"));
    client.SetLocalPort(QStringLiteral("41004"));
    UdpOptions options;
    options.onlyFromPeer = onlyFromPeer;
    client.SetUdpOptions(options);
    client.Connect();
    sendOnce({QStringLiteral("10.9.0.2"), QStringLiteral("10.9.0.1"), QStringLiteral("41004"),
              QStringLiteral("737472616e676572")});
    client.SendStr("hi"); // the peer answers
    QTRY_VERIFY(!heard->isEmpty());
    QCOMPARE(heard->at(0).data, onlyFromPeer ? QByteArray("re:hi") : QByteArray("stranger"));
    if (onlyFromPeer) QCOMPARE(heard->at(0).from, QStringLiteral("10.9.0.1"));
}

void TestUdpLinks::clientStartsFromTheChosenAddress_data()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::newRow("UDP") << Protocol::Udp;
    QTest::newRow("TCP") << Protocol::Tcp;
}

void TestUdpLinks::clientStartsFromTheChosenAddress()
{
    QFETCH(Protocol, protocol);
    const bool udp = protocol == Protocol::Udp;
    PythonPeer peer(
        {udp ? QStringLiteral("recv") : QStringLiteral("tcp"), QStringLiteral("41005")});
    QCOMPARE(peer.nextLine(), QByteArray("ready"));
    TWSocket client;
    bool connected = false;
    QObject::connect(&client, &TWSocket::SessionConnected, &client,
                     [&connected](quint16 error) { connected = error == 0; });
    client.SetProto(protocol);
    client.SetAddr(QStringLiteral("10.9.0.1"));
    client.SetPort(QStringLiteral("41005"));
    // An address of the other family cannot reach the peer.
    client.SetLocalAddr(QStringLiteral("fd09::2"));
    QVERIFY_THROWS_EXCEPTION(SocketError, client.Connect());
    client.SetLocalAddr(QStringLiteral("10.9.0.2"));
    client.Connect();
    QTRY_VERIFY(connected);
    if (udp) client.SendStr("x");
    const QList<QByteArray> got = fields(peer.nextLine());
    QCOMPARE(got.value(2), QByteArray("10.9.0.2"));
    QCOMPARE(client.Ends().localAddress, QHostAddress(QStringLiteral("10.9.0.2")));
}

// The burst arrives while nothing reads (the test waits for the sender
// without turning the event loop); then every datagram is either read or
// counted as dropped. The larger buffer is as large as the system grants
// (net.core.rmem_max caps it where the user may not force it).
void TestUdpLinks::largerReceiveBufferRidesOutABurst()
{
    constexpr int Burst = 1000;
    qint64 dropped[2] = {};
    int granted[2] = {};
    for (int large = 0; large < 2; ++large) {
        TWSocketServer server;
        QList<Heard>* heard = hearAll(&server);
        server.SetProto(Protocol::Udp);
        server.SetAddr(QStringLiteral("127.0.0.1"));
        server.SetPort(QStringLiteral("41006"));
        UdpOptions options;
        options.receiveBufferBytes = large ? 8 << 20 : 0;
        server.SetUdpOptions(options);
        server.Listen();
        granted[large] = server.ReceiveBufferBytes();
        if (!large && systemCap() <= granted[0])
            QSKIP("the system grants no receive buffer larger than its default");
        if (large) QVERIFY(granted[1] > granted[0]);
        PythonPeer sender({QStringLiteral("send"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("127.0.0.1"), QStringLiteral("41006"),
                           QByteArray(1000, 'b').toHex(), QStringLiteral(""),
                           QString::number(Burst)});
        QVERIFY(sender.finished());
        QTRY_COMPARE(heard->size() + server.DatagramsDropped(), qint64(Burst));
        dropped[large] = server.DatagramsDropped();
    }
    QVERIFY2(dropped[0] > 0, "the default buffer held the whole burst: no test");
    QVERIFY2(dropped[1] < dropped[0],
             qPrintable(QStringLiteral("%1 dropped with %2 bytes, %3 with %4")
                            .arg(dropped[1])
                            .arg(granted[1])
                            .arg(dropped[0])
                            .arg(granted[0])));
    // 4 MiB hold the whole burst.
    if (granted[1] >= 4 << 20) QCOMPARE(dropped[1], qint64(0));
}

int main(int argc, char** argv)
{
    enterOwnNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    TestUdpLinks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_udplinks.moc"
