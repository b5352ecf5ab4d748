// MappedFile: a file opened once to be read through maps, so that a file
// renamed or deleted under it changes nothing and another file put at its
// path is never read. FileMap: one read-only map of it, watched for a cut
// underneath (MappingGuard) and unmapped when it goes.
#pragma once

#include "capture/MappingGuard.h"

#include <QString>
#include <cstddef>

class FileMap
{
public:
    FileMap() = default;
    ~FileMap();
    FileMap(FileMap&& other) noexcept;
    FileMap& operator=(FileMap&& other) noexcept;
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;

    // Null when the map could not be made; error() says why (an errno).
    const char* data() const { return base; }
    size_t length() const { return size; }
    int error() const { return failure; }
    // A page of it was read past the file's end since it was made.
    bool damaged() const { return guard.damaged(); }

private:
    friend class MappedFile;
    void release();

    const char* base = nullptr;
    size_t size = 0;
    int failure = 0;
    MappingGuard guard;
};

class MappedFile
{
public:
    MappedFile() = default;
    // Opens path to read: without waiting on a FIFO, and kept only if it is
    // a file.
    explicit MappedFile(const QString& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Why it is not open: the open's errno, or 0 when what was opened is
    // not a file.
    int openError() const { return failure; }
    void close();

    // Its length now; -1 when it cannot be told.
    qint64 length() const;
    // Where its first hole starts (its length when it has none); -1 when
    // it cannot be told.
    qint64 firstHole() const;
    // length bytes from offset, which may reach past the file's end.
    FileMap map(qint64 offset, size_t length) const;

private:
    int fd = -1;
    int failure = 0;
};
