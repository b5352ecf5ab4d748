#include "capture/CaptureFolder.h"

#include "capture/CaptureFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <mutex>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace CaptureFolder {

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz");

// The start time in a capture's name; invalid for a name the program does
// not give.
QDateTime startOf(const QString& fileName)
{
    static const QRegularExpression name(
        QStringLiteral("^(?:Client|Server)-(\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.\\d{3})Z(?:"
                       "-\\d+)?\\.orvcap$"));
    const QRegularExpressionMatch m = name.match(fileName);
    if (!m.hasMatch()) return {};
    QDateTime t = QDateTime::fromString(m.captured(1), TimeFormat);
    if (t.isValid()) t.setTimeZone(QTimeZone::utc());
    return t;
}

QString errorText()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// A file descriptor closed with its owner (and with it any flock it holds).
struct Fd
{
    int fd = -1;
    explicit Fd(int fd) : fd(fd) {}
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Whether the open file is a capture of the user's: a plain file of theirs
// that starts with the capture magic.
bool ownCapture(int fd, struct stat& st)
{
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    char magic[sizeof CaptureFormat::Magic];
    return ::pread(fd, magic, sizeof magic, 0) == ssize_t(sizeof magic) &&
           std::memcmp(magic, CaptureFormat::Magic, sizeof magic) == 0;
}

// Opens a name in the folder only when it is a plain file of the user's:
// never a link, and never a FIFO or device, whose open may wait or act.
int openOwnFile(int dir, const char* name, struct stat& st)
{
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
        return -1;
    return ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

struct Capture
{
    QByteArray name;
    QDateTime start;
    qint64 size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

std::vector<Capture> listed(int dir)
{
    std::vector<Capture> out;
    const int walk = ::dup(dir);
    if (walk < 0) return out;
    DIR* entries = ::fdopendir(walk);
    if (!entries) {
        ::close(walk);
        return out;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QDateTime start = startOf(QFile::decodeName(entry->d_name));
        if (!start.isValid()) continue;
        struct stat st
        {
        };
        const Fd file(openOwnFile(dir, entry->d_name, st));
        if (file.fd < 0 || !ownCapture(file.fd, st)) continue;
        out.push_back({QByteArray(entry->d_name), start, qint64(st.st_size), st.st_dev, st.st_ino});
    }
    ::closedir(entries);
    std::sort(out.begin(), out.end(), [](const Capture& a, const Capture& b) {
        // At the same time "-2" comes after the plain name, "-10" after "-9".
        if (a.start != b.start) return a.start < b.start;
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    return out;
}

// The folder opened, once it is the user's own; -1 otherwise.
int openOwnFolder(const QString& folder)
{
    char* real = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    if (!real) return -1;
    const int dir = ::open(real, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::free(real);
    struct stat st
    {
    };
    if (dir >= 0 && (::fstat(dir, &st) != 0 || st.st_uid != ::geteuid())) {
        ::close(dir);
        return -1;
    }
    return dir;
}

// Another copy prunes the folder for a moment at most: wait that long.
constexpr int PruneLockTries = 200;
constexpr std::chrono::milliseconds PruneLockWait{10};

// The folder's prune lock, held; -1 when it cannot be had.
int holdPruneLock(int dir)
{
    const QByteArray name = QFile::encodeName(PruneLockName);
    int fd = ::openat(dir, name.constData(),
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return -1; // a folder that cannot be written: nothing could be removed
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    for (int i = 0; i < PruneLockTries; ++i) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        std::this_thread::sleep_for(PruneLockWait);
    }
    ::close(fd);
    return -1;
}

// Removes the capture as listed, unless a writer holds it or it is no longer
// the file that was listed.
bool removeIfIdle(int dir, const Capture& capture)
{
    struct stat st
    {
    };
    const Fd file(openOwnFile(dir, capture.name.constData(), st));
    if (file.fd < 0 || st.st_ino != capture.inode || st.st_dev != capture.device) return false;
    // A writer takes its shared lock before it writes the header, so a file
    // with the header that we hold exclusively is one nobody writes.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) return false;
    if (!ownCapture(file.fd, st)) return false;
    struct stat now
    {
    };
    if (::fstatat(dir, capture.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_ino != capture.inode || now.st_dev != capture.device)
        return false;
    return ::unlinkat(dir, capture.name.constData(), 0) == 0;
}

// Whether a missing folder may be made under parent: its nearest folder
// that is there is the user's own, or one that all may write to.
bool mayMakeIn(QString parent)
{
    struct stat st
    {
    };
    while (::stat(QFile::encodeName(parent).constData(), &st) != 0) {
        const QString up = QFileInfo(parent).absolutePath();
        if (up == parent) return true;
        parent = up;
    }
    return st.st_uid == ::geteuid() || (st.st_mode & S_IWOTH);
}

} // namespace

QString defaultPath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Orvanel/captures");
}

QString expandHome(const QString& path)
{
    if (path == QLatin1String("~")) return QDir::homePath();
    if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

Prepared prepare(const QString& folder)
{
    Prepared out;
    const QByteArray name = QFile::encodeName(folder);
    struct stat st
    {
    };
    bool made = false;
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            out.error = QStringLiteral("The capture folder %1 cannot be used: %2.")
                            .arg(folder, errorText());
            return out;
        }
        // Root too makes nothing inside another user's folder, unless it is
        // open to all for that (as /tmp is).
        if (!mayMakeIn(QFileInfo(folder).absolutePath())) {
            out.error =
                QStringLiteral("The capture folder %1 belongs to another user.").arg(folder);
            return out;
        }
        // The parents as any folder is made; the captures folder private.
        const bool parents = QDir().mkpath(QFileInfo(folder).absolutePath());
        made = parents && ::mkdir(name.constData(), 0700) == 0;
        if (!made && (!parents || errno != EEXIST)) {
            out.error = QStringLiteral("The capture folder %1 cannot be made.").arg(folder);
            return out;
        }
    }
    char* real = ::realpath(name.constData(), nullptr);
    if (!real || ::stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::free(real);
        out.error = QStringLiteral("The capture folder %1 cannot be made.").arg(folder);
        return out;
    }
    out.path = QFile::decodeName(real);
    ::free(real);
    const QByteArray resolved = QFile::encodeName(out.path);
    if (st.st_uid != ::geteuid()) {
        out.error = QStringLiteral("The capture folder %1 belongs to another user.").arg(folder);
        return out;
    }
    // Only a folder made here is made private: one that was there is the
    // user's choice (a shared folder keeps its mode and sticky bit).
    if (made && ::chmod(resolved.constData(), 0700) != 0) {
        out.error = QStringLiteral("The capture folder %1 cannot be made private: %2.")
                        .arg(folder, errorText());
        return out;
    }
    if (::faccessat(AT_FDCWD, resolved.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        out.error =
            QStringLiteral("The capture folder %1 cannot be written: %2.").arg(folder, errorText());
        return out;
    }
    if (!made && (st.st_mode & (S_IRGRP | S_IROTH)))
        out.notice =
            QStringLiteral("The capture folder %1 can be read by other users.").arg(folder);
    out.ok = true;
    return out;
}

bool isCaptureName(const QString& fileName)
{
    return startOf(fileName).isValid();
}

QString newCapturePath(const QString& folder, const QString& pageName, const QDateTime& start)
{
    const QString stem = QDir(folder).filePath(
        pageName + QLatin1Char('-') + start.toUTC().toString(TimeFormat) + QLatin1Char('Z'));
    QString path = stem + Extension;
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + Extension;
    return path;
}

QStringList captures(const QString& folder)
{
    QStringList out;
    const Fd dir(openOwnFolder(folder));
    if (dir.fd < 0) return out;
    const QDir named(folder);
    for (const Capture& c : listed(dir.fd))
        out << named.absoluteFilePath(QFile::decodeName(c.name));
    return out;
}

QStringList prune(const QString& folder, qint64 budget)
{
    // One pruning at a time: in this process (the pages prune on pool
    // threads), and across copies through the folder's lock file.
    static std::mutex pruning;
    const std::lock_guard<std::mutex> inProcess(pruning);
    QStringList removed;
    const Fd dir(openOwnFolder(folder));
    if (dir.fd < 0) return removed;
    const Fd lock(holdPruneLock(dir.fd));
    if (lock.fd < 0) return removed;
    const std::vector<Capture> all = listed(dir.fd);
    qint64 total = 0;
    for (const Capture& c : all)
        total += c.size;
    const QDir named(folder);
    for (const Capture& c : all) {
        if (total <= budget) break;
        if (!removeIfIdle(dir.fd, c)) continue; // in use: it still counts
        total -= c.size;
        removed << named.absoluteFilePath(QFile::decodeName(c.name));
    }
    return removed;
}

} // namespace CaptureFolder
