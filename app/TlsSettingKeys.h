// Where the TLS choices live among the more settings (OrvanelMore.ini).
// Orvanel.ini holds TCP's index for a page set to TLS, so an older copy
// reads that page as TCP; these flags say it is TLS, as long as Orvanel.ini
// still holds TCP for it.
#pragma once

#include <QString>

inline const QString ClientTlsKey = QStringLiteral("Client/Tls");
inline const QString ServerTlsKey = QStringLiteral("Server/Tls");
// The user's own PEM pair for the server; empty: the self-signed one.
inline const QString ServerTlsCertificateKey = QStringLiteral("Server/TlsCertificate");
inline const QString ServerTlsKeyKey = QStringLiteral("Server/TlsKey");
// The TLS Options of each page (TlsOptions.h); absent: the defaults.
inline const QString ClientTlsOwnCertificateKey = QStringLiteral("Client/TlsCertificate");
inline const QString ClientTlsOwnKeyKey = QStringLiteral("Client/TlsKey");
inline const QString ClientTlsServerNameKey = QStringLiteral("Client/TlsServerName");
inline const QString ClientTlsVerifyNameKey = QStringLiteral("Client/TlsVerifyName");
inline const QString ClientTlsAlpnKey = QStringLiteral("Client/TlsAlpn");
inline const QString ClientTlsMinVersionKey = QStringLiteral("Client/TlsMinVersion");
inline const QString ClientTlsMaxVersionKey = QStringLiteral("Client/TlsMaxVersion");
inline const QString ServerTlsClientCertificateKey = QStringLiteral("Server/TlsClientCertificate");
inline const QString ServerTlsAlpnKey = QStringLiteral("Server/TlsAlpn");
inline const QString ServerTlsMinVersionKey = QStringLiteral("Server/TlsMinVersion");
inline const QString ServerTlsMaxVersionKey = QStringLiteral("Server/TlsMaxVersion");
