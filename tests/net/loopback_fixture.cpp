// Loopback peers for the net tests.
#include "loopback_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int WaitMs = 10000;
}

RawListener::RawListener()
{
    listen(QHostAddress(QHostAddress::LocalHost), 0);
}

RawListener::~RawListener()
{
    // Peers that were never handed out are closed here too. Those closed by closePeer have left
    // the list, so none is closed twice.
    for (qintptr descriptor : accepted)
        ::close(int(descriptor));
}

// handedOut is the index of the next descriptor to give. With two accepted and one given,
// accepted.at(1) is returned and handedOut becomes 2. The wait runs the event loop, which is what
// lets incomingConnection fill the list.
qintptr RawListener::waitForPeer()
{
    if (!QTest::qWaitFor([this] { return accepted.size() > handedOut; }, WaitMs)) return -1;
    return accepted.at(handedOut++);
}

void RawListener::closePeer(qintptr descriptor, bool reset)
{
    // A descriptor not in the list is left alone, so a second call does nothing.
    if (!accepted.removeOne(descriptor)) return;
    // Later entries have moved down one place, so the index follows them. The descriptor must have
    // come from waitForPeer, or the index would slip back onto one already given.
    --handedOut;
    if (reset) {
        // Lingering on with zero seconds makes close drop unsent data and send a reset instead of
        // a FIN.
        linger value{1, 0};
        ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &value, sizeof value);
    }
    ::close(int(descriptor));
}

void RawListener::incomingConnection(qintptr descriptor)
{
    // No QTcpSocket is made, so Qt neither reads from the connection nor lists it as pending.
    accepted << descriptor;
}

bool eventLoopCaughtUp()
{
    QTcpServer server;
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0)) return false;
    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000)) return false;
    // Declared after server, which is its parent, so it is deleted first and the server does not
    // delete it again.
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    accepted->write("!");
    return QTest::qWaitFor([&] { return client.bytesAvailable() > 0; }, 5000);
}

namespace {

// The receive queue of the TCP socket bound to 127.0.0.1:port; -1 if none.
qint64 kernelReceiveQueue(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return -1;
    const QByteArray local =
        QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    table.readLine(); // the heading
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() < 5 || fields[1] != local) continue;
        // This field is tx:rx in hex, so 00000000:0000000A gives 10. The first row with this local
        // end wins.
        return fields[4].split(':').value(1).toLongLong(nullptr, 16);
    }
    return -1;
}

} // namespace

bool waitForKernelQueue(quint16 port, qint64 count)
{
    QElapsedTimer timer;
    timer.start();
    // A socket not listed yet reads as -1 and is waited for like a short queue.
    while (kernelReceiveQueue(port) < count) {
        if (timer.elapsed() > 5000) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The port is released when probe goes out of scope, so another process could take it before the
// caller binds it.
quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.serverPort();
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress);
    return probe.localPort();
}

RawClient::RawClient(quint16 port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes the handshake from the listen backlog, so a listener in this same
    // thread need not accept first.
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        descriptor = s;
    else
        ::close(s);
}

RawClient::~RawClient()
{
    if (descriptor >= 0) ::close(int(descriptor));
}

