// Storage chunks for pane texts and traffic logs: large blocks that never
// move once allocated, so that appending never copies what is stored.
#pragma once

#include <QtGlobal>
#include <memory>

namespace ChunkMemory {

struct Free
{
    qint64 bytes;
    void operator()(char* chunk) const;
};
using Chunk = std::unique_ptr<char, Free>;

// Throws std::bad_alloc when the system has no memory left.
Chunk allocate(qint64 bytes);

// Backs the bytes [offset, offset + count) of a chunk with memory now, in one
// call, instead of one page fault at a time as they are written: on a
// virtual machine each fault is costly, and a flood writes fresh memory
// all the time. Does nothing where the system cannot.
void prefault(const Chunk& chunk, qint64 offset, qint64 count);

} // namespace ChunkMemory
