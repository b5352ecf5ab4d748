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
