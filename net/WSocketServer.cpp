// TWSocketServer on QTcpServer (TCP) or QUdpSocket (UDP). Accepted clients
// are children of the server, listed in order of acceptance until their
// disconnection has been reported.
#include "WSocketServer.h"

#include "Endpoint.h"
#include "EventShield.h"
#include "NativeSocket.h"
#include "ReadDispatcher.h"
#include "SocketCodes.h"
#include "SocketError.h"
#include "WSocketClientPrivate.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <climits>

namespace {

constexpr int ListenBacklog = 5;

// Address failures come from bind(); anything else from listen().
QString failingFunction(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
    case QAbstractSocket::SocketAddressNotAvailableError:
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Bind");
    default:
        return QStringLiteral("Listen");
    }
}

} // namespace

struct TWSocketServer::Private
{
    explicit Private(TWSocketServer* q);

    void listenTcp(const QHostAddress& address, quint16 port);
    void bindUdp(const QHostAddress& address, quint16 port);
    void acceptAll();
    void adoptClient(QTcpSocket* accepted, TWSocketClient* client);
    void reportDisconnect(const QPointer<TWSocketClient>& client);
    void releaseSockets();

    TWSocketServer* q;
    QString proto = QStringLiteral("tcp");
    QString addrText;
    QString portText;
    QByteArray banner;
    std::function<TWSocketClient*()> factory;

    QTcpServer* tcp = nullptr;
    QUdpSocket* udp = nullptr;
    QList<TWSocketClient*> clients;
    ReadDispatcher reader;
};

TWSocketServer::Private::Private(TWSocketServer* q)
    : q(q), reader(
                q, [q] { emit q->DataAvailable(0); },
                [this] { return udp && udp->hasPendingDatagrams(); }, [q] { q->Close(); })
{
    reader.setSource(ReadDispatcher::Source::Datagrams);
}

void TWSocketServer::Private::listenTcp(const QHostAddress& address, quint16 port)
{
    auto* server = new QTcpServer(q);
    server->setListenBacklogSize(ListenBacklog);
    server->setMaxPendingConnections(INT_MAX); // we take each one as it comes
    // Qt sets SO_REUSEADDR on Unix, which lets a listener reuse a port in
    // TIME_WAIT but never share one with another listener.
    if (!server->listen(address, port)) {
        const QAbstractSocket::SocketError error = server->serverError();
        const int code = WinSockCodeOf(error, server->errorString());
        delete server;
        throw SocketError(code, failingFunction(error));
    }
    QObject::connect(server, &QTcpServer::newConnection, q, [this] { acceptAll(); });
    tcp = server;
}

void TWSocketServer::Private::bindUdp(const QHostAddress& address, quint16 port)
{
    auto* socket = new QUdpSocket(q);
    // Qt's default mode sets SO_REUSEADDR, with which two UDP sockets share a
    // port on Unix; a port in use must fail here.
    if (!socket->bind(address, port, QAbstractSocket::DontShareAddress)) {
        const int code = WinSockCodeOf(*socket);
        delete socket;
        throw SocketError(code, QStringLiteral("Bind"));
    }
    QObject::connect(socket, &QUdpSocket::readyRead, q, [this] {
        shieldEvent([this] { reader.dispatch(); },
                    [alive = QPointer<TWSocketServer>(q)] {
                        if (alive) alive->Close();
                    });
    });
    udp = socket;
}

void TWSocketServer::Private::acceptAll()
{
    const QPointer<TWSocketServer> alive(q);
    while (tcp && tcp->hasPendingConnections()) {
        QTcpSocket* accepted = tcp->nextPendingConnection();
        if (!accepted) break;
        TWSocketClient* client = factory ? factory() : nullptr;
        if (!client) client = new TTcpSrvClient;
        adoptClient(accepted, client);
        shieldEvent([this, client] { emit q->ClientConnect(client, 0); },
                    [guarded = QPointer<TWSocketClient>(client)] {
                        if (guarded) guarded->Close();
                    });
        if (!alive) return;
    }
}

// Listed, peer recorded and greeted before the connect event is raised.
void TWSocketServer::Private::adoptClient(QTcpSocket* accepted, TWSocketClient* client)
{
    client->setParent(q);
    client->d->adopt(accepted);
    clients.append(client);
    QObject::connect(client, &QObject::destroyed, q, [this](QObject* gone) {
        clients.removeIf([gone](TWSocketClient* listed) { return listed == gone; });
    });
    const QPointer<TWSocketClient> guarded(client);
    client->d->onGone = [this, guarded] {
        QMetaObject::invokeMethod(
            q, [this, guarded] { reportDisconnect(guarded); }, Qt::QueuedConnection);
    };
    if (!banner.isEmpty()) accepted->write(banner);
}

