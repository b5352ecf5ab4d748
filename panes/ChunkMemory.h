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

} // namespace ChunkMemory
