// One TCP connection on a QTcpSocket, from connect or accept to its end.
#include "net/TcpLink.h"

#include "net/Endpoint.h"
#include "net/NativeSocket.h"
#include "net/OrderlyClose.h"
#include "net/PolledSocket.h"
#include "net/SocketCodes.h"
#include "net/SocketError.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>

TcpLink::TcpLink(QObject* owner, Events events)
    : owner(owner), events(std::move(events)),
      reader(owner, ReadDispatcher::Source::Stream, this->events.dataAvailable,
             [this] { return hasPending(); })
{}

TcpLink::~TcpLink()
{
    release(false);
}

void TcpLink::connectTo(const QHostAddress& address, quint16 port, quint16 localPort,
                        const std::optional<TlsClientSetup>& tlsSetup,
                        const QHostAddress& localAddress)
{
    tls = tlsSetup;
    tlsInfo_ = {};
    refusal = TlsRefusal();
    // A plain link is a QSslSocket too, which STARTTLS can turn to TLS later.
    std::unique_ptr<QTcpSocket> taken(new QSslSocket);
    if ((localPort != 0 || !localAddress.isNull()) &&
        !taken->bind(localAddress.isNull() ? anyAddressFor(address) : localAddress, localPort,
                     QAbstractSocket::ReuseAddressHint))
        throw SocketError(winSockCodeOf(*taken), QStringLiteral("Bind"));
    start(LaterOwned<QTcpSocket>(taken.release()), false);
    QObject::connect(socket.get(), &QTcpSocket::connected, owner, [this] { onConnected(); });

    auto* ssl = tls ? qobject_cast<QSslSocket*>(socket.get()) : nullptr;
    if (ssl) startTls(ssl);

    immediateFailure = 0;
    inConnectCall = true;
    if (ssl) // the peer name goes out as the server name and is checked against the certificate
        ssl->connectToHostEncrypted(address.toString(), port, tls->peerName);
    else
        socket->connectToHost(address, port);
    inConnectCall = false;
    if (immediateFailure != 0) {
        close(false);
        throw SocketError(immediateFailure, QStringLiteral("Connect"));
    }
}

void TcpLink::adopt(QTcpSocket* accepted)
{
    accepted->setParent(nullptr); // ours now, not the listener's
    tls.reset();
    refusal = TlsRefusal();
    const auto* ssl = qobject_cast<const QSslSocket*>(accepted);
    tlsInfo_ = ssl ? TlsLinkInfo::of(*ssl) : TlsLinkInfo();
    start(LaterOwned<QTcpSocket>(accepted), true);
    onConnected();
}

void TcpLink::adopt(PolledSocket* accepted)
{
    tls.reset();
    refusal = TlsRefusal();
    tlsInfo_ = TlsLinkInfo();
    restart(true);
    polled.reset(accepted);
    QObject::connect(accepted, &PolledSocket::readyRead, owner, [this] { reader.dispatch(); });
    QObject::connect(accepted, &PolledSocket::disconnected, owner, [this] { onLost(); });
    setKeepAlive(accepted->socketDescriptor());
    setLingerZero(accepted->socketDescriptor());
    recordEnds(accepted->localAddress(), accepted->localPort(), accepted->peerAddress(),
               accepted->peerPort());
}

void TcpLink::restart(bool connected)
{
    release(false);
    established = connected;
    upgrading = false;
    tcpUp = false;
    ended = false;
    endedByReset_ = false;
    sendingEnded_ = false;
    leftover.clear();
    leftoverAt = 0;
    ++generation;
}

void TcpLink::start(LaterOwned<QTcpSocket> taken, bool connected)
{
    restart(connected);
    socket = std::move(taken);
    wire();
}

void TcpLink::wire()
{
    socket->setReadBufferSize(ReadDispatcher::TcpReadBufferSize);
    QObject::connect(socket.get(), &QTcpSocket::readyRead, owner, [this] { reader.dispatch(); });
    QObject::connect(socket.get(), &QTcpSocket::disconnected, owner, [this] { onLost(); });
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, owner,
                     [this](QAbstractSocket::SocketError error) { onError(error); });
}

// Keep-alive, linger 0 (a close resets the link) and the peer recorded, as
// soon as the link is up; then the component is told (accepted links are
// announced by the server instead).
void TcpLink::onConnected()
{
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    setLingerZero(socket->socketDescriptor());
    endProbe.watch(socket->socketDescriptor());
    recordEnds(socket->localAddress(), socket->localPort(), socket->peerAddress(),
               socket->peerPort());
    if (established) return;
    if (tls) { // up once the handshake is done; a peer that stalls it is given up
        auto* timer = new QTimer(socket.get());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, owner, [this, link = generation] {
            if (generation == link && !established) failTls(TlsHandshakeTimedOut);
        });
        timer->start(tls->handshakeTimeoutMs);
        if (events.handshakeStarted) events.handshakeStarted();
        return;
    }
    established = true;
    if (events.connected) events.connected();
}

