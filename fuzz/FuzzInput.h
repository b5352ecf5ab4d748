// FuzzInput: reads the fuzzer's bytes as a script of numbers and byte
// strings. Running out of input gives zeros and empty strings, never a stop,
// so every input is a valid script.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : p(data), end(data + size) {}

    bool empty() const { return p == end; }

    template <typename T> T number()
    {
        T value{};
        const size_t n = std::min(sizeof value, size_t(end - p));
        std::memcpy(&value, p, n);
        p += n;
        return value;
    }

    // A string whose length is read first (one byte, so at most 255).
    QByteArray bytes() { return take(number<uint8_t>()); }

    QByteArray take(size_t count)
    {
        count = std::min(count, size_t(end - p));
        QByteArray out(reinterpret_cast<const char*>(p), qsizetype(count));
        p += count;
        return out;
    }

    QByteArray rest() { return take(size_t(end - p)); }

private:
    const uint8_t* p;
    const uint8_t* end;
};

// Aborts with a message, so that the fuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
