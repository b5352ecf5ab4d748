#include "Stream.h"

#include <algorithm>
#include <cstring>

PayloadPool::PayloadPool() : bytes(4 << 20, Qt::Uninitialized)
{
    Rng rng(42);
    for (qsizetype i = 0; i < bytes.size(); i += 8) {
        const uint64_t value = rng.next();
        std::memcpy(bytes.data() + i, &value, 8);
    }
}

const PayloadPool& PayloadPool::instance()
{
    static const PayloadPool pool;
    return pool;
}

PayloadStream::PayloadStream(qint64 total, uint64_t seed, qint64 maxWrite)
    : pool(PayloadPool::instance()), rng(seed), left(total), maxWrite(maxWrite)
{}

bool PayloadStream::next(const char** data, qint64* size)
{
    if (left <= 0) return false;
    const qint64 n = std::min<qint64>(left, 1 + qint64(rng.next() % uint64_t(maxWrite)));
    const qint64 offset = qint64(rng.next() % uint64_t(pool.size() - n + 1));
    *data = pool.data() + offset;
    *size = n;
    left -= n;
    return true;
}

PayloadChecker::PayloadChecker(qint64 total, uint64_t seed) : stream(total, seed) {}

bool PayloadChecker::match(const char* data, qint64 size)
{
    while (size > 0) {
        if (pieceLeft == 0 && !stream.next(&piece, &pieceLeft)) return false;
        const qint64 n = std::min(size, pieceLeft);
        if (std::memcmp(piece, data, size_t(n)) != 0) return false;
        piece += n;
        pieceLeft -= n;
        data += n;
        size -= n;
        done += n;
    }
    return true;
}
