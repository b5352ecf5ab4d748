// A bound UDP socket on its descriptor, for what Qt's does not tell: the
// address each datagram was sent to (a socket bound to a wildcard hears
// datagrams for every local address), the address the system sends from, and
// how many datagrams the system dropped because the socket's receive buffer
// was full.
#pragma once

#include <QHostAddress>
#include <QtGlobal>
#include <array>

class DatagramSocket
{
public:
    DatagramSocket() = default;
    ~DatagramSocket(); // closes
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Binds address:port for this socket alone (no address sharing), port 0
    // for one the system chooses. QHostAddress::Any takes IPv4 and IPv6
    // alike (an IPv6 socket that also hears IPv4), AnyIPv6 IPv6 only. 0 when
    // bound, otherwise the WinSock code of the failure (nothing stays open).
    int bind(const QHostAddress& address, quint16 port);
    void close();
    bool isOpen() const { return fd >= 0; }
    qintptr descriptor() const { return fd; }
    bool isIPv6() const { return ipv6; } // an IPv6 socket, perhaps hearing IPv4 too
    // Hears datagrams from address:port alone (the system drops the
    // others); sends still go where they are addressed. 0 or a WinSock code.
    int acceptOnlyFrom(const QHostAddress& address, quint16 port);
    quint16 localPort() const { return boundPort; }
    QHostAddress localAddress() const { return boundAddress; } // plain IPv4 for a mapped one

    // A datagram waits, an empty one too.
    bool hasPending() const;
    // One whole datagram: its length (cut to size), 0 for an empty one, -1
    // when none is pending. from/fromPort: its sender; to: the local address
    // it was sent to (IPv4-mapped ones as plain IPv4).
    int receive(char* buffer, int size, QHostAddress* from, quint16* fromPort, QHostAddress* to);
    // The datagrams the system dropped for this socket since it was bound,
    // as far as its reads and the last updateDrops() have learnt.
    quint32 drops() const { return dropCount; }
    // Asks the system for its drop count now (reads learn it only from the
    // datagrams that came after the drops).
    void updateDrops();

    // The local address the system sends a datagram to `to` from: the bound
    // address, or for a wildcard the one its route lookup picks; the
    // wildcard of to's family when there is no route.
    QHostAddress sourceFor(const QHostAddress& to, quint16 port);

private:
    // The address last made from a socket address's bytes, made again only
    // when they change, so that a flood from one sender to one address
    // allocates nothing per datagram.
    struct AddressMemo
    {
        std::array<quint8, 17> raw{}; // family, then the address bytes
        QHostAddress address;
        const QHostAddress& of(int family, const void* bytes);
    };

    int fd = -1;
    bool ipv6 = false;
    quint16 boundPort = 0;
    QHostAddress boundAddress;
    quint32 dropCount = 0;
    AddressMemo sender;
    AddressMemo destination;
    QHostAddress routedTo;
    QHostAddress routedFrom;
};
