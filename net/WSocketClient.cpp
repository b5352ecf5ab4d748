// TWSocketClient: one connection accepted by TWSocketServer, on a TcpLink.
// When the link ends the client tells its server, which reports the
// disconnection from the event loop and then destroys the client.
#include "net/SocketError.h"
#include "net/WSocketClientPrivate.h"

#include <QPointer>

// A handler that throws on any event of the client closes it, as TWSocket
// is closed: the exception never reaches Qt's event loop.
TWSocketClient::Private::Private(TWSocketClient* q)
    : shield(q, [q] { q->Close(); }),
      // An accepted link has no attempt to report.
      link(q, {.dataAvailable = [this, q] { shield.raise([q] { emit q->DataAvailable(0); }); },
               .connected = {},
               .handshakeStarted = {},
               .attemptFailed = {},
               .ended = [this] { reportGone(); },
               .tlsUpgraded =
                   [this, q](int code) {
                       const QPointer<TWSocketClient> alive(q);
                       shield.raise([q, code] { emit q->TlsUpgraded(quint16(code)); });
                       if (alive && code != 0) reportGone();
                   }})
{}

void TWSocketClient::Private::reportGone()
{
    if (goneReported) return;
    goneReported = true;
    if (onGone) onGone();
}

TWSocketClient::TWSocketClient(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{}

TWSocketClient::~TWSocketClient() = default;

QString TWSocketClient::PeerAddr() const
{
    return d->link.peerAddr();
}

QString TWSocketClient::PeerPort() const
{
    return d->link.peerPort();
}

const PeerName& TWSocketClient::Peer() const
{
    return d->link.peer();
}

const LinkEnds& TWSocketClient::Ends() const
{
    return d->link.ends();
}

void TWSocketClient::SetReadPaused(bool paused)
{
    d->link.setReadPaused(paused);
}

int TWSocketClient::Receive(char* buffer, int size)
{
    return d->link.receive(buffer, size);
}

int TWSocketClient::SendStr(const QByteArray& data)
{
    if (data.isEmpty()) return 0;
    if (!IsConnected()) throw SocketError(WsaeNotConn, QStringLiteral("Send"));
    if (SendingEnded()) throw SocketError(10058, QStringLiteral("Send"));
    return int(d->link.write(data));
}

qint64 TWSocketClient::BytesToWrite() const
{
    return d->link.bytesToWrite();
}

void TWSocketClient::SendEndOfStream()
{
    d->link.endSending();
}

bool TWSocketClient::SendingEnded() const
{
    return d->link.sendingEnded();
}

void TWSocketClient::Close()
{
    // Also after the peer closed: a handler that failed while the last
    // bytes were delivered still gets its client reported as gone.
    d->link.close(true);
    d->reportGone();
}

void TWSocketClient::CloseOrderly()
{
    d->link.closeOrderly();
    d->reportGone();
}

bool TWSocketClient::IsConnected() const
{
    return d->link.isConnected();
}

bool TWSocketClient::EndedByReset() const
{
    return d->link.endedByReset();
}

const TlsLinkInfo& TWSocketClient::TlsInfo() const
{
    return d->link.tlsInfo();
}
