// The certificates the user trusts always, one SHA-256 fingerprint per host
// and port, in "OrvanelTrustedCertificates.ini" in the settings' folder.
#pragma once

#include <QByteArray>
#include <QString>

class TlsTrustStore
{
public:
    explicit TlsTrustStore(const QString& folder);

    // "host:port" ("[::1]:443" for an IPv6 address).
    static QString keyOf(const QString& host, const QString& port);
    // Empty when none is kept.
    QByteArray fingerprint(const QString& key) const;
    void trustAlways(const QString& key, const QByteArray& fingerprint);
    QString path() const { return file; }

private:
    QString file;
};
