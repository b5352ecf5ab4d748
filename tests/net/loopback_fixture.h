// Loopback peers the net tests own: a listener that hands over bare
// descriptors, free ports, blocking helpers on descriptors, and the kernel's
// view of a TCP connection (to tell a reset from an orderly close).
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTest>
#include <atomic>
#include <thread>

// Listens on 127.0.0.1 (port chosen by the system) and keeps each accepted
// connection as a bare descriptor, so the test alone decides when it is
// read, written or closed. Closes them all when destroyed.
class RawListener : public QTcpServer
{
public:
    RawListener();
    ~RawListener() override;

    // The next accepted descriptor, waiting for it; -1 when none comes.
    qintptr waitForPeer();
    // Closes one accepted descriptor now, with a reset or an orderly close.
    void closePeer(qintptr descriptor, bool reset);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QList<qintptr> accepted;
    qsizetype handedOut = 0;
};

// Runs the event loop until a byte written over a fresh loopback connection
// has come through it. Every socket notice, posted event and zero timer due
// at the call has been handled by then: what a test expects not to happen
// and has not happened by then is not on its way. False on time-out.
bool eventLoopCaughtUp();
// Blocks, without running the event loop, until the TCP socket bound to
// 127.0.0.1:port holds at least count unread bytes in the kernel's queue
// (Linux's /proc/net/tcp). False on time-out.
bool waitForKernelQueue(quint16 port, qint64 count);

// Whether this machine has the loopback address (::1 may be missing).
class QHostAddress;
bool loopbackAvailable(const QHostAddress& address);

// Ports free on 127.0.0.1 at the time of the call.
quint16 freeTcpPort();
quint16 freeUdpPort();

// A blocking TCP connection to 127.0.0.1:port, closed when destroyed;
// descriptor is -1 when the connection was refused.
struct RawClient
{
    explicit RawClient(quint16 port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    qintptr descriptor = -1;
};
// The port of this end and of the other end of a connected descriptor.
quint16 localPortOf(qintptr descriptor);
quint16 peerPortOf(qintptr descriptor);
// Sends everything (blocking).
bool sendAll(qintptr descriptor, const QByteArray& data);
// Collects count bytes, running the event loop meanwhile; fewer on time-out
// or when the stream ends.
QByteArray receiveBytes(qintptr descriptor, qsizetype count);

// The next datagram on peer (running the event loop until it comes), and
// its sender's port; "<none>" on time-out.
class QUdpSocket;
QByteArray receiveDatagram(QUdpSocket& peer, quint16* fromPort = nullptr);

// Sends count datagrams of size bytes (at least 8) to 127.0.0.1:port from a
// thread of its own, as fast as the kernel takes them, so that a receiver
// that reads one at a time overflows its queue. Each starts with its number.
class UdpBurst
{
public:
    UdpBurst(quint16 port, int count, int size);
    ~UdpBurst(); // waits for the thread
    UdpBurst(const UdpBurst&) = delete;
    UdpBurst& operator=(const UdpBurst&) = delete;

    static QByteArray datagram(int number, int size);
    // Blocks (without running the event loop) until count have been sent.
    void waitSent(int count) const;
    bool finished() const { return sent == total; }

private:
    std::atomic<int> sent{0};
    int total;
    std::thread thread;
};

// Counts the datagrams of a burst as they are read, and notes each one that
// is damaged, repeated or out of order.
struct BurstTally
{
    explicit BurstTally(int size) : size(size) {}
    void take(const QByteArray& datagram);
    qint64 received = 0;
    QStringList faults;

private:
    int size;
    int last = -1;
};

// What the kernel dropped, for want of room in the queue, on the UDP socket
// bound to port (from Linux's /proc/net/udp); -1 when it is not listed.
qint64 udpDrops(quint16 port);

// A sender faster than the reader: every datagram the kernel kept is read,
// in order and whole, once the sender stops. The component (TWSocket or
// TWSocketServer) is bound to port and read one datagram per data event.
template <typename Component>
void checkUdpBurstIsReadToTheEnd(QObject* context, Component& component, quint16 port, int count,
                                 int size, int waitMs)
{
    QVERIFY2(udpDrops(port) >= 0, "the kernel's drop count of the socket is unknown");
    BurstTally tally(size);
    QObject::connect(&component, &Component::DataAvailable, context, [&] {
        QByteArray datagram(65536, '\0');
        const int length = component.ReceiveFrom(datagram.data(), 65536, nullptr, nullptr);
        if (length >= 0) tally.take(datagram.left(length));
    });
    UdpBurst burst(port, count, size);
    burst.waitSent(count / 4); // the queue overflows before the first read
    QTRY_VERIFY_WITH_TIMEOUT(burst.finished(), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tally.received, count - udpDrops(port), waitMs);
    QVERIFY2(udpDrops(port) > 0, "the burst fitted in the kernel's queue");
    QCOMPARE(tally.faults, QStringList());
}

// The kernel's TCP state of a descriptor (TcpClosed after a reset,
// TcpCloseWait after an orderly close by the other end); -1 if unknown.
int tcpState(qintptr descriptor);
constexpr int TcpClosed = 7;
constexpr int TcpCloseWait = 8;

// size bytes covering every byte value, NUL included, in a pattern that
// shows a lost or reordered piece.
QByteArray pattern(qsizetype size);
