// What a TLS link needs beyond TCP: the client's trust settings for one
// connect, what a link reports once it is up, why a certificate was refused,
// and the handshake's failures as the components' codes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

class QSslSocket;

// A peer that stops halfway through the handshake is dropped after this long.
constexpr int DefaultHandshakeTimeoutMs = 10000;

// The client's side of one connect.
struct TlsClientSetup
{
    QString peerName; // the server name sent (SNI) and checked against the certificate
    // The SHA-256 fingerprint the user trusts for this host and port (once or
    // always); a certificate with it connects despite the check's errors.
    QByteArray trustedFingerprint;
    // Trusted always: any other certificate is refused, even a valid one.
    bool pinned = false;
    int handshakeTimeoutMs = DefaultHandshakeTimeoutMs;
};

// A link up over TLS, as the user may see it; empty over plain TCP.
struct TlsLinkInfo
{
    QString version;
    QString cipher;
    QString peerSubject; // empty when the peer showed no certificate
    bool isTls() const { return !version.isEmpty(); }
    // "TLS 1.3, TLS_AES_256_GCM_SHA384, peer CN=example.org" (empty over TCP).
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
