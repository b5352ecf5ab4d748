#include "SettingsLocation.h"

#include <QDir>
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
