// The server's plain TCP listener, on a descriptor of its own. It listens
// with the longest queue the system allows, so that a burst of clients waits
// in the kernel instead of being dropped there, and it accepts until that
// queue is empty (within a turn's budget). Each connection's two ends are
// taken as it is accepted: accept4() tells the peer's address even of a
// client that has reset the link already, when getpeername() no longer can.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <functional>

class QSocketNotifier;
class QTimer;

// An accepted connection and its two ends, as they were at acceptance.
struct AcceptedLink
{
    qintptr descriptor = -1;
    QHostAddress localAddress;
    quint16 localPort = 0;
    QHostAddress peerAddress;
    quint16 peerPort = 0;
};

// The longest queue of connections waiting to be accepted the system
// allows (net.core.somaxconn on Linux).
int systemListenBacklog();

class PlainListener : public QObject
{
public:
    using Take = std::function<void(const AcceptedLink&)>;

    // take: each accepted connection, in order; it owns the descriptor then.
    explicit PlainListener(Take take);
    ~PlainListener() override; // closes the listening socket
    PlainListener(const PlainListener&) = delete;
    PlainListener& operator=(const PlainListener&) = delete;

    // Binds (SO_REUSEADDR: a port in TIME_WAIT is reused, one with a
    // listener is not) and listens; QHostAddress::Any takes IPv6 and IPv4
    // clients. Throws SocketError in "Bind" or "Listen".
    void listen(const QHostAddress& address, quint16 port);
    quint16 localPort() const { return port; }

private:
    void acceptWaiting();
    void pauseAccepting();

    Take take;
    int descriptor = -1;
    quint16 port = 0;
    QSocketNotifier* notifier = nullptr;
    QTimer* retry = nullptr;
};
