/*
 * Writes an export to a temporary file beside its destination and renames it over the destination
 * at the end. open() checks the path and creates the temporary file, the caller writes through
 * device(), and commit() flushes, checks again and renames. A non-empty tempPath means there is a
 * temporary file still to be renamed or removed; failures after its creation go through cancel(),
 * as does the destructor.
 */
#include "capture/OutputFile.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(strerror(code));
}

} // namespace

OutputFile::OutputFile(const QString& path) : finalPath(path) {}

OutputFile::~OutputFile()
{
    cancel();
}

// Remembers the source's device and inode for the check here and the one in commit(). If the
// source cannot be examined, hasSource stays false and the comparison is skipped.
bool OutputFile::refused(const QString& sourcePath)
{
    struct stat source
    {
    };
    if (::stat(QFile::encodeName(sourcePath).constData(), &source) == 0) {
        hasSource = true;
        sourceDevice = quint64(source.st_dev);
        sourceInode = quint64(source.st_ino);
    }
    return !pathStillFree();
}

// Whether the path may be replaced: nothing there, or a regular file that
// is not the source.
bool OutputFile::pathStillFree()
{
    struct stat there
    {
    };
    // lstat looks at the link itself; stat would follow it and hide it from the S_ISLNK test.
    if (::lstat(QFile::encodeName(finalPath).constData(), &there) != 0) {
        if (errno == ENOENT) return true;
        error = systemError(errno);
        return false;
    }
    if (S_ISLNK(there.st_mode)) {
        error = QStringLiteral("it is a symbolic link, which is not replaced");
        return false;
    }
    if (!S_ISREG(there.st_mode)) {
        error = QStringLiteral("it is not a regular file");
        return false;
    }
    if (hasSource && quint64(there.st_dev) == sourceDevice &&
        quint64(there.st_ino) == sourceInode) {
        error = QStringLiteral("it is the capture being exported");
        return false;
    }
    return true;
}

bool OutputFile::open(const QString& sourcePath)
{
    if (refused(sourcePath)) return false;
    struct stat source
    {
    };
    // Owner-only access is the fallback when the source's mode cannot be read. The mask keeps the
    // permission bits and drops setuid, setgid and sticky.
    mode_t mode = 0600;
    if (::stat(QFile::encodeName(sourcePath).constData(), &source) == 0)
        mode = source.st_mode & 0777;

    const QFileInfo info(finalPath);
    // The same folder keeps the rename within one filesystem, where it replaces the target in one
    // step.
    QByteArray name = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                        info.fileName() + QStringLiteral(".XXXXXX"));
    // Made 0600 by mkostemp: the mode is given before anything is written.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    tempPath = QFile::decodeName(name);
    if (::fchmod(fd, mode) != 0 ||
        !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        error = file.isOpen() ? file.errorString() : systemError(errno);
        // QFile takes over the descriptor only when its open succeeds; until then it has to be
        // closed here.
        if (!file.isOpen()) ::close(fd);
        cancel();
        return false;
    }
    return true;
}

bool OutputFile::commit()
{
    // Without a successful open(), or after a commit() or cancel(), there is nothing to rename.
    if (tempPath.isEmpty()) return false;
    // flush() hands QFile's buffer to the system and fsync puts it on disk, both before the
    // rename, so that a crash cannot leave a partly written file under the final name.
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        error = file.error() != QFileDevice::NoError ? file.errorString() : systemError(errno);
        cancel();
        return false;
    }
    file.close();
    // Something may have been put at the path while the export was written.
    if (!pathStillFree()) {
        cancel();
        return false;
    }
    if (::rename(QFile::encodeName(tempPath).constData(),
                 QFile::encodeName(finalPath).constData()) != 0) {
        error = systemError(errno);
        cancel();
        return false;
    }
    // The temporary name is gone now; clearing it keeps the destructor's cancel() from unlinking
    // anything.
    tempPath.clear();
    return true;
}

// May be called repeatedly: the cleared tempPath turns later calls into no-ops.
void OutputFile::cancel()
{
    if (file.isOpen()) file.close();
    if (tempPath.isEmpty()) return;
    ::unlink(QFile::encodeName(tempPath).constData());
    tempPath.clear();
}
