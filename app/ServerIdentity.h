// The certificate and key the server page presents over TLS: the PEM pair
// the user picked, or else a self-signed pair for this host, made on first
// use and kept in the settings' folder (the key readable by its owner only).
#pragma once

#include "net/SelfSignedCertificate.h"

#include <QString>

inline const QString SelfSignedCertificateFile = QStringLiteral("OrvanelServer.crt");
inline const QString SelfSignedKeyFile = QStringLiteral("OrvanelServer.key");

// Throws std::runtime_error naming the file that cannot be read or written.
PemIdentity serverIdentity(const QString& certificateFile, const QString& keyFile,
                           const QString& folder);
