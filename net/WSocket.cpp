// TWSocket on QTcpSocket and QUdpSocket. A session runs from Connect to the
// closed event; `session` changes at both ends so that code resuming after an
// event can tell whether the handler closed or reopened the socket meanwhile.
#include "WSocket.h"

#include "Datagram.h"
#include "Endpoint.h"
#include "EventShield.h"
#include "NativeSocket.h"
#include "ReadDispatcher.h"
#include "SocketCodes.h"
#include "SocketError.h"

#include <QPointer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <cstring>

namespace {

enum class Phase {
    Closed,
    Connecting, // TCP attempt under way
    Connected,
    Ending, // the link is gone; the last events are being raised
};

} // namespace

struct TWSocket::Private
{
    explicit Private(TWSocket* q);

    void openUdp(const QHostAddress& address, quint16 port, quint16 localPort);
    void openTcp(const QHostAddress& address, quint16 port, quint16 localPort);
    void onConnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void failAttempt(int code);
    void onLinkEnded();
    void releaseSocket(bool endSending);
    void endSession(quint16 error);
    bool hasPending() const;
    int readLeftover(char* buffer, int size);
    QUdpSocket* udpSocket() const { return udp ? static_cast<QUdpSocket*>(socket) : nullptr; }
    // Runs work for a signal of the socket; a handler's exception closes it.
    template <typename Work> void shielded(Work&& work);

    TWSocket* q;
    QString proto = QStringLiteral("tcp");
    QString localPortText = QStringLiteral("0");
    QString addrText;
    QString portText;

    QAbstractSocket* socket = nullptr;
    bool udp = false;
    Phase phase = Phase::Closed;
    quint64 session = 0;
    QHostAddress remoteAddress;
    quint16 remotePort = 0;
    QString peerAddr;
    QString peerPort;
    // What the peer sent before closing and the handler has not read yet.
    QByteArray leftover;
    qsizetype leftoverAt = 0;
    // A failure Qt reports while connectToHost is still running.
    bool inConnectCall = false;
    int immediateFailure = 0;
    ReadDispatcher reader;
};

TWSocket::Private::Private(TWSocket* q)
    : q(q), reader(
                q, [q] { emit q->DataAvailable(0); }, [this] { return hasPending(); },
                [q] { q->Close(); })
{}

template <typename Work> void TWSocket::Private::shielded(Work&& work)
{
    shieldEvent(std::forward<Work>(work), [alive = QPointer<TWSocket>(q)] {
        if (alive) alive->Close();
    });
}

void TWSocket::Private::openUdp(const QHostAddress& address, quint16 port, quint16 localPort)
{
    auto* s = new QUdpSocket(q);
    // Qt's default mode sets SO_REUSEADDR, with which two UDP sockets share a
    // port on Unix; a port in use must fail here.
    if (!s->bind(QHostAddress::AnyIPv4, localPort, QAbstractSocket::DontShareAddress)) {
        const int code = WinSockCodeOf(*s);
        delete s;
        throw SocketError(code, QStringLiteral("Bind"));
    }
    QObject::connect(s, &QUdpSocket::readyRead, q,
                     [this] { shielded([this] { reader.dispatch(); }); });
    reader.setSource(ReadDispatcher::Source::Datagrams);
    socket = s;
    udp = true;
    phase = Phase::Connected;
    ++session;
    peerAddr = address.toString();
    peerPort = QString::number(port);
    emit q->SessionConnected(0);
}

void TWSocket::Private::openTcp(const QHostAddress& address, quint16 port, quint16 localPort)
{
    auto* s = new QTcpSocket(q);
    s->setReadBufferSize(ReadDispatcher::TcpReadBufferSize);
    if (localPort != 0 &&
        !s->bind(QHostAddress::AnyIPv4, localPort, QAbstractSocket::ReuseAddressHint)) {
        const int code = WinSockCodeOf(*s);
        delete s;
        throw SocketError(code, QStringLiteral("Bind"));
    }
    QObject::connect(s, &QTcpSocket::connected, q, [this] { shielded([this] { onConnected(); }); });
    QObject::connect(s, &QTcpSocket::errorOccurred, q, [this](QAbstractSocket::SocketError e) {
        shielded([this, e] { onSocketError(e); });
    });
    QObject::connect(s, &QTcpSocket::disconnected, q,
                     [this] { shielded([this] { onLinkEnded(); }); });
    QObject::connect(s, &QTcpSocket::readyRead, q,
                     [this] { shielded([this] { reader.dispatch(); }); });
    reader.setSource(ReadDispatcher::Source::Stream);
    socket = s;
    udp = false;
    phase = Phase::Connecting;
    ++session;

    immediateFailure = 0;
    inConnectCall = true;
    s->connectToHost(address, port);
    inConnectCall = false;
    if (immediateFailure != 0) {
        releaseSocket(false);
        phase = Phase::Closed;
        ++session;
        throw SocketError(immediateFailure, QStringLiteral("Connect"));
    }
}

