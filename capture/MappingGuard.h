// MappingGuard: keeps a read-only map of a file from ending the process when
// another program cuts the file underneath it (truncates a capture to free
// disk space). A touch of a page past the file's new end raises SIGBUS; for
// an address inside a watched mapping, the process's handler puts a page of
// zeros there, marks the mapping damaged and lets the read go on. A fault
// anywhere else ends the process as it would have without the handler.
//
// Bytes read from a damaged mapping may be those zeros, never the file's:
// a reader looks at damaged() after it has copied what it read, and treats
// the bytes as missing when it is set. damaged() is one relaxed load.
#pragma once

#include <cstddef>

class MappingGuard
{
public:
    MappingGuard() = default;
    // Watches [base, base + length) until the guard goes, which must be
    // before the mapping is unmapped.
    MappingGuard(const void* base, size_t length);
    ~MappingGuard();
    MappingGuard(MappingGuard&& other) noexcept;
    MappingGuard& operator=(MappingGuard&& other) noexcept;
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;

    // A page of the mapping was read past the file's end since it was watched.
    bool damaged() const;

private:
    int slot = -1;
};
