// TWSocketServer on a PlainListener (TCP; QTcpServer for TLS, or where no
// SocketPoller is available) or a UdpPort (UDP). Accepted clients
// are children of the server, listed in order of acceptance until their
// disconnection has been reported.
#include "net/WSocketServer.h"

#include "net/EventShield.h"
#include "net/LaterOwned.h"
#include "net/NativeSocket.h"
#include "net/PlainListener.h"
#include "net/PolledSocket.h"
#include "net/SlicedQueue.h"
#include "net/SocketCodes.h"
#include "net/SocketError.h"
#include "net/SocketPoller.h"
#include "net/TlsListener.h"
#include "net/UdpPort.h"
#include "net/WSocketClientPrivate.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <climits>

namespace {

// How long one turn of the event loop lists arrivals, and reports
// departures: when thousands of clients come or leave at once, the rest
// wait for the next turn and the window stays responsive.
constexpr qint64 ArrivalsPerTurnNs = 2'000'000;
constexpr qint64 DeparturesPerTurnNs = 1'000'000;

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

    void listenTcp(const QHostAddress& address, quint16 port, bool tls);
    QTcpServer* makeTlsServer();
    void acceptAll();
    void acceptLink(const AcceptedLink& accepted);
    void dropArrivals();
    TWSocketClient* newClient();
    bool welcome(TWSocketClient* client);
    void queueDeparture(TWSocketClient* client);
    void reportDisconnect(TWSocketClient* client);
    void forget(TWSocketClient* client);
    void closeListener();

    TWSocketServer* q;
    EventShield shield;
    QByteArray banner;
    std::function<TWSocketClient*()> factory;
    LaterOwned<QTcpServer> tcp;           // TLS, or where no SocketPoller is available
    std::unique_ptr<PlainListener> plain; // plain TCP, for the SocketPoller
    std::shared_ptr<SocketPoller> poller; // the plain TCP clients' reads and writes
    UdpPort udp;
    LinkEnds bound; // the UDP socket's end, made once it is bound
    QList<TWSocketClient*> clients;
    QByteArray certificatePem;
    QByteArray keyPem;
    TlsServerSetup tlsSetup;
    QSet<const QObject*> listed; // the clients, for a look-up that does not walk the list
    // Accepted by the plain listener, in order, to be listed.
    SlicedQueue<AcceptedLink> arrivals{
        q, ArrivalsPerTurnNs, [this](const AcceptedLink& accepted) { acceptLink(accepted); }};
    // Gone, in order, to be reported.
    SlicedQueue<QPointer<TWSocketClient>> departures{
        q, DeparturesPerTurnNs, [this](const QPointer<TWSocketClient>& client) {
            if (client) reportDisconnect(client);
        }};
};

// A handler that throws on a datagram event closes the bound socket.
TWSocketServer::Private::Private(TWSocketServer* q)
    : q(q), shield(q, [q] { q->Close(); }),
      udp(q, [this] { shield.raise([this] { emit this->q->DataAvailable(0); }); })
{
    udp.setDropsChanged([q] { emit q->DatagramsDroppedChanged(); });
}

// Each client's handshake runs by itself on the event loop; the listener
// offers a client only once its handshake is done, and tells each one that
// failed, which is gone then: it was never listed.
QTcpServer* TWSocketServer::Private::makeTlsServer()
{
    const QSslConfiguration configuration =
        serverTlsConfiguration(certificatePem, keyPem, tlsSetup, QStringLiteral("Listen"));
    auto* server = new TlsListener;
    server->setSslConfiguration(configuration);
    // A client's certificate is taken whoever signed it.
    QObject::connect(server, &QSslServer::sslErrors, q,
                     [setup = tlsSetup](QSslSocket* socket, const QList<QSslError>& errors) {
                         if (serverTakesClientCheck(setup, errors)) socket->ignoreSslErrors();
                     });
    server->setHandshakeTimeout(DefaultHandshakeTimeoutMs);
    QObject::connect(server, &TlsListener::clientStarted, q, [this](const LinkEnds& ends) {
        shield.raise([this, &ends] { emit q->ClientHandshakeStarted(ends); });
    });
    QObject::connect(server, &TlsListener::clientFailed, q,
                     [this](const QString& peer, int code, const QString& alert) {
                         shield.raise([this, &peer, code, &alert] {
                             emit q->ClientHandshakeFailed(peer, code, alert);
                         });
                     });
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, q, [this] { acceptAll(); });
    return server;
}

// A burst of clients waits in the longest queue the system allows: one
// that overflows loses clients the system told they were connected.
void TWSocketServer::Private::listenTcp(const QHostAddress& address, quint16 port, bool tls)
{
    if (!tls) {
        auto listener = std::make_unique<PlainListener>(
            [this](const AcceptedLink& accepted) { arrivals.push(accepted); });
        listener->listen(address, port);
        plain = std::move(listener);
        return;
    }
    std::unique_ptr<QTcpServer> server(tls ? makeTlsServer() : new QTcpServer);
    server->setListenBacklogSize(systemListenBacklog());
    server->setMaxPendingConnections(INT_MAX); // we take each one as it comes
    // Qt sets SO_REUSEADDR on Unix, which lets a listener reuse a port in
    // TIME_WAIT but never share one with another listener.
    if (!server->listen(address, port)) {
        const QAbstractSocket::SocketError error = server->serverError();
        throw SocketError(winSockCodeOf(error, server->errorString()), failingFunction(error));
    }
    tcp.reset(server.release());
    QObject::connect(tcp.get(), &QTcpServer::newConnection, q, [this] { acceptAll(); });
}

