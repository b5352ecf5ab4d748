#include "log/EntryBreaks.h"

qint64 countBreaks(QByteArrayView bytes)
{
    qint64 pairs = 0;
    forEachBreak(bytes, [&](quint32) { ++pairs; });
    return pairs;
}

std::shared_ptr<const Breaks> BreakFinder::breaksOf(qint64 entry, QByteArrayView bytes,
                                                    qint64 count) const
{
    for (const Found& f : found)
        if (f.entry == entry) return f.breaks;
    auto breaks = std::make_shared<Breaks>();
    breaks->reserve(size_t(count));
    if (count > 0) {
        forEachBreak(bytes, [&](quint32 lf) { breaks->push_back(lf); });
        if (qint64(breaks->size()) < count) breaks->insert(breaks->begin(), 0);
        // Bytes that changed underneath (a capture cut by another program
        // reads as zeros) hold other pairs than the index counted: the
        // count stands, so that every line stays where the index has it.
        if (qint64(breaks->size()) != count)
            breaks->resize(size_t(count), quint32(qMax<qint64>(bytes.size() - 1, 0)));
    }
    Found& slot = found[next];
    next = (next + 1) % Kept;
    slot.entry = entry;
    slot.breaks = breaks;
    return breaks;
}

qint64 BreakFinder::allocatedBytes() const
{
    qint64 bytes = qint64(sizeof found);
    for (const Found& f : found)
        if (f.breaks) bytes += qint64(sizeof(Breaks) + f.breaks->capacity() * sizeof(quint32));
    return bytes;
}
