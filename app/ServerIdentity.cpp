#include "app/ServerIdentity.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QSaveFile>
#include <stdexcept>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& data, QFile::Permissions permissions)
{
    QSaveFile file(path);
    // Permissions set before a byte is written: the key is never readable by others.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) ||
        file.write(data) != data.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace

PemIdentity serverIdentity(const QString& certificateFile, const QString& keyFile,
                           const QString& folder)
{
    if (!certificateFile.isEmpty()) return {readFile(certificateFile), readFile(keyFile)};
    const QDir dir(folder);
    const QString certificatePath = dir.filePath(SelfSignedCertificateFile);
    const QString keyPath = dir.filePath(SelfSignedKeyFile);
    if (QFile::exists(certificatePath) && QFile::exists(keyPath))
        return {readFile(certificatePath), readFile(keyPath)};
    const PemIdentity made = makeSelfSignedIdentity(QHostInfo::localHostName());
    if (!made.isValid()) throw std::runtime_error("Cannot make a self-signed certificate");
    QDir().mkpath(folder);
    writeFile(keyPath, made.key, QFile::ReadOwner | QFile::WriteOwner);
    writeFile(certificatePath, made.certificate,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return made;
}
