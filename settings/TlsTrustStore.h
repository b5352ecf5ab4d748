// The certificates the user trusts always, one SHA-256 fingerprint per host
// and port, in "OrvanelTrustedCertificates.ini" in the settings' folder,
// readable by its owner only. The certificate itself is kept beside its
// fingerprint, for the user to look at; older files have the fingerprint only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TlsTrustStore
{
public:
    struct Trusted
    {
        QString peer; // the key
        QByteArray sha256;
        QByteArray certificatePem; // empty when not kept
    };

    explicit TlsTrustStore(const QString& folder);

    // "host:port" ("[::1]:443" for an IPv6 address).
    static QString keyOf(const QString& host, const QString& port);
    // Empty when none is kept.
    QByteArray fingerprint(const QString& key) const;
    // Every one kept, in the order they were trusted.
    QList<Trusted> all() const;
    // In place of any other for the key. False when the file cannot be
    // written, with the reason in why.
    bool trustAlways(const QString& key, const QByteArray& fingerprint, QString* why = nullptr,
                     const QByteArray& certificatePem = {});
    // The key's certificate is no longer trusted. False (with why) when the
    // file cannot be written.
    bool forget(const QString& key, QString* why = nullptr);
    QString path() const { return file; }

private:
    bool write(const QList<Trusted>& kept, QString* why);
    QString file;
};