quint16 localPortOf(qintptr descriptor)
{
    // Zeroed, so a failed call yields port 0.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(int(descriptor), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

quint16 peerPortOf(qintptr descriptor)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// One send may take just part of the data, so at moves on by what was taken. This thread reads
// nothing meanwhile: data larger than the socket buffers needs a reader in another thread.
bool sendAll(qintptr descriptor, const QByteArray& data)
{
    qsizetype at = 0;
    while (at < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end the
        // test process.
        const ssize_t sent =
            ::send(int(descriptor), data.constData() + at, size_t(data.size() - at), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += sent;
    }
    return true;
}

QByteArray receiveBytes(qintptr descriptor, qsizetype count)
{
    QByteArray received;
    bool ended = false;
    // Each poll drains the queue without blocking, so the result can be longer than count.
    const bool done = QTest::qWaitFor(
        [&] {
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::recv(int(descriptor), buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) received.append(buffer, n);
                // Zero is an orderly end and other errors, such as a reset, end the stream too.
                // EAGAIN just means nothing has arrived yet.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ended = true;
                if (n <= 0) break;
            }
            return ended || received.size() >= count;
        },
        WaitMs);
    Q_UNUSED(done) // the caller compares what arrived
    return received;
}

QByteArray receiveDatagram(QUdpSocket& peer, quint16* fromPort)
{
    if (!peer.hasPendingDatagrams() &&
        !QTest::qWaitFor([&] { return peer.hasPendingDatagrams(); }, WaitMs))
        return "<none>";
    QByteArray datagram(peer.pendingDatagramSize(), '\0');
    peer.readDatagram(datagram.data(), datagram.size(), nullptr, fromPort);
    return datagram;
}

UdpBurst::UdpBurst(quint16 port, int count, int size) : total(count)
{
    // Started in the body, once sent and total are set. The thread uses this object, hence the
    // join in the destructor.
    thread = std::thread([this, port, count, size] {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QByteArray bytes = datagram(0, size);
        for (int i = 0; i < count; ++i) {
            const QByteArray number = QByteArray::number(i, 16).rightJustified(8, '0');
            // Just the eight digits change between datagrams, which keeps the loop fast: number 26
            // is 0000001a.
            std::memcpy(bytes.data(), number.constData(), 8);
            ::sendto(s, bytes.constData(), size_t(size), 0, reinterpret_cast<sockaddr*>(&address),
                     sizeof address);
            // Counts attempts, whatever sendto returned, so finished() becomes true even if some
            // were refused.
            sent = i + 1;
        }
        ::close(s);
    });
}

UdpBurst::~UdpBurst()
{
    thread.join();
}

QByteArray UdpBurst::datagram(int number, int size)
{
    // datagram(26, 12) is 0000001a followed by the pattern bytes 0, 7, 14, 21.
    QByteArray bytes = QByteArray::number(number, 16).rightJustified(8, '0');
    return bytes + pattern(size - 8);
}

void UdpBurst::waitSent(int count) const
{
    // The second test ends the wait when count exceeds the size of the burst.
    while (sent < count && sent < total)
        std::this_thread::yield();
}

// The expected datagram is rebuilt from the number it carries, so a wrong length counts as damage.
// Gaps are no fault, since the kernel may drop: 3 then 7 passes, but 7 then 5 is noted and last
// stays 7.
void BurstTally::take(const QByteArray& datagram)
{
    bool ok = false;
    const int number = datagram.left(8).toInt(&ok, 16);
    if (!ok || datagram != UdpBurst::datagram(number, size))
        faults << QStringLiteral("a damaged datagram after %1").arg(last);
    else if (number <= last)
        faults << QStringLiteral("datagram %1 after %2").arg(number).arg(last);
    else
        last = number;
    // Faulty ones count too, so the total can be compared with sent minus dropped.
    ++received;
}

qint64 udpDrops(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly)) return -1;
    // Its size reads as 0, so it is read to the end rather than line by line.
    const QList<QByteArray> lines = table.readAll().split('\n');
    // Matches the port on whatever local address: 5353 becomes :14E9. The drop count in the last
    // column is decimal, unlike the port.
    const QByteArray ending = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st tx:rx tr tm retrnsmt uid timeout inode ref pointer drops
        if (fields.size() >= 13 && fields.at(1).endsWith(ending)) return fields.last().toLongLong();
    }
    return -1;
}

int tcpState(qintptr descriptor)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    // Asking for TCP_INFO consumes no data, so unread bytes stay in the queue.
    if (::getsockopt(int(descriptor), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return -1;
    return info.tcpi_state;
}

// As 7 is odd, each full block of 256 bytes holds every value once. Adding i / 256 shifts each
// block by one: byte 0 is 0, byte 256 is 1. The sequence repeats after 65536 bytes.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

bool loopbackAvailable(const QHostAddress& address)
{
    QUdpSocket probe;
    // Binding fails when no interface has the address; port 0 rules out a clash with a port in
    // use.
    return probe.bind(address, 0);
}
