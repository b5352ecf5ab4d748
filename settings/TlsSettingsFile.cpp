// The TLS side file, as an ini file of its own.
#include "TlsSettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString TlsSettingsPathBeside(const QString& settingsFile)
{
    return QFileInfo(settingsFile).dir().filePath(TlsSettingsFileName);
}

TlsSettings ReadTlsSettings(const QString& path)
{
    TlsSettings read;
    if (!QFileInfo::exists(path)) return read;
    const QSettings file(path, QSettings::IniFormat);
    read.clientTls =
        file.value(QStringLiteral("client/protocol")).toString() == QLatin1String("tls");
    read.serverTls =
        file.value(QStringLiteral("server/protocol")).toString() == QLatin1String("tls");
    read.serverCertificate = file.value(QStringLiteral("server/certificate")).toString();
    read.serverKey = file.value(QStringLiteral("server/key")).toString();
    return read;
}

void WriteTlsSettings(const QString& path, const TlsSettings& settings)
{
    QSettings file(path, QSettings::IniFormat);
    const auto protocol = [](bool tls) {
        return tls ? QStringLiteral("tls") : QStringLiteral("tcp");
    };
    file.setValue(QStringLiteral("client/protocol"), protocol(settings.clientTls));
    file.setValue(QStringLiteral("server/protocol"), protocol(settings.serverTls));
    file.setValue(QStringLiteral("server/certificate"), settings.serverCertificate);
    file.setValue(QStringLiteral("server/key"), settings.serverKey);
    file.sync();
}
