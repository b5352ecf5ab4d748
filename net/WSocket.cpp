// TWSocket: a session runs from Connect to the closed event, over a TcpLink
// or a UdpPort. `session` changes at both ends so that code resuming after
// an event can tell whether the handler closed or reopened the socket.
#include "net/WSocket.h"

#include "net/Datagram.h"
#include "net/Endpoint.h"
#include "net/EventShield.h"
#include "net/LocalAddress.h"
#include "net/SocketError.h"
#include "net/TcpLink.h"
#include "net/UdpPort.h"

#include <QPointer>

namespace {

// Runs one socket session at a time over either a TCP link or a UDP port and turns their callbacks
// into the component's signals. Connect checks the addresses, closes what was open, clears the
// peer's data and opens the transport: UDP reports its connection at once, TCP later through the
// link's callbacks. Sending and receiving then pick the transport by the phase and by whether the
// UDP port is open. A session that was reported ends in endSession, which raises the closed event.
// Handlers may close, reopen or delete the socket, so state is set before an event and checked
// again after it.
enum class Phase {
    Closed,
    Connecting, // TCP attempt under way
    Connected,  // until the closed event (a lost link delivers its last bytes first)
};

} // namespace

struct TWSocket::Private
{
    explicit Private(TWSocket* q);

    void openUdp(const Endpoint& endpoint);
    void openTcp(const Endpoint& endpoint);
    void onConnected();
    void failAttempt(int code);
    void endSession(quint16 error);
    void onUpgraded(int code);
    void raiseDataAvailable();
    // The phase is tested as well as the port, because the port is already open inside openUdp
    // before the session counts as connected.
    bool udpSession() const { return phase == Phase::Connected && udp.isOpen(); }

    TWSocket* q;
    // A handler that throws on any event of the socket closes it.
    EventShield shield;
    Phase phase = Phase::Closed;
    // Raised at each start and each end: a session opened as 5 is 6 once closed, so a saved value
    // that still matches proves nothing ended or began meanwhile.
    quint64 session = 0;
    // Where SendStr addresses its datagrams; the texts below are what the getters show, and they
    // outlive the session until the next Connect.
    QHostAddress remoteAddress;
    quint16 remotePort = 0;
    QString peerAddr;
    QString peerPort;
    PeerName peer;
    LinkEnds ends;
    TcpLink link;
    UdpPort udp;
    TlsClientSetup tls;
    QString localAddrText;
};

TWSocket::Private::Private(TWSocket* q)
    : q(q), shield(q, [q] { q->Close(); }),
      link(q, {.dataAvailable = [this] { raiseDataAvailable(); },
               .connected = [this] { onConnected(); },
               .handshakeStarted =
                   [this] {
                       // Set before the event so that its handler can already read Ends();
                       // onConnected takes them again. The member is named through this->q because
                       // the constructor's parameter hides it.
                       ends = link.ends();
                       shield.raise([this] { emit this->q->TlsHandshakeStarted(); });
                   },
               .attemptFailed = [this](int code) { failAttempt(code); },
               .ended = [this] { endSession(0); },
               .tlsUpgraded = [this](int code) { onUpgraded(code); }}),
      udp(q, [this] { raiseDataAvailable(); })
{
    // UdpPort can report this from inside a read, so the signal may run before the Receive that
    // caused it has returned.
    udp.setDropsChanged([q] { emit q->DatagramsDroppedChanged(); });
}

void TWSocket::Private::raiseDataAvailable()
{
    shield.raise([this] { emit q->DataAvailable(0); });
}

// Bound to all local addresses of the peer's family and not connected, so
// that datagrams from any sender are heard; "connected" at once.
void TWSocket::Private::openUdp(const Endpoint& endpoint)
{
    // A refused bind throws before the phase changes, so the socket stays closed and no event
    // follows.
    udp.bind(endpoint.localAddress.isNull() ? anyAddressFor(endpoint.address)
                                            : endpoint.localAddress,
             endpoint.localPort);
    if (udp.options().onlyFromPeer) {
        try {
            udp.acceptOnlyFrom(endpoint.address, endpoint.port);
        } catch (...) {
            // The port is already bound here; left open, it would hold the address while the phase
            // says Closed.
            udp.close();
            throw;
        }
    }
    phase = Phase::Connected;
    ++session;
    peerAddr = endpoint.address.toString();
    peerPort = QString::number(endpoint.port);
    peer = peerNameOf(peerAddr, endpoint.port, 0);
    // The socket is usually bound to every local address, which does not tell which one is used,
    // so the port is asked for the source address towards this peer.
    ends = {.protocol = Protocol::Udp,
            .localAddress = udp.sourceFor(endpoint.address, endpoint.port),
            .localPort = udp.localPort(),
            .peerAddress = plainIPv4(endpoint.address),
            .peerPort = endpoint.port};
    // Nothing may follow this event, since its handler can close or delete the socket.
    shield.raise([this] { emit q->SessionConnected(0); });
}

