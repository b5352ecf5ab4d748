// TWSocketServer on QTcpServer (TCP) or a UdpPort (UDP). Accepted clients
// are children of the server, listed in order of acceptance until their
// disconnection has been reported.
#include "WSocketServer.h"

#include "EventShield.h"
#include "LaterOwned.h"
#include "SocketCodes.h"
#include "SocketError.h"
#include "UdpPort.h"
#include "WSocketClientPrivate.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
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
    void acceptAll();
    void adoptClient(QTcpSocket* accepted, TWSocketClient* client);
    void reportDisconnect(const QPointer<TWSocketClient>& client);
    void closeListener();

    TWSocketServer* q;
    EventShield shield;
    QByteArray banner;
    std::function<TWSocketClient*()> factory;
    LaterOwned<QTcpServer> tcp;
    UdpPort udp;
    LinkEnds bound; // the UDP socket's end, made once it is bound
    QList<TWSocketClient*> clients;
};

// A handler that throws on a datagram event closes the bound socket.
TWSocketServer::Private::Private(TWSocketServer* q)
    : q(q), shield(q, [q] { q->Close(); }),
      udp(q, [this] { shield.raise([this] { emit this->q->DataAvailable(0); }); })
{}

void TWSocketServer::Private::listenTcp(const QHostAddress& address, quint16 port)
{
    auto server = std::make_unique<QTcpServer>();
    server->setListenBacklogSize(ListenBacklog);
    server->setMaxPendingConnections(INT_MAX); // we take each one as it comes
    // Qt sets SO_REUSEADDR on Unix, which lets a listener reuse a port in
    // TIME_WAIT but never share one with another listener.
    if (!server->listen(address, port)) {
        const QAbstractSocket::SocketError error = server->serverError();
        throw SocketError(WinSockCodeOf(error, server->errorString()), failingFunction(error));
    }
    tcp.reset(server.release());
    QObject::connect(tcp.get(), &QTcpServer::newConnection, q, [this] { acceptAll(); });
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
        // A handler that throws on the connect event closes that client.
        client->d->shield.raise([this, client] { emit q->ClientConnect(client, 0); });
        if (!alive) return;
    }
}

// Listed, peer recorded and greeted before the connect event is raised.
void TWSocketServer::Private::adoptClient(QTcpSocket* accepted, TWSocketClient* client)
{
    client->setParent(q);
    client->d->link.adopt(accepted);
    clients.append(client);
    QObject::connect(client, &QObject::destroyed, q, [this](QObject* gone) {
        clients.removeIf([gone](TWSocketClient* listed) { return listed == gone; });
    });
    const QPointer<TWSocketClient> guarded(client);
    client->d->onGone = [this, guarded] {
        QMetaObject::invokeMethod(
            q, [this, guarded] { reportDisconnect(guarded); }, Qt::QueuedConnection);
    };
    if (!banner.isEmpty()) client->d->link.write(banner);
}

void TWSocketServer::Private::reportDisconnect(const QPointer<TWSocketClient>& client)
{
    if (!client || !clients.contains(client.data())) return;
    const QPointer<TWSocketServer> alive(q);
    // The client goes anyway: a failing handler has nothing to undo.
    EventShield(q, {}).raise([this, &client] { emit q->ClientDisconnect(client, 0); });
    if (!alive || !client) return;
    clients.removeAll(client.data());
    client->deleteLater();
}

void TWSocketServer::Private::closeListener()
{
    if (LaterOwned<QTcpServer> gone = detach(tcp, q)) gone->close();
}

TWSocketServer::TWSocketServer(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{}

TWSocketServer::~TWSocketServer()
{
    Close();
    // The clients go with us (they are our children), without events; those
    // already reported are only waiting for their deferred deletion.
    for (TWSocketClient* client : std::as_const(d->clients))
        client->d->onGone = nullptr;
    for (QObject* child : children())
        QObject::disconnect(child, nullptr, this, nullptr);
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
    const Endpoint endpoint = checkEndpoint(QStringLiteral("Listen"));
    Close();
    if (endpoint.protocol == Protocol::Udp) {
        d->udp.bind(endpoint.address, endpoint.port);
        d->bound = {};
        d->bound.protocol = Protocol::Udp;
        d->bound.localAddress = d->udp.localAddress();
        d->bound.localPort = d->udp.localPort();
    } else
        d->listenTcp(endpoint.address, endpoint.port);
}

void TWSocketServer::Close()
{
    d->closeListener();
    d->udp.close();
}

bool TWSocketServer::IsListening() const
{
    return d->tcp || d->udp.isOpen();
}

quint16 TWSocketServer::LocalPort() const
{
    return d->tcp ? d->tcp->serverPort() : d->udp.localPort();
}

const LinkEnds& TWSocketServer::BoundEnd() const
{
    return d->bound;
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
    return d->udp.read(buffer, size, from, fromPort);
}

void TWSocketServer::SendTo(const QHostAddress& to, quint16 port, const QByteArray& data)
{
    d->udp.send(data, to, port);
}

void TWSocketServer::CheckSendTo(const QByteArray& data) const
{
    checkDatagramSize(data.size());
}
