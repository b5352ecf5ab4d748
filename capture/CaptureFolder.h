// CaptureFolder: where captures live and how many are kept. The folder is
// $XDG_DATA_HOME/Orvanel/captures, else ~/.local/share/Orvanel/captures, or
// one the user sets. A folder made here is private (0700), as traffic may
// hold secrets; one that was there keeps its mode (the user chose it, and
// it may be shared), and is used only when it is the user's own.
//
// Captures are named by their page and start time in UTC, so that names
// sort by time: Client-2026-12-15T23-59-01.123Z.orvcap. The budget removes
// only files that are captures by that name and by their header, that are
// the user's own, and that no running copy of the program writes: a writer
// holds a shared flock() on its capture while it runs, and the pruning
// removes a file only while it holds the exclusive one.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace CaptureFolder {

inline constexpr qint64 DefaultBudget = qint64(10) << 30;
inline const QString Extension = QStringLiteral(".orvcap");
// In the folder beside the captures: held by whoever prunes it.
inline const QString PruneLockName = QStringLiteral(".orvanel-prune.lock");

// The default folder, from the environment.
QString defaultPath();
// A leading "~" or "~/" made the home folder; anything else as it is.
QString expandHome(const QString& path);

struct Prepared
{
    bool ok = false;
    QString path;   // the folder with its links resolved: captures go there
    QString error;  // one line, when not ok
    QString notice; // one line, when the folder is open to other users
};
// Creates the folder with its parents if missing, the folder itself 0700.
// Refuses one that is not a folder, not the user's own (after following
// links) or cannot be written.
Prepared prepare(const QString& folder);

// Whether the name is one newCapturePath() gives.
bool isCaptureName(const QString& fileName);
// A path for a new capture of the page started at `start`, not yet taken in
// the folder.
QString newCapturePath(const QString& folder, const QString& pageName,
                       const QDateTime& start = QDateTime::currentDateTimeUtc());
// The user's captures in the folder (by name, header and owner), oldest first.
QStringList captures(const QString& folder);
// Removes the oldest captures while the user's captures together take more
// than `budget` bytes, never one a running writer holds, nor any other file;
// returns those removed. One pruning of a folder runs at a time: a second
// one in this process waits, one in another copy skips it (the first does
// the work).
QStringList prune(const QString& folder, qint64 budget);

} // namespace CaptureFolder
