/*
 * Opens a file once and hands out read-only maps of it, each owned by a movable FileMap.
 * MappedFile holds just the descriptor; map() fills a FileMap with address, size and guard, or
 * with an errno alone. A finished map no longer needs the descriptor, so it may outlive close().
 * Moves leave the source with a null base or an fd of -1, so nothing is released twice.
 */
#include "capture/MappedFile.h"

#include <QFile>
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

FileMap::~FileMap()
{
    release();
}

FileMap::FileMap(FileMap&& other) noexcept
    : base(std::exchange(other.base, nullptr)), size(std::exchange(other.size, 0)),
      failure(other.failure), guard(std::move(other.guard))
{}

FileMap& FileMap::operator=(FileMap&& other) noexcept
{
    if (this != &other) {
        release();
        base = std::exchange(other.base, nullptr);
        size = std::exchange(other.size, 0);
        failure = other.failure;
        guard = std::move(other.guard);
    }
    return *this;
}

// The guard goes before munmap: a later mapping could get the same addresses and be taken for this
// one.
void FileMap::release()
{
    guard = MappingGuard(); // no longer watched once unmapped
    if (base) ::munmap(const_cast<char*>(base), size);
    base = nullptr;
    size = 0;
}

MappedFile::MappedFile(const QString& path)
{
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failure = errno;
        return;
    }
    struct stat st
    {
    };
    // Anything but a regular file is closed with failure still 0, since the open itself worked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) close();
}

MappedFile::~MappedFile()
{
    close();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)), failure(other.failure)
{}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd = std::exchange(other.fd, -1);
        failure = other.failure;
    }
    return *this;
}

void MappedFile::close()
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

qint64 MappedFile::length() const
{
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return qint64(st.st_size);
}

qint64 MappedFile::firstHole() const
{
    if (fd < 0) return -1;
    // An empty file gives -1 as well: lseek fails when offset 0 is already the end.
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    return hole < 0 ? -1 : qint64(hole);
}

FileMap MappedFile::map(qint64 offset, size_t length) const
{
    FileMap mapped;
    if (fd < 0) {
        mapped.failure = EBADF;
        return mapped;
    }
    // The offset must be a multiple of the page size and the length above 0, or mmap fails with
    // EINVAL.
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, off_t(offset));
    if (p == MAP_FAILED) {
        mapped.failure = errno;
        return mapped;
    }
    mapped.base = static_cast<const char*>(p);
    mapped.size = length;
    mapped.guard = MappingGuard(p, length);
    return mapped;
}