void TWSocket::Private::onConnected()
{
    phase = Phase::Connected;
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    setLingerZero(socket->socketDescriptor());
    peerAddr = plainIPv4(socket->peerAddress()).toString();
    peerPort = QString::number(socket->peerPort());
    emit q->SessionConnected(0);
}

void TWSocket::Private::onSocketError(QAbstractSocket::SocketError error)
{
    if (phase == Phase::Connecting) {
        const int code = WinSockCodeOf(error, socket->errorString());
        if (inConnectCall)
            immediateFailure = code;
        else
            failAttempt(code);
    } else if (phase == Phase::Connected && error != QAbstractSocket::TemporaryError &&
               error != QAbstractSocket::SocketTimeoutError) {
        onLinkEnded();
    }
}

void TWSocket::Private::failAttempt(int code)
{
    releaseSocket(false);
    phase = Phase::Ending;
    const quint64 attempt = session;
    const QPointer<TWSocket> alive(q);
    emit q->SessionConnected(quint16(code));
    if (!alive || session != attempt) return; // the handler closed or reconnected
    endSession(quint16(code));
}

// The peer closed or reset the link: what it sent first is delivered, then
// the closed event, and the socket is gone by then.
void TWSocket::Private::onLinkEnded()
{
    if (phase != Phase::Connected) return;
    leftover.append(socket->readAll()); // Qt keeps unread bytes after the close
    releaseSocket(false);
    phase = Phase::Ending;
    const quint64 link = session;
    const QPointer<TWSocket> alive(q);
    reader.drain();
    if (!alive || session != link) return;
    endSession(0);
}

// Detaches the socket first, so that nothing Qt emits while closing reaches
// us, and deletes it later: we may be inside one of its own signals.
void TWSocket::Private::releaseSocket(bool endSending)
{
    if (!socket) return;
    QAbstractSocket* s = std::exchange(socket, nullptr);
    QObject::disconnect(s, nullptr, q, nullptr);
    if (endSending && !udp && s->state() == QAbstractSocket::ConnectedState)
        shutdownSending(s->socketDescriptor());
    s->abort(); // with linger 0 this resets a TCP link
    s->setParent(nullptr);
    s->deleteLater();
}

void TWSocket::Private::endSession(quint16 error)
{
    phase = Phase::Closed;
    ++session;
    leftover.clear();
    leftoverAt = 0;
    emit q->SessionClosed(error);
}

bool TWSocket::Private::hasPending() const
{
    if (leftoverAt < leftover.size()) return true;
    if (!socket || phase != Phase::Connected) return false;
    if (QUdpSocket* u = udpSocket()) return u->hasPendingDatagrams();
    return socket->bytesAvailable() > 0;
}

int TWSocket::Private::readLeftover(char* buffer, int size)
{
    const int count = int(qMin<qsizetype>(size, leftover.size() - leftoverAt));
    std::memcpy(buffer, leftover.constData() + leftoverAt, size_t(count));
    leftoverAt += count;
    reader.noteRead(count);
    return count;
}

TWSocket::TWSocket(QObject* parent) : QObject(parent), d(new Private(this)) {}

TWSocket::~TWSocket()
{
    d->releaseSocket(false);
    delete d;
}

void TWSocket::SetProto(const QString& proto)
{
    d->proto = proto;
}

QString TWSocket::Proto() const
{
    return d->proto;
}

void TWSocket::SetLocalPort(const QString& port)
{
    d->localPortText = port;
}

void TWSocket::SetAddr(const QString& addr)
{
    d->addrText = addr;
}

void TWSocket::SetPort(const QString& port)
{
    d->portText = port;
}