void TWSocket::Private::openTcp(const Endpoint& endpoint)
{
    phase = Phase::Connecting;
    ++session;
    try {
        std::optional<TlsClientSetup> setup;
        if (endpoint.protocol == Protocol::Tls) {
            setup = tls;
            // Only the copy is filled in: the stored setup keeps its empty name, so the next
            // Connect takes the name from its own address.
            if (setup->peerName.isEmpty()) setup->peerName = q->addressText();
        }
        link.connectTo(endpoint.address, endpoint.port, endpoint.localPort, setup,
                       endpoint.localAddress);
    } catch (...) {
        // The caller gets the exception instead of a closed event, so the phase is reset here and
        // endSession is not called.
        phase = Phase::Closed;
        ++session;
        throw;
    }
}

void TWSocket::Private::onConnected()
{
    phase = Phase::Connected;
    peerAddr = link.peerAddr();
    peerPort = link.peerPort();
    peer = link.peer();
    ends = link.ends();
    shield.raise([this] { emit q->SessionConnected(0); });
}

// The attempt failed later: its error, then the closed event, unless the
// handler closed or reconnected in between.
void TWSocket::Private::failAttempt(int code)
{
    // If the handler calls Close, session 7 becomes 8 and SessionClosed has already gone out; the
    // comparison keeps a second one from following. The QPointer covers a handler that deletes the
    // socket.
    const quint64 attempt = session;
    const QPointer<TWSocket> alive(q);
    shield.raise([this, code] { emit q->SessionConnected(quint16(code)); });
    if (!alive || session != attempt) return;
    endSession(quint16(code));
}

void TWSocket::Private::onUpgraded(int code)
{
    const quint64 current = session;
    const QPointer<TWSocket> alive(q);
    shield.raise([this, code] { emit q->TlsUpgraded(quint16(code)); });
    // A successful upgrade leaves the session running; a failed one ends it with the same code,
    // unless the handler already did.
    if (code == 0 || !alive || session != current) return;
    endSession(quint16(code));
}

void TWSocket::Private::endSession(quint16 error)
{
    // Phase and counter change before the event, so that a handler can call Connect at once and
    // have its new session left alone. The transports are not touched here; Close shuts them
    // beforehand.
    phase = Phase::Closed;
    ++session;
    shield.raise([this, error] { emit q->SessionClosed(error); });
}

