// Where "Orvanel.ini" lives. Beside the executable while that folder can be
// written (a build folder, a portable copy); an installed program's folder
// (/usr/bin and the like) cannot be, so it keeps the file in the user's
// configuration folder instead. The file itself is the same either way.
#pragma once

#include <QString>

// Whether a file can be created in the folder. Tried for real: permission
// bits do not say what root, an ACL or a read-only mount allows.
bool FolderIsWritable(const QString& folder);

// The executable's folder when it is writable, else the user's
// configuration folder (when there is none, the executable's folder still).
QString SettingsFolder(const QString& executableFolder, const QString& userConfigFolder);