void TWSocket::Connect()
{
    const QString portText = d->portText.trimmed();
    if (portText.isEmpty()) throw SocketError(QStringLiteral("Connect: No Port Specified"));
    const QString addrText = d->addrText.trimmed();
    if (addrText.isEmpty()) throw SocketError(QStringLiteral("Connect: No IP Address Specified"));
    const QString proto = d->proto.trimmed().toLower();
    if (proto != QLatin1String("tcp") && proto != QLatin1String("udp"))
        throw SocketError(QStringLiteral("Connect: Unsupported protocol '%1'").arg(d->proto));

    const QString function = QStringLiteral("Connect");
    const quint16 port = checkedPort(portText, proto, function, QStringLiteral("port"));
    QString localText = d->localPortText.trimmed();
    if (localText.isEmpty()) localText = QStringLiteral("0");
    const quint16 localPort = checkedPort(localText, proto, function, QStringLiteral("local port"));
    const std::optional<QHostAddress> address = resolveIPv4(addrText);
    if (!address) throw SocketError(WsaHostNotFound, QStringLiteral("Connect"));

    // A socket still open (an attempt pending, say) is closed first.
    const QPointer<TWSocket> alive(this);
    Close();
    if (!alive) return;

    d->remoteAddress = *address;
    d->remotePort = port;
    d->peerAddr.clear();
    d->peerPort.clear();
    if (proto == QLatin1String("udp"))
        d->openUdp(*address, port, localPort);
    else
        d->openTcp(*address, port, localPort);
}

void TWSocket::Close()
{
    if (d->phase == Phase::Closed) return;
    d->releaseSocket(true);
    d->endSession(0);
}

bool TWSocket::IsOpen() const
{
    return d->phase != Phase::Closed;
}

int TWSocket::Receive(char* buffer, int size)
{
    if (!buffer || size <= 0) return -1;
    if (d->leftoverAt < d->leftover.size()) return d->readLeftover(buffer, size);
    if (d->phase == Phase::Ending) return 0; // end of the stream
    if (!d->socket || d->phase != Phase::Connected) return -1;
    qint64 count = -1;
    if (QUdpSocket* u = d->udpSocket()) {
        if (u->hasPendingDatagrams()) count = u->readDatagram(buffer, size);
    } else {
        count = d->socket->read(buffer, size);
        if (count == 0) count = -1; // nothing pending, the link is still up
    }
    if (count < 0) return -1;
    d->reader.noteRead(count);
    return int(count);
}

int TWSocket::ReceiveFrom(char* buffer, int size, QHostAddress* from, quint16* fromPort)
{
    QUdpSocket* u = d->udpSocket();
    if (!u || d->phase != Phase::Connected) {
        // A stream: one read, and the sender is the peer.
        const int count = Receive(buffer, size);
        if (count > 0 && from) *from = QHostAddress(d->peerAddr);
        if (count > 0 && fromPort) *fromPort = d->peerPort.toUShort();
        return count;
    }
    if (!buffer || size <= 0 || !u->hasPendingDatagrams()) return -1;
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 count = u->readDatagram(buffer, size, &sender, &senderPort);
    if (count < 0) return -1;
    d->reader.noteRead(count);
    if (from) *from = plainIPv4(sender);
    if (fromPort) *fromPort = senderPort;
    return int(count);
}

QString TWSocket::PeerAddr() const
{
    return d->peerAddr;
}

QString TWSocket::PeerPort() const
{
    return d->peerPort;
}

quint16 TWSocket::LocalPort() const
{
    return d->socket ? d->socket->localPort() : 0;
}

int TWSocket::SendStr(const QByteArray& data)
{
    if (data.isEmpty()) return 0;
    if (QUdpSocket* u = d->udpSocket(); u && d->phase == Phase::Connected) {
        // One send, one datagram: the peer sees the block the log shows.
        checkDatagramSize(data.size());
        const int refusal =
            sendDatagram(u->socketDescriptor(), data, d->remoteAddress, d->remotePort);
        if (refusal != 0) throw SocketError(refusal, QStringLiteral("SendTo"));
        return int(data.size());
    }
    if (d->phase != Phase::Connected || !d->socket)
        throw SocketError(WsaeNotConn, QStringLiteral("Send"));
    if (d->socket->state() != QAbstractSocket::ConnectedState) {
        Close(); // the link is lost: the page learns it through the closed event
        throw SocketError(WsaeNotConn, QStringLiteral("Send"));
    }
    return int(d->socket->write(data)); // Qt keeps what the system does not take yet
}

void TWSocket::CheckSendStr(const QByteArray& data) const
{
    if (d->udpSocket() && d->phase == Phase::Connected) checkDatagramSize(data.size());
}
