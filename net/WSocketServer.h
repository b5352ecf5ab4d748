// TWSocketServer: the server page's listening TCP socket (with its accepted
// TWSocketClient objects) or bound UDP socket.
#pragma once

#include "net/Datagram.h"
#include "net/Endpoint.h"
#include "net/SocketSettings.h"
#include "net/TlsSession.h"
#include "net/UdpOptions.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TWSocketClient : public QObject
{
    Q_OBJECT
public:
    explicit TWSocketClient(QObject* parent = nullptr);
    ~TWSocketClient() override;

    QString PeerAddr() const; // recorded at acceptance
    QString PeerPort() const;
    const PeerName& Peer() const;        // as the logs name it, made at acceptance
    const LinkEnds& Ends() const;        // both ends, made at acceptance
    void SetReadPaused(bool paused);     // reads held back while paused, see TcpLink
    int Receive(char* buffer, int size); // as TWSocket::Receive
    int SendStr(const QByteArray& data); // throws SocketError when the link is lost
    qint64 BytesToWrite() const;         // queued, not yet taken by the system
    // Ends the sending direction, then resets (over TLS: ends in order, as
    // CloseOrderly); disconnect follows later.
    void Close();
    // Ends the link in order, as a peer closing its socket does: what was
    // sent goes first, then the end of the stream; disconnect follows later.
    void CloseOrderly();
    bool IsConnected() const;
    // A half-close, as TWSocket::SendEndOfStream; the link stays listed
    // until the peer ends its side.
    void SendEndOfStream();
    bool SendingEnded() const;
    // The peer ended the link with a reset, not a FIN (read in the
    // disconnect event; false when the server closed it).
    bool EndedByReset() const;
    // TLS: the link's version, cipher and peer (empty over TCP).
    const TlsLinkInfo& TlsInfo() const;

signals:
    void DataAvailable(quint16 error);
    // STARTTLS ended (TWSocketServer::StartTls): 0, the link is up over
    // TLS; else a TlsCode, and the client is gone as after Close.
    void TlsUpgraded(quint16 error);

private:
    friend class TWSocketServer;
    struct Private;
    std::unique_ptr<Private> d;
};

// The class of every client the server page accepts.
class TTcpSrvClient : public TWSocketClient
{
    Q_OBJECT
public:
    using TWSocketClient::TWSocketClient;
};

// SetProto, Proto, SetAddr and SetPort come from SocketSettings.
class TWSocketServer : public QObject, public SocketSettings
{
    Q_OBJECT
public:
    explicit TWSocketServer(QObject* parent = nullptr);
    ~TWSocketServer() override;

    void SetBanner(const QByteArray& greeting); // sent to each accepted client; empty: nothing
    void SetClientFactory(std::function<TWSocketClient*()> factory);
    // TLS: the certificate (PEM, the server's first) and its private key
    // (PEM) the server presents, read at the next Listen.
    void SetTlsIdentity(const QByteArray& certificatePem, const QByteArray& keyPem);
    // TLS: whether a client certificate is asked, ALPN and the versions,
    // from the next Listen or StartTls on.
    void SetTlsSetup(const TlsServerSetup& setup);
    // STARTTLS: the client's plain TCP link turns to TLS, the server's
    // handshake waiting for the client's; the client's TlsUpgraded tells the
    // outcome. Throws SocketError ("StartTls") for a link that is not a
    // plain one up, or for an identity that cannot be read.
    void StartTls(TWSocketClient* client);

    // TCP: bind (no address sharing), listen (with the longest queue the
    // system allows), accept all.
    // TLS: as TCP; a client is accepted once its handshake is done, each
    // handshake on its own; one that fails or stalls is dropped and told
    // through ClientHandshakeFailed. Throws SocketError in "Listen" for an
    // identity that cannot be read.
    // UDP: bind (no address sharing); datagrams raise DataAvailable.
    // Throws SocketError, e.g. 10048 in "Bind".
    void Listen();
    void Close(); // the listening or bound socket only
    // UDP: the bound socket's choices (onlyFromPeer aside), from the next
    // Listen and at once while bound. Throws SocketError as
    // UdpPort::setOptions does.
    void SetUdpOptions(const UdpOptions& options);
    // UDP: the receive buffer the system granted the bound socket, in bytes.
    int ReceiveBufferBytes() const;
    bool IsListening() const;
    quint16 LocalPort() const;
    // UDP: the bound socket's end (no peer: each datagram names its sender).
    const LinkEnds& BoundEnd() const;

    int ClientCount() const;
    TWSocketClient* Client(int index) const;

    // UDP: one whole datagram, its sender and the local address it was sent
    // to: its length, 0 for an empty datagram, or -1 when none is pending.
    int ReceiveFrom(char* buffer, int size, QHostAddress* from, quint16* fromPort,
                    QHostAddress* to = nullptr);
    // UDP: the local address a datagram to `to` goes from.
    QHostAddress SourceFor(const QHostAddress& to, quint16 port);
    // UDP: the datagrams the system dropped before they could be read (its
    // receive buffer full), over every bind so far.
    qint64 DatagramsDropped() const;
    // UDP: one datagram from the bound socket, also when empty. Throws
    // SocketError when no socket is bound, for a datagram longer than
    // MaxDatagramSize (nothing is sent) and when the system refuses it.
    void SendTo(const QHostAddress& to, quint16 port, const QByteArray& data);
    // Throws what SendTo would for the size of data, and sends nothing: the
    // window checks before it logs the send.
    void CheckSendTo(const QByteArray& data) const;
    static constexpr int MaxDatagramSize = ::MaxDatagramSize;

signals:
    // Raised after the client is appended and its peer recorded.
    void ClientConnect(TWSocketClient* client, quint16 error);
    // Raised from the event loop; the client is still listed while it runs
    // and is removed and destroyed right after.
    void ClientDisconnect(TWSocketClient* client, quint16 error);
    void DataAvailable(quint16 error);
    // DatagramsDropped() grew.
    void DatagramsDroppedChanged();
    // TLS: a client is accepted and its handshake starts; it is listed
    // once the handshake is done.
    void ClientHandshakeStarted(const LinkEnds& ends);
    // TLS: a client's handshake failed (code: a TlsCode); it was never
    // listed and is gone. alert: the alert the client sent ("unknown CA"),
    // if it sent one.
    void ClientHandshakeFailed(const QString& peer, int code, const QString& alert);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The host's own addresses, those of its interfaces, each once: the IPv4
// ones in dotted decimal first, then the IPv6 ones, a link-local one with
// its interface as scope ("fe80::1%eth0"), which it needs to be bound.
QStringList localIPList();
