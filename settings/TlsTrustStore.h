// The certificates the user trusts always, one SHA-256 fingerprint per host
// and port, in "OrvanelTrustedCertificates.ini" in the settings' folder,
// readable by its owner only.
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
    // In place of any other for the key. False when the file cannot be
    // written, with the reason in why.
    bool trustAlways(const QString& key, const QByteArray& fingerprint, QString* why = nullptr);
    QString path() const { return file; }

private:
    QString file;
};
