// CaptureFolder: where captures live and how many are kept. The folder is
// $XDG_DATA_HOME/Orvanel/captures, else ~/.local/share/Orvanel/captures, or
// one the user sets; it is made private (0700), as traffic may hold secrets.
// Captures are named by their page and start time in UTC, so that names
// sort by time: Client-2026-12-15T23-59-01.123Z.orvcap. Only files with the
// .orvcap extension are ever counted or removed.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace CaptureFolder {

inline constexpr qint64 DefaultBudget = qint64(10) << 30;
inline const QString Extension = QStringLiteral(".orvcap");

// The default folder, from the environment.
QString defaultPath();
// Creates the folder with its parents if missing and makes it 0700; on a
// failure returns false with one line in *error.
bool prepare(const QString& folder, QString* error);
// A path for a new capture of the page started at `start`, not yet taken in
// the folder.
QString newCapturePath(const QString& folder, const QString& pageName,
                       const QDateTime& start = QDateTime::currentDateTimeUtc());
// The captures in the folder, oldest first.
QStringList captures(const QString& folder);
// Removes the oldest captures while all of them together take more than
// `budget` bytes, never one of `inUse` (full paths); returns those removed.
QStringList prune(const QString& folder, qint64 budget, const QStringList& inUse);

} // namespace CaptureFolder
