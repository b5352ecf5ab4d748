#include "settings/TlsTrustStore.h"

#include "traffic/PeerText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

TlsTrustStore::TlsTrustStore(const QString& folder)
    : file(QDir(folder).filePath(QStringLiteral("OrvanelTrustedCertificates.ini")))
{}

QString TlsTrustStore::keyOf(const QString& host, const QString& port)
{
    return addressPortText(host.trimmed().toLower(), port.trimmed());
}

// QSettings would read '/' in a key as a group: the key goes as a value.
QList<TlsTrustStore::Trusted> TlsTrustStore::all() const
{
    QSettings store(file, QSettings::IniFormat);
    const int count = store.beginReadArray(QStringLiteral("trusted"));
    QList<Trusted> kept;
    for (int i = 0; i < count; ++i) {
        store.setArrayIndex(i);
        kept.append({store.value(QStringLiteral("peer")).toString(),
                     store.value(QStringLiteral("sha256")).toByteArray(),
                     store.value(QStringLiteral("certificate")).toByteArray()});
    }
    return kept;
}

QByteArray TlsTrustStore::fingerprint(const QString& key) const
{
    for (const Trusted& trusted : all())
        if (trusted.peer == key) return trusted.sha256;
    return {};
}

bool TlsTrustStore::trustAlways(const QString& key, const QByteArray& fingerprint, QString* why,
                                const QByteArray& certificatePem)
{
    QList<Trusted> kept = all();
    kept.removeIf([&key](const Trusted& t) { return t.peer == key; });
    kept.append({key, fingerprint, certificatePem});
    return write(kept, why);
}

bool TlsTrustStore::forget(const QString& key, QString* why)
{
    QList<Trusted> kept = all();
    if (kept.removeIf([&key](const Trusted& t) { return t.peer == key; }) == 0) return true;
    return write(kept, why);
}

bool TlsTrustStore::write(const QList<Trusted>& kept, QString* why)
{
    // Made for its owner alone before anything is in it; a rewrite keeps
    // the mode.
    if (!QFileInfo::exists(file)) {
        QFile made(file);
        if (made.open(QIODevice::WriteOnly)) made.close();
    }
    if (QFileInfo(file).isFile()) QFile::setPermissions(file, OwnerOnly);
    QSettings store(file, QSettings::IniFormat);
    store.remove(QStringLiteral("trusted"));
    store.beginWriteArray(QStringLiteral("trusted"), int(kept.size()));
    for (int i = 0; i < kept.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("peer"), kept[i].peer);
        store.setValue(QStringLiteral("sha256"), kept[i].sha256);
        if (!kept[i].certificatePem.isEmpty())
            store.setValue(QStringLiteral("certificate"), kept[i].certificatePem);
    }
    store.endArray();
    store.sync();
    if (store.status() == QSettings::NoError && QFileInfo(file).isFile()) {
        QFile::setPermissions(file, OwnerOnly);
        return true;
    }
    if (why) {
        const QFileInfo place(file);
        *why = place.exists() && !place.isFile()
                   ? QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(file))
                   : QStringLiteral("%1 cannot be written").arg(QDir::toNativeSeparators(file));
    }
    return false;
}
