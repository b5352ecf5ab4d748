#include "log/ChunkMemory.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>

namespace ChunkMemory {
namespace {

// Chunks this large get a mapping of their own, so a clear gives the memory
// back at once. No huge pages: in a long flood, faulting in 2 MiB at a time
// made the later part several times slower.
constexpr qint64 MappedChunk = 1 << 20;

bool mapped(qint64 bytes)
{
    return bytes >= MappedChunk;
}

} // namespace

void Free::operator()(char* chunk) const
{
    if (mapped(bytes)) {
        munmap(chunk, size_t(bytes));
        return;
    }
    delete[] chunk;
}

Chunk allocate(qint64 bytes)
{
    if (mapped(bytes)) {
        void* chunk = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (chunk == MAP_FAILED) throw std::bad_alloc();
        return Chunk(static_cast<char*>(chunk), Free{bytes});
    }
    return Chunk(new char[size_t(bytes)], Free{bytes});
}

void prefault(const Chunk& chunk, qint64 offset, qint64 count)
{
#ifdef MADV_POPULATE_WRITE // in the system's headers since Linux 5.14
    const qint64 size = chunk.get_deleter().bytes;
    if (!mapped(size)) return;
    const qint64 page = 4096;
    const qint64 from = std::clamp<qint64>(offset / page * page, 0, size);
    const qint64 to = std::clamp<qint64>(offset + count, from, size);
    // Older kernels refuse the advice; the pages then come one fault at a time.
    if (to > from) madvise(chunk.get() + from, size_t(to - from), MADV_POPULATE_WRITE);
#else
    Q_UNUSED(chunk);
    Q_UNUSED(offset);
    Q_UNUSED(count);
#endif
}

} // namespace ChunkMemory
