// Where "Orvanel.ini" lives. An installed copy keeps it in the user's
// configuration folder, whoever runs it, so that nothing is ever written into
// the system's folders. A copy run from its build folder or an unpacked
// folder keeps it beside itself while that folder can be written, else in the
// user's folder too. Such a copy also reads the current folder's file when
// there is one, and writes back to the file it read. The file itself is the
// same everywhere.
#pragma once

#include <QString>

// Whether a file can be created in the folder. Tried for real: permission
// bits do not say what root, an ACL or a read-only mount allows.
bool folderIsWritable(const QString& folder);

// An installed copy: the executable sits in a "bin" folder beside a "share"
// folder holding the menu entry, share/applications/Orvanel.desktop, as an
// install lays them out (/usr, /usr/local, ~/.local, any other prefix).
bool isInstalledCopy(const QString& executableFolder);

// The program's own place for the file: the user's configuration folder for
// an installed copy or one whose folder cannot be written, else the
// executable's folder (also when no user folder is known).
QString settingsFolder(const QString& executableFolder, const QString& userConfigFolder);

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
// the program; for the others, the one in the user's folder.
// Empty when there is none to read.
QString settingsFileToRead(const QString& currentFolder, const QString& executableFolder,
                           const QString& userConfigFolder);

// The file to write at close: the one read at start (empty: none) while it
// can be written, else the one in the program's own place.
QString settingsFileToWrite(const QString& readFrom, const QString& executableFolder,
                            const QString& userConfigFolder);

inline const QString SettingsFileName = QStringLiteral("Orvanel.ini");
