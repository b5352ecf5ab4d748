// QSslServer and the clients it drops during their handshakes.
#include "net/TlsListener.h"

#include "net/Endpoint.h"
#include "net/SocketError.h"
#include "net/TlsSession.h"

#include <QSslSocket>

namespace {

// Keeps a record of every client whose TLS handshake is still running and reports how it ends when
// it fails. The accept override finds the socket the base class just created and passes it to
// watch(), which records it and emits clientStarted. From then on success removes the record
// silently, while an error or the socket's destruction goes through fail(), which needs the record
// to report anything. Timeouts and closes get their code from the socket error, other failures
// from the error text.
int handshakeCode(const QSslSocket& socket, QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::SocketTimeoutError:
        return TlsHandshakeTimedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return TlsClosedInHandshake;
    default:
        return tlsCodeOfHandshake(socket.errorString());
    }
}

} // namespace

TlsListener::TlsListener(QObject* parent) : QSslServer(parent)
{
    // Also the handshake's timeout, which only the server reports.
    connect(this, &QSslServer::errorOccurred, this,
            [this](QSslSocket* socket, QAbstractSocket::SocketError error) {
                // Reported before the socket is dropped: this erases the record, so the destroyed
                // signal that follows deleteLater() finds nothing and cannot report TlsNotTls as
                // well.
                fail(socket, handshakeCode(*socket, error), peerAlertOf(socket->errorString()));
                socket->abort();
                socket->deleteLater();
            });
}

void TlsListener::incomingConnection(qintptr descriptor)
{
    QSslServer::incomingConnection(descriptor);
    // The new client is the one child not seen yet (none when Qt refused it).
    for (QSslSocket* socket : findChildren<QSslSocket*>(Qt::FindDirectChildrenOnly)) {
        if (socket->property("tlsListenerSeen").toBool()) continue;
        socket->setProperty("tlsListenerSeen", true);
        watch(socket);
    }
}

void TlsListener::watch(QSslSocket* socket)
{
    inHandshake.insert(
        socket, addressPortText(plainIPv4(socket->peerAddress()).toString(), socket->peerPort()));
    connect(socket, &QSslSocket::encrypted, &watcher,
            [this, socket] { inHandshake.remove(socket); });
    // By now only the QObject part is left, so the pointer serves as a lookup key and nothing
    // more.
    connect(socket, &QObject::destroyed, &watcher,
            [this](QObject* gone) { fail(gone, TlsNotTls); });
    emit clientStarted({.protocol = Protocol::Tls,
                        .localAddress = plainIPv4(socket->localAddress()),
                        .localPort = socket->localPort(),
                        .peerAddress = plainIPv4(socket->peerAddress()),
                        .peerPort = socket->peerPort(),
                        .localOpened = false});
}

// Told once per client.
void TlsListener::fail(QObject* socket, int code, const QString& alert)
{
    const auto found = inHandshake.constFind(socket);
    if (found == inHandshake.constEnd()) return;
    // Copied because the erase below invalidates what the iterator points to.
    const QString peer = *found;
    inHandshake.erase(found);
    emit clientFailed(peer, code, alert);
}
