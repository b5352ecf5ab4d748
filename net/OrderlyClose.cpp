#include "net/OrderlyClose.h"

#include "net/NativeSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QSslSocket>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace {

// How long a peer may take to end its side after ours has ended.
constexpr int PeerEndMs = 5000;

std::vector<OrderlyClose*>& underWay()
{
    static std::vector<OrderlyClose*> closes;
    return closes;
}

// Those still under way when the application goes are cut short.
void dropAll()
{
    while (!underWay().empty())
        delete underWay().back();
}

qintptr duplicate(qintptr descriptor)
{
    return descriptor >= 0 ? ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0) : -1;
}

// Reads what is there and drops it: true once the peer's end came (or the
// link failed), false while it may send more.
bool readToEnd(qintptr descriptor)
{
    char sink[16384];
    for (;;) {
        const ssize_t count = ::recv(int(descriptor), sink, sizeof sink, MSG_DONTWAIT);
        if (count > 0) continue;
        return count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
}

} // namespace

void OrderlyClose::start(LaterOwned<QTcpSocket> socket, qintptr held)
{
    if (!socket) return;
    if (held < 0) held = duplicate(socket->socketDescriptor());
    static const bool dropsAtTheEnd = (qAddPostRoutine(dropAll), true);
    Q_UNUSED(dropsAtTheEnd);
    new OrderlyClose(std::move(socket), held);
}

OrderlyClose::OrderlyClose(LaterOwned<QTcpSocket> taken, qintptr held)
    : socket(std::move(taken)), held(held)
{
    underWay().push_back(this);
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, &OrderlyClose::finish);
    deadline.start(PeerEndMs);
    setLingerOff(socket->socketDescriptor());
    QTcpSocket* qt = socket.get();
    // Read on, so that Qt's buffer never fills and stops its reading.
    connect(qt, &QIODevice::readyRead, this, [qt] { qt->skip(qt->bytesAvailable()); });
    connect(qt, &QAbstractSocket::disconnected, this, &OrderlyClose::qtDone);
    connect(qt, &QAbstractSocket::errorOccurred, this, [this] {
        if (socket && socket->state() == QAbstractSocket::UnconnectedState) qtDone();
    });
    // Over TLS the alert follows what is queued; Qt closes its descriptor
    // once all of it is handed to the system.
    qt->disconnectFromHost();
    if (socket && socket->state() == QAbstractSocket::UnconnectedState) qtDone();
}

OrderlyClose::~OrderlyClose()
{
    std::erase(underWay(), this);
    // Not inside one of the socket's signals here: it can go at once.
    if (LaterOwned<QTcpSocket> gone = detach(socket, this)) {
        gone->abort();
        delete gone.release();
    }
    closeDescriptor(held);
}

// Qt is done with the link: our FIN goes after what it wrote, and what the
// peer sends is read until its own end.
void OrderlyClose::qtDone()
{
    if (LaterOwned<QTcpSocket> gone = detach(socket, this)) gone->abort();
    if (held < 0 || readable) {
        if (held < 0) finish();
        return;
    }
    shutdownSending(held);
    readable = new QSocketNotifier(held, QSocketNotifier::Read, this);
    connect(readable, &QSocketNotifier::activated, this, &OrderlyClose::drain);
    drain();
}

void OrderlyClose::drain()
{
    if (readToEnd(held)) finish();
}

void OrderlyClose::finish()
{
    if (readable) readable->setEnabled(false);
    deleteLater();
    deadline.stop();
    std::erase(underWay(), this);
    if (LaterOwned<QTcpSocket> gone = detach(socket, this)) gone->abort();
    if (held >= 0) {
        readToEnd(held); // nothing unread: no reset
        closeDescriptor(held);
        held = -1;
    }
}

void OrderlyClose::finishAll(int ms)
{
    const QDeadlineTimer until(ms);
    const std::vector<OrderlyClose*> closes = underWay();
    for (OrderlyClose* close : closes) {
        if (close->socket && close->socket->state() != QAbstractSocket::UnconnectedState)
            close->socket->waitForDisconnected(int(until.remainingTime()));
        close->qtDone();
    }
    // Each peer's end, as long as there is time.
    for (OrderlyClose* close : closes) {
        if (close->held < 0) continue;
        while (!readToEnd(close->held) && !until.hasExpired()) {
            pollfd one{int(close->held), POLLIN, 0};
            ::poll(&one, 1, int(until.remainingTime()));
        }
    }
    for (OrderlyClose* close : closes)
        delete close;
}
