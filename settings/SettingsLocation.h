// Where "Orvanel.ini" lives. Beside the executable while that folder can be
// written (a build folder, a portable copy); an installed program's folder
// (/usr/bin and the like) cannot be, so it keeps the file in the user's
// configuration folder instead. The file itself is the same either way.
// It is read from the current folder when that holds one, so a copy started
// from elsewhere still finds (and writes back) its own settings.
#pragma once

#include <QString>

// Whether a file can be created in the folder. Tried for real: permission
// bits do not say what root, an ACL or a read-only mount allows.
bool FolderIsWritable(const QString& folder);

// The executable's folder when it is writable, else the user's
// configuration folder (when there is none, the executable's folder still).
QString SettingsFolder(const QString& executableFolder, const QString& userConfigFolder);

// The two folders the choice is made from.
struct SettingsFolders
{
    QString executable;
    QString userConfig;
    // The running program's own: its folder and the user's configuration folder.
    static SettingsFolders ofThisProgram();
};

// The file to read at start: for a program that keeps its settings beside
// itself, the current folder's file when there is one, else the file beside
// the program; for an installed program, the one in the user's folder.
// Empty when there is none to read.
QString SettingsFileToRead(const QString& currentFolder, const QString& executableFolder,
                           const QString& userConfigFolder);

inline const QString SettingsFileName = QStringLiteral("Orvanel.ini");