// An accepted link is established before it gets here; an outgoing one is not.
void TcpLink::recordEnds(const QHostAddress& localAddress, quint16 localPort,
                         const QHostAddress& peerAddress, quint16 peerPort)
{
    peerAddr_ = plainIPv4(peerAddress).toString();
    peerPort_ = QString::number(peerPort);
    const quint64 serial = newEndsSerial();
    peer_ = peerNameOf(peerAddr_, peerPort, serial);
    tcpUp = true;
    ends_ = {.protocol = Protocol::Tcp,
             .localAddress = plainIPv4(localAddress),
             .localPort = localPort,
             .peerAddress = plainIPv4(peerAddress),
             .peerPort = peerPort,
             .localOpened = !established,
             .serial = serial};
}

void TcpLink::startTls(QSslSocket* ssl)
{
    QSslConfiguration configuration = ssl->sslConfiguration();
    applyTlsChoices(configuration, tls->choices, QStringLiteral("Connect"));
    if (!tls->certificate.isNull()) {
        configuration.setLocalCertificate(tls->certificate);
        configuration.setPrivateKey(tls->key);
    }
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl->setSslConfiguration(configuration);
    QObject::connect(ssl, &QSslSocket::sslErrors, owner,
                     [this, ssl](const QList<QSslError>& errors) { onSslErrors(ssl, errors); });
    QObject::connect(ssl, &QSslSocket::encrypted, owner, [this, ssl] { onEncrypted(ssl); });
}

// The check failed: a certificate the user trusts (by its fingerprint) goes
// on, any other is refused and kept for the page to show.
void TcpLink::onSslErrors(QSslSocket* ssl, const QList<QSslError>& errors)
{
    const QSslCertificate certificate = ssl->peerCertificate();
    const QByteArray fingerprint = sha256Fingerprint(certificate);
    if (!tls->trustedFingerprint.isEmpty() && fingerprint == tls->trustedFingerprint) {
        ssl->ignoreSslErrors();
        return;
    }
    // The name is judged here, against the name to verify, which may not
    // be the one sent.
    QList<QSslError> found;
    for (const QSslError& error : errors)
        if (error.error() != QSslError::HostNameMismatch) found << error;
    if (!certificateNamesHost(certificate, tls->checkedName()))
        found << QSslError(QSslError::HostNameMismatch, certificate);
    if (found.isEmpty()) { // a pinned one is judged once encrypted
        ssl->ignoreSslErrors();
        return;
    }
    const int code = tls->pinned ? int(TlsCertificateChanged) : tlsCodeOfCheck(found);
    refusal = {certificate, found, code};
    failTls(code);
}

// Also a certificate that passes the check is refused where the user trusted
// another one always.
void TcpLink::onEncrypted(QSslSocket* ssl)
{
    const QSslCertificate certificate = ssl->peerCertificate();
    if (tls->pinned && sha256Fingerprint(certificate) != tls->trustedFingerprint) {
        refusal = {certificate, {}, TlsCertificateChanged};
        failTls(TlsCertificateChanged);
        return;
    }
    // Qt's check passed on a common name that the alternative names overrule.
    const bool trusted = !tls->trustedFingerprint.isEmpty() &&
                         sha256Fingerprint(certificate) == tls->trustedFingerprint;
    if (!trusted && !certificateNamesHost(certificate, tls->checkedName())) {
        refusal = {
            certificate, {QSslError(QSslError::HostNameMismatch, certificate)}, TlsWrongName};
        failTls(TlsWrongName);
        return;
    }
    tlsInfo_ = TlsLinkInfo::of(*ssl);
    if (upgrading) {
        upgrading = false;
        if (events.tlsUpgraded) events.tlsUpgraded(0);
        return;
    }
    established = true;
    if (events.connected) events.connected();
}

void TcpLink::failTls(int code)
{
    const bool upgrade = upgrading;
    upgrading = false;
    close(false);
    if (upgrade) {
        if (events.tlsUpgraded) events.tlsUpgraded(code);
    } else if (events.attemptFailed) {
        events.attemptFailed(code);
    }
}

QSslSocket* TcpLink::plainSslLink()
{
    auto* ssl = qobject_cast<QSslSocket*>(socket.get());
    if (!ssl || !established || ssl->isEncrypted() || upgrading ||
        ssl->state() != QAbstractSocket::ConnectedState)
        throw SocketError(WsaeNotConn, QStringLiteral("StartTls"));
    return ssl;
}

