// The bound UDP socket of a socket component (TWSocket over UDP, or
// TWSocketServer listening over UDP): an exclusive bind, one whole datagram
// per read, one datagram per send, and the read events.
#pragma once

#include "LaterOwned.h"
#include "ReadDispatcher.h"

#include <QByteArray>
#include <QHostAddress>
#include <functional>

class QUdpSocket;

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
    bool isOpen() const { return socket != nullptr; }
    quint16 localPort() const;
    QHostAddress localAddress() const; // as bound, plain IPv4 for a mapped one

    // One whole datagram and its sender: its length (cut to size), 0 for an
    // empty datagram, -1 when none is pending.
    int read(char* buffer, int size, QHostAddress* from, quint16* fromPort);
    // One datagram, also when empty. Throws SocketError in "SendTo" when it
    // is longer than MaxDatagramSize (nothing is sent), when nothing is bound
    // and when the system refuses it.
    void send(const QByteArray& data, const QHostAddress& to, quint16 port);

private:
    bool hasPending() const;

    QObject* owner;
    ReadDispatcher reader;
    LaterOwned<QUdpSocket> socket;
};
