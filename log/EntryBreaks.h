// EntryBreaks: where the CR LF pairs inside an entry's bytes are, found
// again from the bytes when a query needs them. The log keeps only each
// entry's count of pairs (EntryIndex); an offset per pair would cost more
// than the rest of the index on text-like traffic. An entry is at most one
// read or one send, so a scan is short; the last few entries scanned are
// kept, so a paint, a find or a scroll does not scan the same one again.
#pragma once

#include <QByteArrayView>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

// Offsets in the bytes of the LFs that close a CR LF pair, in order.
using Breaks = std::vector<quint32>;

// Calls pair(offset of the LF) for each CR LF pair wholly inside bytes. LF
// is rare in binary data, so memchr does most of the walking.
template <typename Pair> void forEachBreak(QByteArrayView bytes, Pair pair)
{
    const char* data = bytes.data();
    const char* end = data + bytes.size();
    for (const char* p = data; p < end;) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf) break;
        if (lf > data && lf[-1] == '\r') pair(quint32(lf - data));
        p = lf + 1;
    }
}

// The pairs wholly inside bytes.
qint64 countBreaks(QByteArrayView bytes);

class BreakFinder
{
public:
    // The breaks of entry, whose bytes are bytes and which has count of
    // them. One more than the bytes hold is a pair whose CR ends the piece
    // before (plain text): its LF is the first byte.
    std::shared_ptr<const Breaks> breaksOf(qint64 entry, QByteArrayView bytes, qint64 count) const;
    // Forgets the breaks found (the bytes they were found in changed).
    void forget() { found = {}; }
    // Memory the breaks kept hold.
    qint64 allocatedBytes() const;

private:
    static constexpr size_t Kept = 8;
    struct Found
    {
        qint64 entry = -1;
        std::shared_ptr<const Breaks> breaks;
    };
    mutable std::array<Found, Kept> found;
    mutable size_t next = 0; // the slot the next scan replaces
};
