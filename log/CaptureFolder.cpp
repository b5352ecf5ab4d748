/*
 * Names, lists and trims the captures of one folder, keeping no state between calls: each listing
 * reads the folder again. Listing and trimming share one scan, sorted by the start time in a
 * file's name or, failing that, its modification time. The name is thus the record of age, so
 * TimeFormat, which builds it, and the pattern in startOf, which parses it, have to change
 * together. newCapturePath creates nothing, so prepare has to make the folder before a capture is
 * opened there.
 */
#include "CaptureFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <errno.h>
#include <sys/stat.h>

namespace CaptureFolder {

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz");

// The start time in a capture's name, or its modification time for a name
// that has none.
QDateTime startOf(const QFileInfo& file)
{
    // Anchored at the end only, so a page name may hold hyphens or digits of its own. The optional
    // group takes the "-2" that newCapturePath adds to a taken name.
    static const QRegularExpression stamp(
        QStringLiteral("(\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.\\d{3})Z(-\\d+)?\\.orvcap$"));
    const QRegularExpressionMatch m = stamp.match(file.fileName());
    if (m.hasMatch()) {
        QDateTime t = QDateTime::fromString(m.captured(1), TimeFormat);
        // Digits can fit the pattern and still be no date, such as month 13; the modification time
        // then decides.
        if (t.isValid()) {
            // The text was parsed as local time. Setting the zone keeps the clock digits, where a
            // conversion would shift them.
            t.setTimeZone(QTimeZone::utc());
            return t;
        }
    }
    return file.lastModified().toUTC();
}

struct Capture
{
    QFileInfo file;
    QDateTime start;
};

std::vector<Capture> listed(const QString& folder)
{
    std::vector<Capture> out;
    const QDir dir(folder);
    for (const QFileInfo& file :
         dir.entryInfoList({QLatin1Char('*') + Extension}, QDir::Files | QDir::Hidden)) {
        if (file.isSymLink())
            continue; // only our own files, never what a link points at
        out.push_back({file, startOf(file)});
    }
    std::sort(out.begin(), out.end(), [](const Capture& a, const Capture& b) {
        // At the same time "-2" comes after the plain name, "-10" after "-9".
        const QString x = a.file.fileName(), y = b.file.fileName();
        if (a.start != b.start)
            return a.start < b.start;
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    return out;
}

} // namespace

QString defaultPath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Orvanel/captures");
}

bool prepare(const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The capture folder %1 cannot be made.").arg(folder);
        return false;
    }
    // Done on every call, as mkpath also succeeds for a folder that exists and leaves its mode
    // alone.
    if (chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("The capture folder %1 cannot be made private: %2.")
                         .arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

QString newCapturePath(const QString& folder, const QString& pageName, const QDateTime& start)
{
    const QString stem = QDir(folder).filePath(pageName + QLatin1Char('-') +
                                               start.toUTC().toString(TimeFormat) +
                                               QLatin1Char('Z'));
    QString path = stem + Extension;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + Extension;
    return path;
}

QStringList captures(const QString& folder)
{
    QStringList out;
    for (const Capture& c : listed(folder))
        out << c.file.absoluteFilePath();
    return out;
}

QStringList prune(const QString& folder, qint64 budget, const QStringList& inUse)
{
    const std::vector<Capture> all = listed(folder);
    qint64 total = 0;
    for (const Capture& c : all)
        total += c.file.size();
    QStringList kept;
    for (const QString& path : inUse)
        kept << QFileInfo(path).absoluteFilePath();
    QStringList removed;
    // Files in use count towards the total but stay. With a budget of 10 and sizes 4 (in use), 5
    // and 6, the total of 15 drops to 10 by removing the 5.
    for (const Capture& c : all) {
        if (total <= budget)
            break;
        const QString path = c.file.absoluteFilePath();
        if (kept.contains(path))
            continue;
        // A file that cannot be removed stays in the total, so the next newer one is tried.
        if (QFile::remove(path)) {
            total -= c.file.size();
            removed << path;
        }
    }
    return removed;
}

} // namespace CaptureFolder
