// What a TLS link needs beyond TCP: the client's trust settings for one
// connect, what a link reports once it is up, why a certificate was refused,
// and the handshake's failures as the components' codes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QSslKey>
#include <QString>

class QSslConfiguration;
class QSslSocket;

// A peer that stops halfway through the handshake is dropped after this long.
constexpr int DefaultHandshakeTimeoutMs = 10000;

// The versions a link may use, 12 for TLS 1.2 and 13 for TLS 1.3; 0 leaves
// that end of the range to the TLS library.
struct TlsVersions
{
    int min = 0;
    int max = 0;
};

// What both ends may choose beyond the defaults.
struct TlsChoices
{
    QList<QByteArray> alpn; // offered (client) or taken (server); empty: none
    TlsVersions versions;
};

// The version range and ALPN set on a configuration. Throws SocketError in
// function for a range that holds no version.
void applyTlsChoices(QSslConfiguration& configuration, const TlsChoices& choices,
                     const QString& function);
// A PEM private key of any of the usual algorithms; null when it cannot be
// read (or the passphrase is wrong).
QSslKey readPrivateKey(const QByteArray& pem, const QByteArray& passphrase = {});

// The client's side of one connect.
struct TlsClientSetup
{
    QString peerName;   // the server name sent (SNI) and, unless verifyName says another, checked
    QString verifyName; // the name the certificate must carry; empty: peerName
    // The SHA-256 fingerprint the user trusts for this host and port (once or
    // always); a certificate with it connects despite the check's errors.
    QByteArray trustedFingerprint;
    // Trusted always: any other certificate is refused, even a valid one.
    bool pinned = false;
    int handshakeTimeoutMs = DefaultHandshakeTimeoutMs;
    // Our own certificate and key, shown when the server asks; null: none.
    QSslCertificate certificate;
    QSslKey key;
    TlsChoices choices;
    QString checkedName() const { return verifyName.isEmpty() ? peerName : verifyName; }
};

// The server's choices for each client's handshake.
struct TlsServerSetup
{
    // None: no certificate asked; Request: asked, a client may show none;
    // Require: a client without one is refused. A certificate shown is
    // taken whoever signed it: the page shows its subject.
    enum class ClientCertificate { None, Request, Require };
    ClientCertificate clientCertificate = ClientCertificate::None;
    TlsChoices choices;
};

// The server's configuration: its identity (PEM) and the setup. Throws
// SocketError in function when the pair cannot be read or the range is empty.
QSslConfiguration serverTlsConfiguration(const QByteArray& certificatePem, const QByteArray& keyPem,
                                         const TlsServerSetup& setup, const QString& function);
// Whether a server with setup takes a client whose check found errors:
// an unknown issuer is fine, a missing certificate only when not required.
bool serverTakesClientCheck(const TlsServerSetup& setup, const QList<QSslError>& errors);

// A link up over TLS, as the user may see it; empty over plain TCP.
struct TlsLinkInfo
{
    QString version;
    QString cipher;
    QString peerSubject; // empty when the peer showed no certificate
    QString alpn;        // the protocol ALPN chose; empty when none was
    bool isTls() const { return !version.isEmpty(); }
    // "TLS 1.3, TLS_AES_256_GCM_SHA384, peer CN=example.org" (empty over
    // TCP), ", ALPN h2" after it when one was chosen.
    QString describe() const;
    static TlsLinkInfo of(const QSslSocket& socket);
};

// The certificate a client refused and why: what the trust dialog shows.
struct TlsRefusal
{
    QSslCertificate certificate;
    QList<QSslError> errors; // empty for a changed certificate
    int code = 0;            // a TlsCode
};

// Colon-separated upper-case hex of the certificate's SHA-256 digest.
QByteArray sha256Fingerprint(const QSslCertificate& certificate);
// The code that names the check's first error (expired, wrong name, untrusted).
int tlsCodeOfCheck(const QList<QSslError>& errors);

// Whether the certificate names the host (a DNS name or an IP address) the
// way browsers check it: a certificate with alternative names is judged by
// them alone, its common name counting only when it has none. Qt also
// accepts a matching common name beside alternative names for other hosts.
bool certificateNamesHost(const QSslCertificate& certificate, const QString& host);
// The code that names a failed handshake from the TLS library's text.
int tlsCodeOfHandshake(const QString& errorString);
// The alert the peer sent, from the TLS library's text of a failed
// handshake: "unknown CA", "bad certificate", "protocol version"; empty
// when it names none.
QString peerAlertOf(const QString& errorString);
// Whether the alert refuses our certificate (unknown CA, bad, expired, ...).
bool isCertificateAlert(const QString& alert);
