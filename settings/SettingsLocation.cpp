#include "settings/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

bool folderIsWritable(const QString& folder)
{
    if (folder.isEmpty()) return false;
    // Removed again when the probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".Orvanel-write-probe-XXXXXX")));
    return probe.open();
}

bool isInstalledCopy(const QString& executableFolder)
{
    const QDir bin(executableFolder);
    return bin.dirName() == QLatin1String("bin") &&
           QFileInfo(bin.filePath(QStringLiteral("../share/applications/Orvanel.desktop")))
               .isFile();
}

QString settingsFolder(const QString& executableFolder, const QString& userConfigFolder)
{
    if (userConfigFolder.isEmpty()) return executableFolder;
    if (isInstalledCopy(executableFolder) || !folderIsWritable(executableFolder))
        return userConfigFolder;
    return executableFolder;
}

QString settingsFileToRead(const QString& currentFolder, const QString& executableFolder,
                           const QString& userConfigFolder)
{
    const QString writeFolder = settingsFolder(executableFolder, userConfigFolder);
    QStringList candidates{QDir(writeFolder).filePath(SettingsFileName)};
    if (writeFolder == executableFolder)
        candidates.prepend(QDir(currentFolder).filePath(SettingsFileName));
    for (const QString& path : candidates)
        if (QFileInfo::exists(path)) return path;
    return QString();
}

QString settingsFileToWrite(const QString& readFrom, const QString& executableFolder,
                            const QString& userConfigFolder)
{
    // A file is replaced by a new one written beside it: its folder must
    // take a new file, and the file itself must not refuse writing.
    const QFileInfo read(readFrom);
    if (!readFrom.isEmpty() && folderIsWritable(read.absolutePath()) &&
        (!read.exists() || (read.isFile() && read.isWritable())))
        return readFrom;
    return QDir(settingsFolder(executableFolder, userConfigFolder)).filePath(SettingsFileName);
}

SettingsFolders SettingsFolders::ofThisProgram()
{
    return {QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)};
}
