// TLS trust settings, link details and failure codes.
#include "net/TlsSession.h"

#include "net/SocketError.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <algorithm>
#include <openssl/x509v3.h>

namespace {

QString versionName(QSsl::SslProtocol protocol)
{
    switch (protocol) {
    case QSsl::TlsV1_2:
        return QStringLiteral("TLS 1.2");
    case QSsl::TlsV1_3:
        return QStringLiteral("TLS 1.3");
    default:
        return QStringLiteral("TLS");
    }
}

} // namespace

QString TlsLinkInfo::describe() const
{
    if (!isTls()) return {};
    QString text = version + QStringLiteral(", ") + cipher;
    text += peerSubject.isEmpty() ? QStringLiteral(", no peer certificate")
                                  : QStringLiteral(", peer ") + peerSubject;
    if (!alpn.isEmpty()) text += QStringLiteral(", ALPN ") + alpn;
    return text;
}

TlsLinkInfo TlsLinkInfo::of(const QSslSocket& socket)
{
    const QSslCipher cipher = socket.sessionCipher();
    TlsLinkInfo info;
    info.version = versionName(socket.sessionProtocol());
    info.cipher = cipher.isNull() ? QStringLiteral("unknown cipher") : cipher.name();
    const QSslCertificate peer = socket.peerCertificate();
    if (!peer.isNull()) info.peerSubject = peer.subjectDisplayName();
    const QSslConfiguration configuration = socket.sslConfiguration();
    if (configuration.nextProtocolNegotiationStatus() ==
        QSslConfiguration::NextProtocolNegotiationNegotiated)
        info.alpn = QString::fromLatin1(configuration.nextNegotiatedProtocol());
    return info;
}

void applyTlsChoices(QSslConfiguration& configuration, const TlsChoices& choices,
                     const QString& function)
{
    const TlsVersions& range = choices.versions;
    if (range.min != 0 && range.max != 0 && range.min > range.max)
        throw SocketError(function +
                          QStringLiteral(": The lowest TLS version is above the highest"));
    // Qt takes a range as "this version" or "this one or later".
    QSsl::SslProtocol protocol = QSsl::SecureProtocols;
    if (range.min == 13)
        protocol = QSsl::TlsV1_3OrLater;
    else if (range.max == 12)
        protocol = QSsl::TlsV1_2;
    else if (range.min == 12)
        protocol = QSsl::TlsV1_2OrLater;
    configuration.setProtocol(protocol);
    if (!choices.alpn.isEmpty()) configuration.setAllowedNextProtocols(choices.alpn);
}

QSslKey readPrivateKey(const QByteArray& pem, const QByteArray& passphrase)
{
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        const QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey, passphrase);
        if (!key.isNull()) return key;
    }
    return {};
}

QSslConfiguration serverTlsConfiguration(const QByteArray& certificatePem, const QByteArray& keyPem,
                                         const TlsServerSetup& setup, const QString& function)
{
    const QSslCertificate certificate(certificatePem, QSsl::Pem);
    const QSslKey key = readPrivateKey(keyPem);
    if (certificate.isNull() || key.isNull())
        throw SocketError(function + QStringLiteral(": The TLS certificate or key cannot be read"));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    using Mode = TlsServerSetup::ClientCertificate;
    configuration.setPeerVerifyMode(setup.clientCertificate == Mode::None ? QSslSocket::VerifyNone
                                    : setup.clientCertificate == Mode::Request
                                        ? QSslSocket::QueryPeer
                                        : QSslSocket::VerifyPeer);
    applyTlsChoices(configuration, setup.choices, function);
    return configuration;
}

bool serverTakesClientCheck(const TlsServerSetup& setup, const QList<QSslError>& errors)
{
    if (setup.clientCertificate != TlsServerSetup::ClientCertificate::Require) return true;
    return std::none_of(errors.begin(), errors.end(), [](const QSslError& error) {
        return error.error() == QSslError::NoPeerCertificate;
    });
}

QByteArray sha256Fingerprint(const QSslCertificate& certificate)
{
    return certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper();
}

int tlsCodeOfCheck(const QList<QSslError>& errors)
{
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            return TlsCertificateExpired;
        case QSslError::HostNameMismatch:
            return TlsWrongName;
        default:
            break;
        }
    }
    return TlsUntrusted;
}

int tlsCodeOfHandshake(const QString& errorString)
{
    // OpenSSL's reason texts, as Qt passes them on.
    const auto says = [&errorString](const char* text) {
        return errorString.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    if (says("wrong version number") || says("packet length too long") ||
        says("unknown protocol") || says("http request") || says("record layer failure"))
        return TlsNotTls;
    if (says("unexpected eof")) return TlsClosedInHandshake;
    if (says("no shared cipher") || says("handshake failure") || says("no protocols available") ||
        says("unsupported protocol") || says("protocol version") || says("no cipher"))
        return TlsNoSharedCipher;
    if (says("certificate has expired") || says("certificate is not yet valid"))
        return TlsCertificateExpired;
    return TlsHandshakeFailed;
}

QString peerAlertOf(const QString& errorString)
{
    // OpenSSL's reason for an alert read: "tlsv1 alert unknown ca",
    // "sslv3 alert bad certificate", "tlsv13 alert certificate required".
    static const QRegularExpression read(QStringLiteral("(?:sslv3|tlsv1|tlsv13) alert ([a-z ]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = read.match(errorString);
    if (!found.hasMatch()) return {};
    QString alert = found.captured(1).trimmed().toLower();
    alert.replace(QRegularExpression(QStringLiteral("\\bca\\b")), QStringLiteral("CA"));
    return alert;
}

bool isCertificateAlert(const QString& alert)
{
    static const QStringList refusals{
        QStringLiteral("unknown CA"),          QStringLiteral("bad certificate"),
        QStringLiteral("certificate unknown"), QStringLiteral("certificate expired"),
        QStringLiteral("certificate revoked"), QStringLiteral("unsupported certificate"),
    };
    return refusals.contains(alert);
}

bool certificateNamesHost(const QSslCertificate& certificate, const QString& host)
{
    const QByteArray der = certificate.toDer();
    const unsigned char* data = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x509 = d2i_X509(nullptr, &data, long(der.size()));
    if (!x509) return false;
    QString name = host;
    if (name.startsWith(u'[') && name.endsWith(u']')) name = name.mid(1, name.size() - 2);
    const QByteArray ascii = name.toUtf8();
    // An address is matched against the IP alternative names, a name against the DNS ones.
    int matched = X509_check_ip_asc(x509, ascii.constData(), 0);
    if (matched < 0)
        matched = X509_check_host(x509, ascii.constData(), size_t(ascii.size()), 0, nullptr);
    X509_free(x509);
    return matched == 1;
}
