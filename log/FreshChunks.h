// FreshChunks: storage chunks whose pages are backed and touched before the
// log needs them, by a thread of its own. On a virtual machine the first
// write to a fresh page is dear (the host backs it then): done by the
// window's thread, it cost about as much as reading the socket. Done here,
// on the other core, the window thread's copy into a chunk costs what a
// copy into memory in use does.
#pragma once

#include "log/ChunkMemory.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class FreshChunks
{
public:
    // Keeps `ahead` chunks of chunkSize bytes ready once the first is taken,
    // and up to `kept` chunks given back (twice `ahead` when not given).
    FreshChunks(qint64 chunkSize, int ahead, int kept = -1);
    ~FreshChunks();
    FreshChunks(const FreshChunks&) = delete;
    FreshChunks& operator=(const FreshChunks&) = delete;

    qint64 chunkSize() const { return size; }
    // A chunk of chunkSize() bytes, backed: one prepared ahead when
    // there is one, otherwise allocated and backed now. Throws
    // std::bad_alloc when the system has no memory left.
    ChunkMemory::Chunk take();
    // Takes back a chunk of chunkSize() bytes the log no longer needs: its
    // pages are backed already, so the next take() costs nothing and the
    // thread has nothing to prepare. Keeps at most `kept` ready; a chunk
    // past that is freed, by the thread once it runs (unmapping costs the
    // caller a wait for every other thread of the process).
    void giveBack(ChunkMemory::Chunk chunk);
    // Chunks prepared and not yet taken (for tests and the benchmark).
    int ready();

private:
    void prepareAhead();

    const qint64 size;
    const int ahead;
    const int kept;
    std::mutex lock;
    std::condition_variable wanted;
    std::deque<ChunkMemory::Chunk> prepared;
    std::vector<ChunkMemory::Chunk> retired; // to be freed by the thread
    bool stopping = false;
    bool failed = false; // the system refused memory: stop preparing
    std::thread worker;
};
