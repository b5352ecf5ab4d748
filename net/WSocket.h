// TWSocket: the client page's TCP/UDP/TLS socket. Event driven on the GUI
// thread; events are Qt signals, failures throw SocketError.
#pragma once

#include "net/Datagram.h"
#include "net/Endpoint.h"
#include "net/SocketSettings.h"
#include "net/TlsSession.h"
#include "net/UdpOptions.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <memory>

// SetProto, Proto, SetAddr and SetPort come from SocketSettings.
class TWSocket : public QObject, public SocketSettings
{
    Q_OBJECT
public:
    explicit TWSocket(QObject* parent = nullptr);
    ~TWSocket() override;

    void SetLocalPort(const QString& port); // "0": the system chooses
    // The local address to connect from: an address of this host, or empty
    // for the wildcard of the peer's family. Read at the next Connect.
    void SetLocalAddr(const QString& address);
    // UDP: the socket's choices, from the next Connect and at once for a
    // session open (see UdpPort::setOptions; onlyFromPeer from the next
    // Connect). Throws SocketError as setOptions does.
    void SetUdpOptions(const UdpOptions& options);
    // UDP: the receive buffer the system granted the open socket, in bytes.
    int ReceiveBufferBytes() const;
    // TLS: the server name and the trust for the next Connect. An empty peer
    // name checks the certificate against the address text.
    void SetTls(const TlsClientSetup& setup);

    // TCP: starts a non-blocking connect; the outcome comes as
    // SessionConnected(error), a failure followed by SessionClosed.
    // UDP: binds 0.0.0.0 (:: for an IPv6 peer), or the local address set,
    // on the local port (heard from the peer alone when the options say
    // so) and raises
    // SessionConnected(0) before returning. Throws SocketError on an immediate
    // failure. A socket still open (an attempt pending, say) is closed first,
    // with its event.
    void Connect();
    // Ends the sending direction, resets the link and raises
    // SessionClosed(0) before returning; nothing when no socket is open.
    // A TLS link that is up ends in order instead: what is queued, the
    // close alert, then a FIN, finished after the event (see OrderlyClose).
    void Close();
    bool IsOpen() const;
    // STARTTLS: a TCP link that is up turns to TLS with setup, as a TLS
    // connect would check it; TlsUpgraded tells the outcome. Throws
    // SocketError in "StartTls" when there is no plain TCP link up.
    void StartTls(const TlsClientSetup& setup);
    // TCP: the peer ended the last session with a reset, not a FIN (read
    // in the closed event; false after a close of our own).
    bool EndedByReset() const;

    // One read of at most size bytes: 1..size, 0 at the end of a TCP
    // stream (over UDP: an empty datagram), -1 when nothing is pending.
    // Never throws.
    int Receive(char* buffer, int size);
    // One whole datagram (size must hold 65,507 bytes for none to be cut):
    // its length, 0 for an empty datagram, or -1 when none is pending.
    // to: over UDP the local address the datagram was sent to.
    int ReceiveFrom(char* buffer, int size, QHostAddress* from, quint16* fromPort,
                    QHostAddress* to = nullptr);

    QString PeerAddr() const;
    QString PeerPort() const;
    // The peer as the logs name it, made once per session: at connect for
    // UDP, when the link is up for TCP.
    const PeerName& Peer() const;
    quint16 LocalPort() const;
    // TLS: the link's version, cipher and peer while it is up.
    const TlsLinkInfo& TlsInfo() const;
    // TLS: the certificate the last attempt refused and why (code 0: none).
    // An attempt that fails its handshake raises SessionConnected with a
    // TlsCode (or WsaeConnRefused and the like before it).
    const TlsRefusal& TlsRefused() const;
    // Both ends of the session, made with Peer(): over UDP the address the
    // system sends to the peer from, the bound port, and the address and
    // port given at connect.
    const LinkEnds& Ends() const;
    // TCP: reads held back while paused (the peer waits), see TcpLink.
    void SetReadPaused(bool paused);

    // Empty: nothing. TCP: queued on the stream in order. UDP: one datagram
    // to the address and port given at connect. Throws SocketError when not
    // connected (a TCP link found lost is closed first, with its closed
    // event), for a datagram longer than MaxDatagramSize (nothing is sent)
    // and when the system refuses the datagram.
    int SendStr(const QByteArray& data);
    // Throws what SendStr would for the size of data, and sends nothing: the
    // window checks before it logs the send.
    void CheckSendStr(const QByteArray& data) const;
    // TCP/TLS: what SendStr queued that the system has not taken yet (0
    // over UDP, whose datagrams go at once).
    qint64 BytesToWrite() const;
    static constexpr int MaxDatagramSize = ::MaxDatagramSize;
    // TCP: a half-close (see TcpLink::endSending): the FIN after what is
    // queued, reading goes on. Throws SocketError when no TCP link is up.
    void SendEndOfStream();
    // The sending direction of the link has ended: sends throw 10058.
    bool SendingEnded() const;

    // UDP: the datagrams the system dropped before they could be read (its
    // receive buffer full), over every session so far.
    qint64 DatagramsDropped() const;

signals:
    void SessionConnected(quint16 error);
    void SessionClosed(quint16 error);
    // TLS: the TCP link of an attempt is up and its handshake starts;
    // Ends() names both ends from here on.
    void TlsHandshakeStarted();
    // STARTTLS ended: 0, the link is up over TLS (TlsInfo() tells how);
    // else a TlsCode (TlsRefused() as for a connect), and SessionClosed
    // follows with it.
    void TlsUpgraded(quint16 error);
    // Raised again within the same dispatch while bytes remain after a
    // successful read (up to a per-turn budget; the rest follows on the
    // next turn of the event loop).
    void DataAvailable(quint16 error);
    // DatagramsDropped() grew.
    void DatagramsDroppedChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
