// The bound UDP socket of a socket component (TWSocket over UDP, or
// TWSocketServer listening over UDP): an exclusive bind, one whole datagram
// per read with both its ends, one datagram per send, the read events, and
// the count of datagrams the system dropped before they could be read.
#pragma once

#include "net/DatagramSocket.h"
#include "net/LaterOwned.h"
#include "net/ReadDispatcher.h"
#include "net/UdpOptions.h"

#include <QByteArray>
#include <QHostAddress>
#include <functional>

class QSocketNotifier;

class UdpPort
{
public:
    // owner: the component; dataAvailable raises its data event.
    UdpPort(QObject* owner, std::function<void()> dataAvailable);
    ~UdpPort();
    UdpPort(const UdpPort&) = delete;
    UdpPort& operator=(const UdpPort&) = delete;

    // Binds address:port (port 0: the system chooses) for this socket
    // alone. Throws SocketError in "Bind", e.g. 10048 when the port is taken.
    void bind(const QHostAddress& address, quint16 port);
    void close();
    bool isOpen() const;

    // The choices of each bind from now on, and at once of the socket that
    // is open: its groups are left and the new ones joined. Throws
    // SocketError in "SetOption" or "JoinGroup" for one the system refuses;
    // the choices are kept all the same, for the next bind.
    void setOptions(const UdpOptions& chosen);
    const UdpOptions& options() const { return chosenOptions; }
    // Hears address:port alone, until the next bind. Throws SocketError in
    // "Connect".
    void acceptOnlyFrom(const QHostAddress& address, quint16 port);
    // The receive buffer the system granted the open socket, in bytes; 0 when closed.
    int receiveBufferBytes() const;
    quint16 localPort() const;
    QHostAddress localAddress() const; // as bound, plain IPv4 for a mapped one

    // One whole datagram, its sender and the local address it was sent to:
    // its length (cut to size), 0 for an empty datagram, -1 when none is
    // pending.
    int read(char* buffer, int size, QHostAddress* from, quint16* fromPort,
             QHostAddress* to = nullptr);
    // One datagram, also when empty. Throws SocketError in "SendTo" when it
    // is longer than MaxDatagramSize (nothing is sent), when nothing is bound
    // and when the system refuses it.
    void send(const QByteArray& data, const QHostAddress& to, quint16 port);
    // The local address a datagram to `to` goes from.
    QHostAddress sourceFor(const QHostAddress& to, quint16 port);

    // Datagrams the system dropped for want of room in the receive buffer,
    // over every socket this port has bound. Told by dropsChanged.
    qint64 drops() const { return dropsBefore + socket.drops(); }
    void setDropsChanged(std::function<void()> changed) { dropsChanged = std::move(changed); }

private:
    bool hasPending();
    void applyOptions(const UdpOptions& chosen, const UdpOptions* before);
    void noteDrops(quint32 before);

    QObject* owner;
    ReadDispatcher reader;
    DatagramSocket socket;
    LaterOwned<QSocketNotifier> notifier;
    qint64 dropsBefore = 0; // by the sockets bound before this one
    std::function<void()> dropsChanged;
    UdpOptions chosenOptions;
};