void TcpLink::startUpgradeTimer(int timeoutMs)
{
    auto* timer = new QTimer(socket.get());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, owner, [this, link = generation] {
        if (generation == link && upgrading) failTls(TlsHandshakeTimedOut);
    });
    timer->start(timeoutMs);
}

void TcpLink::startClientTls(const TlsClientSetup& setup)
{
    QSslSocket* ssl = plainSslLink();
    tls = setup;
    if (tls->peerName.isEmpty()) tls->peerName = peerAddr_;
    startTls(ssl);
    upgrading = true;
    ssl->setPeerVerifyName(tls->peerName); // sent as the server name
    startUpgradeTimer(tls->handshakeTimeoutMs);
    ssl->startClientEncryption();
}

// The descriptor goes from the poller to a QSslSocket; the bytes the
// poller read and nobody took yet are delivered first, as plain ones. What
// the system holds is left to the TLS socket: the client may have answered
// the last plain send with its hello already.
void TcpLink::startServerTls(const QSslConfiguration& configuration, const TlsServerSetup& setup)
{
    if (!polled || !established || !polled->isConnected() || !polled->allSent())
        throw SocketError(WsaeNotConn, QStringLiteral("StartTls"));
    LaterOwned<PolledSocket> plain = detach(polled, owner);
    leftover = leftover.mid(leftoverAt) + plain->takeBuffered();
    leftoverAt = 0;
    const qintptr descriptor = plain->release();
    auto* ssl = new QSslSocket;
    socket.reset(ssl);
    if (!ssl->setSocketDescriptor(descriptor)) {
        const int code = winSockCodeOf(*ssl);
        closeDescriptor(descriptor);
        close(false);
        throw SocketError(code, QStringLiteral("StartTls"));
    }
    wire();
    endProbe.watch(descriptor);
    serverTls = setup;
    upgrading = true;
    ssl->setSslConfiguration(configuration);
    QObject::connect(ssl, &QSslSocket::sslErrors, owner,
                     [this, ssl](const QList<QSslError>& errors) {
                         if (serverTakesClientCheck(*serverTls, errors)) ssl->ignoreSslErrors();
                     });
    QObject::connect(ssl, &QSslSocket::encrypted, owner, [this, ssl] { onServerEncrypted(ssl); });
    startUpgradeTimer(DefaultHandshakeTimeoutMs);
    ssl->startServerEncryption();
    if (hasPending()) reader.dispatch();
}

void TcpLink::onServerEncrypted(QSslSocket* ssl)
{
    if (serverTls->clientCertificate == TlsServerSetup::ClientCertificate::Require &&
        ssl->peerCertificate().isNull()) {
        failTls(TlsHandshakeFailed);
        return;
    }
    tlsInfo_ = TlsLinkInfo::of(*ssl);
    upgrading = false;
    if (events.tlsUpgraded) events.tlsUpgraded(0);
}

void TcpLink::onError(QAbstractSocket::SocketError error)
{
    if (upgrading && error != QAbstractSocket::TemporaryError) {
        failTls(error == QAbstractSocket::RemoteHostClosedError
                    ? int(TlsClosedInHandshake)
                    : tlsCodeOfHandshake(socket->errorString()));
        return;
    }
    if (established) {
        if (error != QAbstractSocket::TemporaryError &&
            error != QAbstractSocket::SocketTimeoutError)
            onLost();
        return;
    }
    int code = winSockCodeOf(error, socket->errorString());
    if (tls && tcpUp) // in the handshake
        code = error == QAbstractSocket::RemoteHostClosedError
                   ? int(TlsClosedInHandshake)
                   : tlsCodeOfHandshake(socket->errorString());
    if (inConnectCall) {
        immediateFailure = code;
        return;
    }
    close(false);
    if (events.attemptFailed) events.attemptFailed(code);
}

// The peer closed or reset the link: what it sent first is delivered (Qt
// keeps unread bytes after the close), then the component is told, and the
// socket is gone by then.
void TcpLink::onLost()
{
    if (upgrading) {
        failTls(TlsClosedInHandshake);
        return;
    }
    if (!isOpen() || !established) return;
    leftover.append(socket ? socket->readAll() : polled->readAll());
    // The polled socket's descriptor is still open here; Qt's may not be.
    endedByReset_ = socket ? endProbe.wasReset() : ::endedByReset(polled->socketDescriptor());
    // After our own FIN the peer's ends the link in TIME_WAIT, which the
    // socket cannot tell from a reset.
    if (endedByReset_ && sendingEnded_)
        endedByReset_ = !endedInTimeWait(ends_.localAddress, ends_.localPort, ends_.peerAddress,
                                         ends_.peerPort);
    release(false);
    ended = true;
    const quint64 link = generation;
    const QPointer<QObject> alive(owner);
    reader.drain();
    if (!alive || generation != link) return; // a handler closed or reopened it
    leftover.clear();
    leftoverAt = 0;
    if (events.ended) events.ended();
}

