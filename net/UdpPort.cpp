// A bound UDP socket on its descriptor, read as the system reports it readable.
#include "net/UdpPort.h"

#include "net/Datagram.h"
#include "net/Endpoint.h"
#include "net/NativeSocket.h"
#include "net/SocketCodes.h"
#include "net/SocketError.h"

#include <QSocketNotifier>
#include <utility>

UdpPort::UdpPort(QObject* owner, std::function<void()> dataAvailable)
    : owner(owner), reader(owner, ReadDispatcher::Source::Datagrams, std::move(dataAvailable),
                           [this] { return hasPending(); })
{}

UdpPort::~UdpPort()
{
    close();
}

void UdpPort::bind(const QHostAddress& address, quint16 port)
{
    close();
    const int refusal = socket.bind(address, port);
    if (refusal != 0) throw SocketError(refusal, QStringLiteral("Bind"));
    try {
        applyOptions(chosenOptions, nullptr);
    } catch (...) {
        socket.close();
        throw;
    }
    // The notifier reports readable while a datagram waits, so what one
    // turn's budget leaves is reported again on the next.
    notifier.reset(new QSocketNotifier(socket.descriptor(), QSocketNotifier::Read));
    QObject::connect(notifier.get(), &QSocketNotifier::activated, owner,
                     [this] { reader.dispatch(); });
}

void UdpPort::setOptions(const UdpOptions& chosen)
{
    const UdpOptions before = std::exchange(chosenOptions, chosen);
    if (socket.isOpen()) applyOptions(chosen, &before);
}

// Memberships change only where they differ; a new interface takes every
// group anew.
void UdpPort::applyOptions(const UdpOptions& chosen, const UdpOptions* before)
{
    const int fd = int(socket.descriptor());
    const bool ipv6 = socket.isIPv6();
    if (const int refusal = applyUdpOptions(fd, ipv6, chosen))
        throw SocketError(refusal, QStringLiteral("SetOption"));
    const bool sameInterface = before && before->multicastInterface == chosen.multicastInterface;
    if (before)
        for (const MulticastGroup& group : before->groups)
            if (!sameInterface || !chosen.groups.contains(group))
                changeMembership(fd, ipv6, before->multicastInterface, group, false);
    for (const MulticastGroup& group : chosen.groups) {
        if (sameInterface && before->groups.contains(group)) continue;
        if (const int refusal = changeMembership(fd, ipv6, chosen.multicastInterface, group, true))
            throw SocketError(refusal, QStringLiteral("JoinGroup ") + multicastGroupText(group));
    }
}

void UdpPort::acceptOnlyFrom(const QHostAddress& address, quint16 port)
{
    if (const int refusal = socket.acceptOnlyFrom(address, port))
        throw SocketError(refusal, QStringLiteral("Connect"));
}

int UdpPort::receiveBufferBytes() const
{
    return socket.isOpen() ? receiveBufferOf(int(socket.descriptor())) : 0;
}

void UdpPort::close()
{
    // The notifier may be the one whose signal runs now: it is let go and
    // switched off before its descriptor closes.
    if (LaterOwned<QSocketNotifier> gone = detach(notifier, owner)) gone->setEnabled(false);
    if (!socket.isOpen()) return;
    socket.updateDrops();
    dropsBefore += socket.drops();
    socket.close();
}

bool UdpPort::isOpen() const
{
    return socket.isOpen();
}

quint16 UdpPort::localPort() const
{
    return socket.localPort();
}

QHostAddress UdpPort::localAddress() const
{
    return socket.localAddress();
}

// A read that finds the queue empty asks the system for its drop count: the
// drops since the last datagram read are known only to it.
bool UdpPort::hasPending()
{
    if (socket.hasPending()) return true;
    const quint32 before = socket.drops();
    socket.updateDrops();
    noteDrops(before);
    return false;
}

void UdpPort::noteDrops(quint32 before)
{
    if (socket.drops() != before && dropsChanged) dropsChanged();
}

int UdpPort::read(char* buffer, int size, QHostAddress* from, quint16* fromPort, QHostAddress* to)
{
    if (!socket.isOpen()) return -1;
    const quint32 before = socket.drops();
    const int count = socket.receive(buffer, size, from, fromPort, to);
    noteDrops(before);
    if (count < 0) return -1;
    reader.noteRead(count);
    return count;
}

void UdpPort::send(const QByteArray& data, const QHostAddress& to, quint16 port)
{
    checkDatagramSize(data.size());
    if (!socket.isOpen()) throw SocketError(WsaeNotConn, QStringLiteral("SendTo"));
    const int refusal = sendDatagram(socket.descriptor(), data, plainIPv4(to), port);
    if (refusal != 0) throw SocketError(refusal, QStringLiteral("SendTo"));
}

QHostAddress UdpPort::sourceFor(const QHostAddress& to, quint16 port)
{
    return socket.sourceFor(to, port);
}
