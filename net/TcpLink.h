// One TCP connection of a socket component: TWSocket's outgoing link or a
// client TWSocketServer accepted. It holds the socket, the bytes the peer
// sent before it closed, the read budget and the wiring of the socket's
// signals, and it ends the link when the peer goes: what the peer
// sent is delivered first, then the component is told.
#pragma once

#include "net/Endpoint.h"
#include "net/LaterOwned.h"
#include "net/LinkEndProbe.h"
#include "net/ReadDispatcher.h"
#include "net/TlsSession.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>

class PolledSocket;
class QSslConfiguration;
class QSslSocket;
class QTcpSocket;
class QTimer;

class TcpLink
{
public:
    // The component's side of the link's events; it raises its own events
    // through its guard.
    struct Events
    {
        std::function<void()> dataAvailable; // raises the component's data event
        std::function<void()> connected;     // an outgoing attempt succeeded
        // An outgoing TLS attempt's TCP link is up (its ends recorded) and
        // the handshake starts.
        std::function<void()> handshakeStarted;
        // An outgoing attempt failed after connectTo returned; the socket is
        // already gone.
        std::function<void(int code)> attemptFailed;
        // The peer closed or reset the link, and what it sent was delivered.
        std::function<void()> ended;
        // A STARTTLS handshake ended: 0, the link is up over TLS; else a
        // TlsCode, and the link is closed already (no ended event).
        std::function<void(int code)> tlsUpgraded;
    };

    TcpLink(QObject* owner, Events events);
    ~TcpLink(); // lets the socket go without ending the sending direction
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Starts a non-blocking connection, bound to localAddress:localPort
    // unless both are unset (a null address: the wildcard of address's family);
    // with tls, "connected" comes once the handshake is done and the
    // certificate accepted, and a failed handshake is a failed attempt
    // (its refusal kept when the certificate was refused).
    // Throws SocketError in "Bind", or in "Connect" when the attempt fails at once.
    void connectTo(const QHostAddress& address, quint16 port, quint16 localPort,
                   const std::optional<TlsClientSetup>& tls = std::nullopt,
                   const QHostAddress& localAddress = {});
    // STARTTLS on a plain outgoing link that is up: our handshake starts
    // now on the same connection, with the trust rules of a TLS connect;
    // tlsUpgraded tells the outcome. Throws SocketError in "StartTls" when
    // the link is not a plain one that is up.
    void startClientTls(const TlsClientSetup& setup);
    // The same on a plain accepted link: the server's handshake, which waits
    // for the client's first TLS bytes. What the peer sent before is read
    // first, as plain bytes. Throws as startClientTls, also while what was
    // sent has not all gone out yet.
    void startServerTls(const QSslConfiguration& configuration, const TlsServerSetup& setup);
    // In a STARTTLS handshake.
    bool isUpgrading() const { return upgrading; }
    // Takes a connection a listener accepted (a QSslSocket: encrypted already).
    void adopt(QTcpSocket* accepted);
    // Takes a plain connection a listener accepted, watched by a poller.
    void adopt(PolledSocket* accepted);
    // Ends the sending direction (when asked and connected), then resets the
    // link; what the peer sent and nobody read is dropped. A TLS link asked
    // to end its sending direction ends in order instead, as closeOrderly.
    // No event.
    void close(bool endSending);
    // Ends the link in order: what is queued goes out (over TLS with the
    // close alert after it), then a FIN, with no reset (unless a plain
    // accepted link's peer bytes were left unread). No event.
    void closeOrderly();

    bool isOpen() const { return socket != nullptr || polled != nullptr; }
    // The peer's end of the last link was a reset, not a FIN (read once the
    // link has ended).
    bool endedByReset() const { return endedByReset_; }
    bool isConnected() const;
    bool hasPending() const;
    // One read of at most size bytes: 1..size, 0 once the link has ended
    // and its last bytes are read, -1 when nothing is pending.
    int receive(char* buffer, int size);
    // Queued on the stream; Qt keeps what the system does not take yet.
    qint64 write(const QByteArray& data);
    // Queued and not yet taken by the system (over TLS: before and after
    // encryption); it grows while the peer's window is shut.
    qint64 bytesToWrite() const;
    // A half-close: the FIN goes once what is queued has gone; reading goes
    // on until the peer ends its side. Plain TCP only (TLS has no FIN of
    // its own under the records). Throws SocketError in "Shutdown" when the
    // link is not up, or is TLS.
    void endSending();
    // endSending() was asked on this link: nothing more can be written.
    bool sendingEnded() const { return sendingEnded_; }

    QString peerAddr() const { return peerAddr_; }
    QString peerPort() const { return peerPort_; }
    const PeerName& peer() const { return peer_; }
    // Both ends, recorded when the link came up.
    const LinkEnds& ends() const { return ends_; }
    quint16 localPort() const;
    // The link's TLS details once it is up (empty over TCP).
    const TlsLinkInfo& tlsInfo() const { return tlsInfo_; }
    // Why the last attempt's certificate was refused (code 0: it was not).
    const TlsRefusal& tlsRefusal() const { return refusal; }

    // While paused the link is not read: what arrives stays in the socket's
    // buffer and then in the kernel's, so the peer is slowed by the TCP
    // window. Resuming reads what waits on the next turn of the event loop.
    void setReadPaused(bool paused) { reader.setPaused(paused); }

private:
    void startTls(QSslSocket* ssl);
    void wire();
    void startUpgradeTimer(int timeoutMs);
    void onServerEncrypted(QSslSocket* ssl);
    QSslSocket* plainSslLink(); // the outgoing link's socket, or throws
    void onSslErrors(QSslSocket* ssl, const QList<QSslError>& errors);
    void onEncrypted(QSslSocket* ssl);
    void failTls(int code);
    void start(LaterOwned<QTcpSocket> taken, bool connected);
    void restart(bool connected);
    void onConnected();
    void recordEnds(const QHostAddress& localAddress, quint16 localPort,
                    const QHostAddress& peerAddress, quint16 peerPort);
    void onError(QAbstractSocket::SocketError error);
    void onLost();
    void release(bool endSending);

    QObject* owner;
    Events events;
    ReadDispatcher reader;
    LaterOwned<QTcpSocket> socket;
    LaterOwned<PolledSocket> polled; // instead of socket, for a plain accepted link
    bool established = false;        // connected (or accepted), not merely attempting
    bool tcpUp = false;              // connected, maybe still in the TLS handshake
    bool ended = false;              // the stream has ended: reads give 0 after the leftover
    bool endedByReset_ = false;
    bool sendingEnded_ = false;
    LinkEndProbe endProbe; // on a QTcpSocket's link, which cannot tell a reset itself
    // What the peer sent before closing and the handler has not read yet.
    QByteArray leftover;
    qsizetype leftoverAt = 0;
    // Changes with every new or closed link, so that code resuming after an
    // event can tell whether a handler closed or reopened it meanwhile.
    quint64 generation = 0;
    // A failure Qt reports while connectToHost is still running.
    bool inConnectCall = false;
    int immediateFailure = 0;
    QString peerAddr_;
    QString peerPort_;
    PeerName peer_;
    std::optional<TlsClientSetup> tls;
    std::optional<TlsServerSetup> serverTls; // an accepted link's STARTTLS
    bool upgrading = false;
    TlsLinkInfo tlsInfo_;
    TlsRefusal refusal;
    LinkEnds ends_;
};