void TWSocketServer::Private::acceptAll()
{
    while (tcp && tcp->hasPendingConnections()) {
        QTcpSocket* accepted = tcp->nextPendingConnection();
        if (!accepted) break;
        TWSocketClient* client = newClient();
        client->d->link.adopt(accepted);
        if (!welcome(client)) return;
    }
}

void TWSocketServer::Private::acceptLink(const AcceptedLink& accepted)
{
    if (!poller) poller = std::make_shared<SocketPoller>();
    TWSocketClient* client = newClient();
    client->d->link.adopt(new PolledSocket(accepted, poller, ReadDispatcher::TcpReadBufferSize));
    welcome(client);
}

TWSocketClient* TWSocketServer::Private::newClient()
{
    TWSocketClient* client = factory ? factory() : nullptr;
    if (!client) client = new TTcpSrvClient;
    client->setParent(q);
    return client;
}

// Listed, peer recorded and greeted before the connect event is raised;
// false when a handler destroyed the server.
bool TWSocketServer::Private::welcome(TWSocketClient* client)
{
    const QPointer<TWSocketServer> alive(q);
    clients.append(client);
    listed.insert(client);
    QObject::connect(client, &QObject::destroyed, q, [this](QObject* gone) {
        if (listed.contains(gone)) forget(static_cast<TWSocketClient*>(gone));
    });
    client->d->onGone = [this, client] { queueDeparture(client); };
    if (!banner.isEmpty()) client->d->link.write(banner);
    // A handler that throws on the connect event closes that client.
    client->d->shield.raise([this, client] { emit q->ClientConnect(client, 0); });
    return bool(alive);
}

// Reported from the event loop, in the order the clients went.
void TWSocketServer::Private::queueDeparture(TWSocketClient* client)
{
    departures.push(client);
}

// Accepted but not listed yet when the listener closes: they go as a
// listed client goes when the page closes it, reset.
void TWSocketServer::Private::dropArrivals()
{
    for (const AcceptedLink& accepted : arrivals.takeAll()) {
        setLingerZero(accepted.descriptor);
        closeDescriptor(accepted.descriptor);
    }
}

void TWSocketServer::Private::reportDisconnect(TWSocketClient* client)
{
    if (!listed.contains(client)) return;
    const QPointer<TWSocketServer> alive(q);
    const QPointer<TWSocketClient> guarded(client);
    // The client goes anyway: a failing handler has nothing to undo.
    EventShield(q, {}).raise([this, client] { emit q->ClientDisconnect(client, 0); });
    if (!alive || !guarded) return;
    forget(client);
    client->deleteLater();
}

void TWSocketServer::Private::forget(TWSocketClient* client)
{
    listed.remove(client);
    // Clients mostly leave in the order they came: look from the front.
    const qsizetype at = clients.indexOf(client);
    if (at >= 0) clients.removeAt(at);
}

void TWSocketServer::Private::closeListener()
{
    if (LaterOwned<QTcpServer> gone = detach(tcp, q)) gone->close();
    plain.reset();
    dropArrivals();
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

void TWSocketServer::SetTlsIdentity(const QByteArray& certificatePem, const QByteArray& keyPem)
{
    d->certificatePem = certificatePem;
    d->keyPem = keyPem;
}

void TWSocketServer::SetTlsSetup(const TlsServerSetup& setup)
{
    d->tlsSetup = setup;
}

void TWSocketServer::StartTls(TWSocketClient* client)
{
    if (!client || !d->listed.contains(client))
        throw SocketError(WsaeNotConn, QStringLiteral("StartTls"));
    client->d->link.startServerTls(serverTlsConfiguration(d->certificatePem, d->keyPem, d->tlsSetup,
                                                          QStringLiteral("StartTls")),
                                   d->tlsSetup);
}

void TWSocketServer::Listen()
{
    const Endpoint endpoint = checkEndpoint(QStringLiteral("Listen"));
    Close();
    const QHostAddress address = listeningAddressFor(endpoint.address);
    if (endpoint.protocol == Protocol::Udp) {
        d->udp.bind(address, endpoint.port);
        d->bound = {};
        d->bound.protocol = Protocol::Udp;
        d->bound.localAddress = d->udp.localAddress();
        d->bound.localPort = d->udp.localPort();
    } else
        d->listenTcp(address, endpoint.port, endpoint.protocol == Protocol::Tls);
}

void TWSocketServer::SetUdpOptions(const UdpOptions& options)
{
    UdpOptions chosen = options;
    chosen.onlyFromPeer = false; // a server hears every peer
    d->udp.setOptions(chosen);
}

int TWSocketServer::ReceiveBufferBytes() const
{
    return d->udp.receiveBufferBytes();
}

void TWSocketServer::Close()
{
    d->closeListener();
    d->udp.close();
}

bool TWSocketServer::IsListening() const
{
    return d->tcp || d->plain || d->udp.isOpen();
}

quint16 TWSocketServer::LocalPort() const
{
    if (d->plain) return d->plain->localPort();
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

int TWSocketServer::ReceiveFrom(char* buffer, int size, QHostAddress* from, quint16* fromPort,
                                QHostAddress* to)
{
    return d->udp.read(buffer, size, from, fromPort, to);
}

QHostAddress TWSocketServer::SourceFor(const QHostAddress& to, quint16 port)
{
    return d->udp.sourceFor(to, port);
}

qint64 TWSocketServer::DatagramsDropped() const
{
    return d->udp.drops();
}

void TWSocketServer::SendTo(const QHostAddress& to, quint16 port, const QByteArray& data)
{
    d->udp.send(data, to, port);
}

void TWSocketServer::CheckSendTo(const QByteArray& data) const
{
    checkDatagramSize(data.size());
}
