/*
 * Lists pieces of memory and hands them to writev in the order they were added. Each entry's head
 * and checksum live in framing, around the caller's own bytes. writeTo empties the lists even on
 * an error, so unwritten records are dropped.
 */
#include "capture/RecordGather.h"

#include "capture/CaptureFormat.h"

#include <QtEndian>
#include <cerrno>
#include <climits>
#include <unistd.h>

void RecordGather::addEntry(quint32 linkId, qint64 timeMicros, EntryKind kind, const char* bytes,
                            qint64 size)
{
    Framing& f = framing.emplace_back();
    CaptureFormat::entryHead(f.head, linkId, size, timeMicros, kind);
    // The head's checksum is the starting value for the bytes', so one checksum covers both.
    const quint32 crc = CaptureFormat::crc32c(
        QByteArrayView(bytes, size), CaptureFormat::crc32c(QByteArrayView(f.head, sizeof f.head)));
    qToLittleEndian<quint32>(crc, f.crc);
    parts.push_back({f.head, sizeof f.head});
    if (size > 0) parts.push_back({const_cast<char*>(bytes), size_t(size)});
    parts.push_back({f.crc, sizeof f.crc});
    total += qint64(sizeof f.head) + size + qint64(sizeof f.crc);
}

void RecordGather::addRecord(const char* data, qint64 size)
{
    // A lone empty part would make writev return 0, which writeTo reports as EIO.
    if (size <= 0) return;
    parts.push_back({const_cast<char*>(data), size_t(size)});
    total += size;
}

int RecordGather::writeTo(int fd, std::atomic<qint64>& written)
{
    int error = 0;
    size_t at = 0;
    while (at < parts.size()) {
        const int count = int(qMin<size_t>(parts.size() - at, IOV_MAX));
        const ssize_t n = ::writev(fd, parts.data() + at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        written.fetch_add(n, std::memory_order_release);
        // Past the parts written whole, into the one cut short.
        size_t left = size_t(n);
        // With parts of 10, 100 and 4 bytes and n = 50, the first is passed and the second resumes
        // 40 bytes in.
        while (left > 0 && left >= parts[at].iov_len)
            left -= parts[at++].iov_len;
        if (left > 0) {
            parts[at].iov_base = static_cast<char*>(parts[at].iov_base) + left;
            parts[at].iov_len -= left;
        }
    }
    parts.clear();
    framing.clear();
    total = 0;
    return error;
}