TWSocket::TWSocket(QObject* parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

// Defaulted here, where Private is complete, because the unique_ptr must be able to delete it.
TWSocket::~TWSocket() = default;

void TWSocket::SetLocalPort(const QString& port)
{
    localPortText = port;
}

void TWSocket::SetLocalAddr(const QString& address)
{
    // Kept as text and checked only in Connect, against the family of the peer's address.
    d->localAddrText = address;
}

void TWSocket::SetUdpOptions(const UdpOptions& options)
{
    // During a TCP session the UDP port is closed, so the options are merely kept for its next
    // bind.
    d->udp.setOptions(options);
}

int TWSocket::ReceiveBufferBytes() const
{
    return d->udp.receiveBufferBytes();
}

void TWSocket::SetTls(const TlsClientSetup& setup)
{
    // Read when a TLS connect starts; a running session does not notice the change, and StartTls
    // takes its own setup.
    d->tls = setup;
}

const TlsLinkInfo& TWSocket::TlsInfo() const
{
    return d->link.tlsInfo();
}

const TlsRefusal& TWSocket::TlsRefused() const
{
    return d->link.tlsRefusal();
}

void TWSocket::Connect()
{
    // Both checks come before Close, so a wrong address throws and leaves the present session
    // running.
    Endpoint endpoint = checkEndpoint(QStringLiteral("Connect"));
    endpoint.localAddress =
        checkedLocalAddress(d->localAddrText, endpoint.address, QStringLiteral("Connect"));

    // A socket still open (an attempt pending, say) is closed first.
    const QPointer<TWSocket> alive(this);
    Close();
    // Close raises SessionClosed, whose handler may have deleted this object.
    if (!alive) return;

    // Cleared only after Close, so that the closed event's handler still reads the old peer.
    d->remoteAddress = endpoint.address;
    d->remotePort = endpoint.port;
    d->peerAddr.clear();
    d->peerPort.clear();
    d->peer = {};
    d->ends = {};
    if (endpoint.protocol == Protocol::Udp)
        d->openUdp(endpoint);
    else
        d->openTcp(endpoint);
}

void TWSocket::Close()
{
    // A second Close returns here, so each session gives one closed event.
    if (d->phase == Phase::Closed) return;
    d->link.close(true);
    d->udp.close();
    d->endSession(0);
}

void TWSocket::StartTls(const TlsClientSetup& setup)
{
    if (d->phase != Phase::Connected || !d->link.isOpen())
        throw SocketError(WsaeNotConn, QStringLiteral("StartTls"));
    // The setup goes on as given, without the address filled in for an empty peerName as openTcp
    // does. The outcome arrives in onUpgraded.
    d->link.startClientTls(setup);
}

bool TWSocket::IsOpen() const
{
    return d->phase != Phase::Closed;
}

int TWSocket::Receive(char* buffer, int size)
{
    if (d->phase == Phase::Closed) return -1;
    if (d->udpSession()) return d->udp.read(buffer, size, nullptr, nullptr);
    return d->link.receive(buffer, size);
}

int TWSocket::ReceiveFrom(char* buffer, int size, QHostAddress* from, quint16* fromPort,
                          QHostAddress* to)
{
    if (d->udpSession()) return d->udp.read(buffer, size, from, fromPort, to);
    // A stream: one read, and the sender is the peer.
    const int count = Receive(buffer, size);
    // Outputs are written only when bytes were read; at 0 or -1 the caller's variables keep their
    // values.
    if (count > 0 && from) *from = QHostAddress(d->peerAddr);
    if (count > 0 && fromPort) *fromPort = d->peerPort.toUShort();
    if (count > 0 && to) *to = d->ends.localAddress;
    return count;
}

qint64 TWSocket::DatagramsDropped() const
{
    return d->udp.drops();
}

QString TWSocket::PeerAddr() const
{
    return d->peerAddr;
}

QString TWSocket::PeerPort() const
{
    return d->peerPort;
}

const PeerName& TWSocket::Peer() const
{
    return d->peer;
}

const LinkEnds& TWSocket::Ends() const
{
    return d->ends;
}

bool TWSocket::EndedByReset() const
{
    return d->link.endedByReset();
}

void TWSocket::SetReadPaused(bool paused)
{
    d->link.setReadPaused(paused);
}

quint16 TWSocket::LocalPort() const
{
    return d->udp.isOpen() ? d->udp.localPort() : d->link.localPort();
}

int TWSocket::SendStr(const QByteArray& data)
{
    // Comes before the state checks: empty data returns 0 even on a closed socket, and over UDP
    // sends no empty datagram.
    if (data.isEmpty()) return 0;
    if (d->udpSession()) {
        // One send, one datagram: the peer sees the block the log shows.
        d->udp.send(data, d->remoteAddress, d->remotePort);
        return int(data.size());
    }
    if (d->phase != Phase::Connected || !d->link.isOpen())
        throw SocketError(WsaeNotConn, QStringLiteral("Send"));
    // Tested before the lost link, so that sending after our own end of stream throws but leaves
    // the session open for reading.
    if (d->link.sendingEnded()) throw SocketError(10058, QStringLiteral("Send"));
    if (!d->link.isConnected()) {
        // The handler may delete the socket during Close, so the throw after it uses no member.
        Close(); // the link is lost: the page learns it through the closed event
        throw SocketError(WsaeNotConn, QStringLiteral("Send"));
    }
    return int(d->link.write(data));
}

qint64 TWSocket::BytesToWrite() const
{
    // Datagrams go straight to the system in SendStr, so none wait here.
    return d->udpSession() ? 0 : d->link.bytesToWrite();
}

void TWSocket::CheckSendStr(const QByteArray& data) const
{
    // Tests size or ended sending only; a closed socket passes here and is refused by SendStr.
    if (d->udpSession())
        checkDatagramSize(data.size());
    else if (SendingEnded() && !data.isEmpty())
        throw SocketError(10058, QStringLiteral("Send"));
}

void TWSocket::SendEndOfStream()
{
    // A datagram socket has no stream to end, so UDP gets the same refusal as a socket not
    // connected.
    if (d->udpSession() || d->phase != Phase::Connected)
        throw SocketError(WsaeNotConn, QStringLiteral("Shutdown"));
    d->link.endSending();
}

bool TWSocket::SendingEnded() const
{
    return !d->udpSession() && d->link.sendingEnded();
}
