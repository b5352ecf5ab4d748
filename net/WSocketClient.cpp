// TWSocketClient: one connection accepted by TWSocketServer, on a QTcpSocket.
// When the link ends the client tells its server, which reports the
// disconnection from the event loop and then destroys the client.
#include "EventShield.h"
#include "NativeSocket.h"
#include "SocketError.h"
#include "WSocketClientPrivate.h"

#include <QPointer>
#include <QTcpSocket>
#include <cstring>

TWSocketClient::Private::Private(TWSocketClient* q)
    : q(q), reader(
                q, [q] { emit q->DataAvailable(0); }, [this] { return hasPending(); },
                [q] { q->Close(); })
{}

template <typename Work> void TWSocketClient::Private::shielded(Work&& work)
{
    shieldEvent(std::forward<Work>(work), [alive = QPointer<TWSocketClient>(q)] {
        if (alive) alive->Close();
    });
}

void TWSocketClient::Private::adopt(QTcpSocket* accepted)
{
    socket = accepted;
    socket->setParent(q);
    socket->setReadBufferSize(ReadDispatcher::TcpReadBufferSize);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    setLingerZero(socket->socketDescriptor());
    bool ok = false;
    const quint32 ipv4 = socket->peerAddress().toIPv4Address(&ok);
    peerAddr = ok ? QHostAddress(ipv4).toString() : socket->peerAddress().toString();
    peerPort = QString::number(socket->peerPort());
    QObject::connect(socket, &QTcpSocket::readyRead, q, [this] { reader.dispatch(); });
    QObject::connect(socket, &QTcpSocket::disconnected, q, [this] { onLinkEnded(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, q,
                     [this](QAbstractSocket::SocketError error) {
                         if (error != QAbstractSocket::TemporaryError &&
                             error != QAbstractSocket::SocketTimeoutError)
                             onLinkEnded();
                     });
}

// The peer closed or reset the link: what it sent first is delivered, then
// the server is told.
void TWSocketClient::Private::onLinkEnded()
{
    if (!socket) return;
    leftover.append(socket->readAll()); // Qt keeps unread bytes after the close
    releaseSocket(false);
    ended = true;
    const QPointer<TWSocketClient> alive(q);
    reader.drain();
    if (!alive) return;
    leftover.clear();
    leftoverAt = 0;
    reportGone();
}

// Detaches the socket first, so that nothing Qt emits while closing reaches
// us, and deletes it later: we may be inside one of its own signals.
void TWSocketClient::Private::releaseSocket(bool endSending)
{
    if (!socket) return;
    QTcpSocket* s = std::exchange(socket, nullptr);
    QObject::disconnect(s, nullptr, q, nullptr);
    if (endSending && s->state() == QAbstractSocket::ConnectedState)
        shutdownSending(s->socketDescriptor());
    s->abort(); // with linger 0 this resets the link
    s->setParent(nullptr);
    s->deleteLater();
}

void TWSocketClient::Private::reportGone()
{
    if (goneReported) return;
    goneReported = true;
    if (onGone) onGone();
}

bool TWSocketClient::Private::hasPending() const
{
    if (leftoverAt < leftover.size()) return true;
    return socket && socket->bytesAvailable() > 0;
}

TWSocketClient::TWSocketClient(QObject* parent) : QObject(parent), d(new Private(this)) {}

TWSocketClient::~TWSocketClient()
{
    d->releaseSocket(false);
    delete d;
}

QString TWSocketClient::PeerAddr() const
{
    return d->peerAddr;
}

QString TWSocketClient::PeerPort() const
{
    return d->peerPort;
}

int TWSocketClient::Receive(char* buffer, int size)
{
    if (!buffer || size <= 0) return -1;
    if (d->leftoverAt < d->leftover.size()) {
        const int count = int(qMin<qsizetype>(size, d->leftover.size() - d->leftoverAt));
        std::memcpy(buffer, d->leftover.constData() + d->leftoverAt, size_t(count));
        d->leftoverAt += count;
        d->reader.noteRead(count);
        return count;
    }
    if (!d->socket) return d->ended ? 0 : -1;
    const qint64 count = d->socket->read(buffer, size);
    if (count <= 0) return -1;
    d->reader.noteRead(count);
    return int(count);
}

int TWSocketClient::SendStr(const QByteArray& data)
{
    if (data.isEmpty()) return 0;
    if (!IsConnected()) throw SocketError(WsaeNotConn, QStringLiteral("Send"));
    return int(d->socket->write(data)); // Qt keeps what the system does not take yet
}

void TWSocketClient::Close()
{
    // Also after the peer closed: a handler that failed while the last
    // bytes were delivered still gets its client reported as gone.
    d->releaseSocket(true);
    d->ended = true;
    d->leftover.clear();
    d->leftoverAt = 0;
    d->reportGone();
}

bool TWSocketClient::IsConnected() const
{
    return d->socket && d->socket->state() == QAbstractSocket::ConnectedState;
}