void TcpLink::close(bool endSending)
{
    release(endSending);
    upgrading = false;
    ended = true;
    endedByReset_ = false;
    leftover.clear();
    leftoverAt = 0;
    ++generation;
}

void TcpLink::closeOrderly()
{
    if (LaterOwned<PolledSocket> gone = detach(polled, owner)) {
        gone->flush();
        setLingerOff(gone->socketDescriptor());
        gone->abort();
    }
    if (LaterOwned<QTcpSocket> gone = detach(socket, owner)) {
        if (gone->state() == QAbstractSocket::ConnectedState)
            OrderlyClose::start(std::move(gone), endProbe.take());
        else
            gone->abort();
    }
    endProbe.release();
    ended = true;
    endedByReset_ = false;
    leftover.clear();
    leftoverAt = 0;
    ++generation;
}

void TcpLink::release(bool endSending)
{
    if (LaterOwned<PolledSocket> gone = detach(polled, owner)) {
        if (endSending && gone->isConnected()) shutdownSending(gone->socketDescriptor());
        gone->abort(); // with linger 0 this resets the link
    }
    LaterOwned<QTcpSocket> gone = detach(socket, owner);
    const auto* ssl = qobject_cast<const QSslSocket*>(gone.get());
    if (endSending && ssl && ssl->isEncrypted() &&
        gone->state() == QAbstractSocket::ConnectedState) {
        // TLS ends with its close alert, in order, never with a reset.
        OrderlyClose::start(std::move(gone), endProbe.take());
        return;
    }
    endProbe.release(); // the link closes with Qt's descriptor now
    if (!gone) return;
    if (endSending && gone->state() == QAbstractSocket::ConnectedState)
        shutdownSending(gone->socketDescriptor());
    gone->abort(); // with linger 0 this resets the link
}

bool TcpLink::isConnected() const
{
    if (polled) return polled->isConnected();
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpLink::hasPending() const
{
    if (leftoverAt < leftover.size()) return true;
    if (polled) return polled->bytesAvailable() > 0;
    return socket && socket->bytesAvailable() > 0;
}

int TcpLink::receive(char* buffer, int size)
{
    if (!buffer || size <= 0) return -1;
    qint64 count = -1;
    if (leftoverAt < leftover.size()) {
        count = qMin<qsizetype>(size, leftover.size() - leftoverAt);
        std::memcpy(buffer, leftover.constData() + leftoverAt, size_t(count));
        leftoverAt += count;
    } else if (!isOpen()) {
        return ended ? 0 : -1; // the end of the stream
    } else if (established) {
        count = socket ? socket->read(buffer, size) : polled->read(buffer, size);
    }
    if (count <= 0) return -1; // nothing pending, the link is still up
    reader.noteRead(count);
    return int(count);
}

qint64 TcpLink::write(const QByteArray& data)
{
    if (polled) return polled->write(data);
    return socket ? socket->write(data) : -1;
}

qint64 TcpLink::bytesToWrite() const
{
    if (polled) return polled->bytesToWrite();
    if (!socket) return 0;
    const auto* ssl = qobject_cast<const QSslSocket*>(socket.get());
    return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
}

void TcpLink::endSending()
{
    if (!isConnected() || !established) throw SocketError(WsaeNotConn, QStringLiteral("Shutdown"));
    // A plain link is a QSslSocket too (for STARTTLS): only one that speaks TLS, or is
    // turning to it, has no end of stream of its own.
    const auto* ssl = qobject_cast<const QSslSocket*>(socket.get());
    if (ssl && (ssl->mode() != QSslSocket::UnencryptedMode || upgrading))
        throw SocketError(QStringLiteral("Shutdown: a TLS link has no end of stream of its own"));
    if (sendingEnded_) return;
    sendingEnded_ = true;
    if (polled) {
        polled->endSending();
        return;
    }
    // Qt still holds what the system did not take: the FIN waits for it.
    QTcpSocket* tcp = socket.get();
    tcp->flush();
    if (tcp->bytesToWrite() == 0) {
        shutdownSending(tcp->socketDescriptor());
        return;
    }
    auto* wait = new QObject(tcp);
    QObject::connect(tcp, &QTcpSocket::bytesWritten, wait, [tcp, wait] {
        if (tcp->bytesToWrite() > 0) return;
        shutdownSending(tcp->socketDescriptor());
        delete wait;
    });
}

quint16 TcpLink::localPort() const
{
    if (polled) return polled->localPort();
    return socket ? socket->localPort() : 0;
}
