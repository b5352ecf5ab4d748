// RecordGather: capture records gathered for the system's write without
// copying the bytes they carry. An entry's head and checksum are made here;
// its bytes are written from where they are (the traffic log's storage),
// which the caller keeps in place until the gather is written.
#pragma once

#include "capture/CaptureEntry.h"
#include "capture/CaptureFormat.h"

#include <QtGlobal>
#include <atomic>
#include <deque>
#include <sys/uio.h>
#include <vector>

class RecordGather
{
public:
    // An entry record: head, the bytes (read where they are), checksum.
    void addEntry(quint32 linkId, qint64 timeMicros, EntryKind kind, const char* bytes,
                  qint64 size);
    // A record made whole already; its bytes must stay in place until written.
    void addRecord(const char* data, qint64 size);

    qint64 size() const { return total; }
    bool empty() const { return parts.empty(); }

    // Writes everything gathered (the system may take it in several calls),
    // adding each call's bytes to written, and starts afresh. Returns 0, or
    // the error that stopped the write (what was written stays counted).
    int writeTo(int fd, std::atomic<qint64>& written);

private:
    struct Framing
    {
        char head[CaptureFormat::EntryHeadSize];
        char crc[CaptureFormat::RecordTailSize];
    };
    std::vector<iovec> parts;
    std::deque<Framing> framing; // never moves what parts point at
    qint64 total = 0;
};
