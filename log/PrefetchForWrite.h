// prefetchForWrite: asks for a cache line to be made this core's to write,
// ahead of the stores to it. Why it pays: docs/performance.md, "CPU effects
// the code works around".
#pragma once

inline void prefetchForWrite(const void* at)
{
#if defined(__x86_64__) && defined(__GNUC__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(at)));
#else
    __builtin_prefetch(at, 1, 3);
#endif
}

// The same for every line of [from, from + size).
inline void prefetchRangeForWrite(const void* from, long long size)
{
    constexpr long long line = 64;
    const char* at = static_cast<const char*>(from);
    for (long long offset = 0; offset < size; offset += line)
        prefetchForWrite(at + offset);
}
