#include "TlsTrustStore.h"

#include "PeerText.h"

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
QByteArray TlsTrustStore::fingerprint(const QString& key) const
{
    QSettings store(file, QSettings::IniFormat);
    const int count = store.beginReadArray(QStringLiteral("trusted"));
    for (int i = 0; i < count; ++i) {
        store.setArrayIndex(i);
        if (store.value(QStringLiteral("peer")).toString() == key)
            return store.value(QStringLiteral("sha256")).toByteArray();
    }
    return {};
}

bool TlsTrustStore::trustAlways(const QString& key, const QByteArray& fingerprint, QString* why)
{
    // Made for its owner alone before anything is in it; a rewrite keeps
    // the mode.
    if (!QFileInfo::exists(file)) {
        QFile made(file);
        if (made.open(QIODevice::WriteOnly)) made.close();
    }
    if (QFileInfo(file).isFile()) QFile::setPermissions(file, OwnerOnly);
    QSettings store(file, QSettings::IniFormat);
    const int count = store.beginReadArray(QStringLiteral("trusted"));
    QList<std::pair<QString, QByteArray>> kept;
    for (int i = 0; i < count; ++i) {
        store.setArrayIndex(i);
        const QString peer = store.value(QStringLiteral("peer")).toString();
        if (peer != key) kept.append({peer, store.value(QStringLiteral("sha256")).toByteArray()});
    }
    store.endArray();
    kept.append({key, fingerprint});
    store.beginWriteArray(QStringLiteral("trusted"), int(kept.size()));
    for (int i = 0; i < kept.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("peer"), kept[i].first);
        store.setValue(QStringLiteral("sha256"), kept[i].second);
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
