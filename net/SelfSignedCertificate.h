// A certificate and key for the server page's TLS until the user picks their
// own: made by OpenSSL's libcrypto, self-signed, for this host.
#pragma once

#include <QByteArray>
#include <QString>

struct PemIdentity
{
    QByteArray certificate; // PEM
    QByteArray key;         // PEM, PKCS#8, unencrypted
    bool isValid() const { return !certificate.isEmpty() && !key.isEmpty(); }
};

// An EC P-256 key and an X.509 certificate signed by it, valid from now for
// a year, for hostName and localhost, 127.0.0.1 and ::1 (subject alternative
// names). Empty when libcrypto fails.
PemIdentity makeSelfSignedIdentity(const QString& hostName);
