// CaptureReader: a capture file mapped read-only (the file's pages, never a
// copy in anonymous memory), its header checked, its records walked in steps
// so that a caller shows the first screen of a large capture at once and
// goes on walking in the background. Entries come back as CaptureEntry with
// their bytes and peer text as views into the mapping, valid while the
// reader lives (and until a refresh() that has to map anew).
//
// The walk stops at the first record that is not whole or does not check:
// everything before it is kept, and endNotice() says in one line what was
// left out. Nothing past the mapping is ever read, on any input. A capture
// still being written is read by refresh() now and then, which takes in
// what was written since.
//
// Threads: walk(CaptureWalk&) only reads the mapping and may run on a worker
// thread while the owner reads entries; everything else belongs to the
// owner's thread, and refresh() waits until no such walk is under way.
//
// A file cut by another program while mapped does not end the process
// (MappingGuard): what it no longer holds reads as zeros, and changed()
// says so; a caller checks it after reading and treats what it read since
// as missing.
#pragma once

#include "capture/CaptureEntry.h"
#include "capture/CaptureFormat.h"
#include "capture/MappedFile.h"

#include <QString>
#include <vector>

enum class CaptureEnd : quint8 {
    More,    // not walked to the end yet
    Clean,   // the last record is whole
    Cut,     // bytes after the last whole record (a torn end, or still being written)
    Damaged, // a whole record that does not check; the rest is left out
};

// One step of a walk, handed from a worker thread to the reader's owner.
struct CaptureWalk
{
    // Where it starts, as the reader gave it.
    qint64 position = 0;
    qint64 entries = 0; // entries before position
    qint64 links = 0;   // links before position
    // What it found.
    std::vector<qint64> checkpoints; // record offsets of the entries numbered k * IndexStride
    std::vector<CaptureFormat::Link> newLinks;
    std::vector<LinkEvent> newEvents; // each with the number of the entry after it
    CaptureEnd end = CaptureEnd::More;
};

class CaptureReader
{
public:
    // Entries are found again from every IndexStride-th entry's offset, so
    // the index takes 8 bytes per IndexStride entries however small they are.
    static constexpr qint64 IndexStride = 64;

    // Opens and maps the file and checks its header; error() says why not.
    // `reserve` maps that many bytes of address space past the file's end,
    // so that refresh() takes in a growing capture without mapping anew.
    explicit CaptureReader(const QString& path, qint64 reserve = 0);
    ~CaptureReader();
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    bool isOpen() const { return view.data() != nullptr; }
    QString error() const { return openError; } // one line, empty when open
    QString pageName() const { return head.pageName; }
    qint64 startMicros() const { return head.startMicros; }
    quint16 version() const { return head.version; }
    qint64 fileSize() const { return size; } // as mapped

    // Walks up to about `budget` more bytes of records on the owner's thread;
    // true while there is more to walk.
    bool walk(qint64 budget);
    // The same in three parts for a worker thread: nextWalk() and take() on
    // the owner's thread, walk(step, budget) anywhere in between.
    CaptureWalk nextWalk() const;
    void walk(CaptureWalk& step, qint64 budget) const;
    void take(CaptureWalk&& step);

    // Takes in what was written since: the file's new size, and the walk
    // goes on from its last whole record. Returns false when the file could
    // not be mapped anew (the views given before stay valid unless the file
    // outgrew the reserve and was mapped anew).
    bool refresh();

    qint64 walkedBytes() const { return position; } // where the walk has got to
    CaptureEnd end() const { return walkEnd; }
    // One line when the end was cut or a record was damaged, else empty.
    QString endNotice() const;

    // The file was cut underneath the mapping:
    // bytes read from it may not be the file's. A quick look (one load) and
    // a thorough one that asks the file system too.
    bool touchedPastEnd() const { return view.damaged() || readFault; }
    bool changed() const;
    // One line saying so, naming the file.
    QString changedNotice() const;

    // The entries walked so far, numbered from 0 in file order.
    qint64 entryCount() const { return entries; }
    // index in [0, entryCount()); reading in order walks each record once.
    CaptureEntry entry(qint64 index) const;
    qint64 payloadOffset(qint64 index) const; // where its bytes lie in the file
    qint64 linkCount() const { return qint64(links.size()); }
    // The link events walked so far, in file order, each before the entry
    // its number names (entryCount() for one after every entry).
    const std::vector<LinkEvent>& events() const { return linkEvents; }

private:
    qint64 recordOffset(qint64 index) const;
    bool mapFile(qint64 length);

    QString filePath;
    MappedFile file;
    FileMap view;                   // the whole file and the reserve after it
    mutable bool readFault = false; // a record once whole read as garbage
    qint64 size = 0;                // bytes of the file in it
    qint64 reserveBytes = 0;
    QString openError;
    CaptureFormat::Header head;

    qint64 position = 0;
    qint64 entries = 0;
    CaptureEnd walkEnd = CaptureEnd::More;
    std::vector<qint64> checkpoints;
    std::vector<CaptureFormat::Link> links;
    std::vector<LinkEvent> linkEvents;
    // The last entry found, so reading entries in order walks each record once.
    mutable qint64 lastIndex = -1;
    mutable qint64 lastOffset = 0;
};
