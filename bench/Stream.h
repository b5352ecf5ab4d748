// The benchmark's payload: a stream of random bytes cut into writes of
// random size, the same for a given seed, so that the receiving side can be
// checked byte for byte without keeping a copy of what was sent.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>

class PayloadPool
{
public:
    static const PayloadPool& instance(); // 4 MiB of random bytes, made once
    const char* data() const { return bytes.constData(); }
    qint64 size() const { return bytes.size(); }

private:
    PayloadPool();
    QByteArray bytes;
};

struct Rng
{
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// The writes of one stream of `total` bytes: next() gives a piece of the
// pool, at most maxWrite bytes, until the total is reached.
class PayloadStream
{
public:
    PayloadStream(qint64 total, uint64_t seed = 1, qint64 maxWrite = 65536);
    bool next(const char** data, qint64* size);

private:
    const PayloadPool& pool;
    Rng rng;
    qint64 left;
    qint64 maxWrite;
};

// Walks the same stream as the sender and compares what arrived with it.
class PayloadChecker
{
public:
    explicit PayloadChecker(qint64 total, uint64_t seed = 1);
    bool match(const char* data, qint64 size); // false at the first difference
    qint64 matched() const { return done; }

private:
    PayloadStream stream;
    const char* piece = nullptr;
    qint64 pieceLeft = 0;
    qint64 done = 0;
};