void TWSocketServer::Private::reportDisconnect(const QPointer<TWSocketClient>& client)
{
    if (!client || !clients.contains(client.data())) return;
    const QPointer<TWSocketServer> alive(q);
    shieldEvent([this, &client] { emit q->ClientDisconnect(client, 0); }, [] {});
    if (!alive || !client) return;
    clients.removeAll(client.data());
    client->deleteLater();
}

// Detaches first, so that nothing Qt emits while closing reaches us, and
// deletes later: we may be inside one of the socket's own signals.
void TWSocketServer::Private::releaseSockets()
{
    if (QTcpServer* server = std::exchange(tcp, nullptr)) {
        QObject::disconnect(server, nullptr, q, nullptr);
        server->close();
        server->setParent(nullptr);
        server->deleteLater();
    }
    if (QUdpSocket* socket = std::exchange(udp, nullptr)) {
        QObject::disconnect(socket, nullptr, q, nullptr);
        socket->abort();
        socket->setParent(nullptr);
        socket->deleteLater();
    }
}

TWSocketServer::TWSocketServer(QObject* parent) : QObject(parent), d(new Private(this)) {}

TWSocketServer::~TWSocketServer()
{
    d->releaseSockets();
    // The clients go with us (they are our children), without events; those
    // already reported are only waiting for their deferred deletion.
    for (TWSocketClient* client : std::as_const(d->clients))
        client->d->onGone = nullptr;
    for (QObject* child : children())
        QObject::disconnect(child, nullptr, this, nullptr);
    delete d;
}

void TWSocketServer::SetProto(const QString& proto)
{
    d->proto = proto;
}

QString TWSocketServer::Proto() const
{
    return d->proto;
}

void TWSocketServer::SetAddr(const QString& addr)
{
    d->addrText = addr;
}

void TWSocketServer::SetPort(const QString& port)
{
    d->portText = port;
}

void TWSocketServer::SetBanner(const QByteArray& greeting)
{
    d->banner = greeting;
}

void TWSocketServer::SetClientFactory(std::function<TWSocketClient*()> factory)
{
    d->factory = std::move(factory);
}

void TWSocketServer::Listen()
{
    const QString portText = d->portText.trimmed();
    if (portText.isEmpty()) throw SocketError(QStringLiteral("Listen: No Port Specified"));
    const QString addrText = d->addrText.trimmed();
    if (addrText.isEmpty()) throw SocketError(QStringLiteral("Listen: No IP Address Specified"));
    const QString proto = d->proto.trimmed().toLower();
    if (proto != QLatin1String("tcp") && proto != QLatin1String("udp"))
        throw SocketError(QStringLiteral("Listen: Unsupported protocol '%1'").arg(d->proto));
    const quint16 port =
        checkedPort(portText, proto, QStringLiteral("Listen"), QStringLiteral("port"));
    const std::optional<QHostAddress> address = resolveIPv4(addrText);
    if (!address) throw SocketError(WsaHostNotFound, QStringLiteral("Listen"));

    Close();
    if (proto == QLatin1String("udp"))
        d->bindUdp(*address, port);
    else
        d->listenTcp(*address, port);
}

void TWSocketServer::Close()
{
    d->releaseSockets();
}

bool TWSocketServer::IsListening() const
{
    return d->tcp || d->udp;
}

quint16 TWSocketServer::LocalPort() const
{
    if (d->tcp) return d->tcp->serverPort();
    if (d->udp) return d->udp->localPort();
    return 0;
}

int TWSocketServer::ClientCount() const
{
    return int(d->clients.size());
}

TWSocketClient* TWSocketServer::Client(int index) const
{
    return index >= 0 && index < d->clients.size() ? d->clients.at(index) : nullptr;
}

int TWSocketServer::ReceiveFrom(char* buffer, int size, QHostAddress* from, quint16* fromPort)
{
    if (!d->udp || !buffer || size <= 0 || !d->udp->hasPendingDatagrams()) return -1;
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 count = d->udp->readDatagram(buffer, size, &sender, &senderPort);
    if (count < 0) return -1;
    d->reader.noteRead(count);
    if (from) *from = plainIPv4(sender);
    if (fromPort) *fromPort = senderPort;
    return int(count);
}

void TWSocketServer::SendTo(const QHostAddress& to, quint16 port, const QByteArray& data)
{
    checkDatagramSize(data.size());
    if (!d->udp) throw SocketError(WsaeNotConn, QStringLiteral("SendTo"));
    // An empty datagram is sent too.
    const int refusal = sendDatagram(d->udp->socketDescriptor(), data, plainIPv4(to), port);
    if (refusal != 0) throw SocketError(refusal, QStringLiteral("SendTo"));
}

void TWSocketServer::CheckSendTo(const QByteArray& data) const
{
    checkDatagramSize(data.size());
}
