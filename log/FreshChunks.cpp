#include "log/FreshChunks.h"

#include <new>

namespace {

// Backs every page of a chunk and writes to each from this thread, so
// that the host has mapped them before the log writes there.
void touch(const ChunkMemory::Chunk& chunk)
{
    const qint64 bytes = chunk.get_deleter().bytes;
    ChunkMemory::prefault(chunk, 0, bytes);
    constexpr qint64 page = 4096;
    volatile char* at = chunk.get();
    for (qint64 offset = 0; offset < bytes; offset += page)
        at[offset] = 0;
}

} // namespace

FreshChunks::FreshChunks(qint64 chunkSize, int ahead, int kept)
    : size(chunkSize), ahead(ahead), kept(kept >= 0 ? kept : 2 * ahead)
{}

FreshChunks::~FreshChunks()
{
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    wanted.notify_all();
    if (worker.joinable()) worker.join();
}

ChunkMemory::Chunk FreshChunks::take()
{
    {
        std::unique_lock guard(lock);
        failed = false; // memory may be there again
        if (!worker.joinable() && ahead > 0) worker = std::thread([this] { prepareAhead(); });
        if (!prepared.empty()) {
            ChunkMemory::Chunk chunk = std::move(prepared.front());
            prepared.pop_front();
            // Waking the thread costs the caller dearly on a virtual machine
            // (a signal to another core): only when there is work for it.
            const bool wantMore = int(prepared.size()) < ahead;
            guard.unlock();
            if (wantMore) wanted.notify_one();
            return chunk;
        }
    }
    wanted.notify_one();
    ChunkMemory::Chunk chunk = ChunkMemory::allocate(size);
    touch(chunk);
    return chunk;
}

void FreshChunks::giveBack(ChunkMemory::Chunk chunk)
{
    if (!chunk || chunk.get_deleter().bytes != size) return;
    std::unique_lock guard(lock);
    if (int(prepared.size()) < kept) {
        prepared.push_front(std::move(chunk)); // used first
        return;
    }
    if (!worker.joinable()) return; // freed here, as it goes out of scope
    retired.push_back(std::move(chunk));
    guard.unlock();
    wanted.notify_one();
}

int FreshChunks::ready()
{
    std::lock_guard guard(lock);
    return int(prepared.size());
}

void FreshChunks::prepareAhead()
{
    std::unique_lock guard(lock);
    for (;;) {
        wanted.wait(guard, [this] {
            return stopping || !retired.empty() || (!failed && int(prepared.size()) < ahead);
        });
        if (stopping) return;
        if (!retired.empty()) {
            std::vector<ChunkMemory::Chunk> gone;
            gone.swap(retired);
            guard.unlock();
            gone.clear();
            guard.lock();
            continue;
        }
        guard.unlock();
        ChunkMemory::Chunk chunk;
        try {
            chunk = ChunkMemory::allocate(size);
            touch(chunk);
        } catch (const std::bad_alloc&) {
        }
        guard.lock();
        if (chunk)
            prepared.push_back(std::move(chunk));
        else
            failed = true;
    }
}
