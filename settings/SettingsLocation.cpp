#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

bool FolderIsWritable(const QString& folder)
{
    if (folder.isEmpty()) return false;
    // Removed again when the probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".Orvanel-write-probe-XXXXXX")));
    return probe.open();
}

QString SettingsFolder(const QString& executableFolder, const QString& userConfigFolder)
{
    if (userConfigFolder.isEmpty() || FolderIsWritable(executableFolder)) return executableFolder;
    return userConfigFolder;
}

QString SettingsFileToRead(const QString& currentFolder, const QString& executableFolder,
                           const QString& userConfigFolder)
{
    const QString writeFolder = SettingsFolder(executableFolder, userConfigFolder);
    QStringList candidates{QDir(writeFolder).filePath(SettingsFileName)};
    if (writeFolder == executableFolder)
        candidates.prepend(QDir(currentFolder).filePath(SettingsFileName));
    for (const QString& path : candidates)
        if (QFileInfo::exists(path)) return path;
    return QString();
}

SettingsFolders SettingsFolders::ofThisProgram()
{
    return {QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)};
}
