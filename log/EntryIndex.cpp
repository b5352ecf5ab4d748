#include "log/EntryIndex.h"

EntryIndex::EntryIndex() = default;
EntryIndex::~EntryIndex() = default;

void EntryIndex::push(const char* data, qint64 size, quint32 prefix, qint64 breaks,
                      qint64 timeMicros)
{
    const qint64 at = count & (BlockSize - 1);
    if (at == 0) {
        // Fields are written as entries come; the block's slots start unset.
        auto block = std::unique_ptr<Block>(new Block);
        block->before = totals;
        block->time = timeMicros;
        if (blocks.empty()) firstBlock = count >> BlockShift;
        blocks.push_back(std::move(block));
    }
    Block& block = *blocks.back();
    block.data[at] = data;
    block.size[at] = quint32(size);
    block.prefix[at] = prefix;
    const qint64 offset = timeMicros - block.time;
    if (offset > std::numeric_limits<qint32>::min() &&
        offset <= std::numeric_limits<qint32>::max()) {
        block.timeOffset[at] = qint32(offset);
    } else {
        block.timeOffset[at] = FarTime;
        farTimes.emplace(count, timeMicros);
    }
    if (breaks < ManyBreaks) {
        block.breaks[at] = quint16(breaks);
    } else {
        block.breaks[at] = ManyBreaks;
        manyBreaks.emplace(count, breaks);
    }
    addEntry(totals, block, at, count);
    ++count;
}

qint64 EntryIndex::breaks(qint64 entry) const
{
    const Slot s = slot(entry);
    const quint16 pairs = s.block->breaks[s.at];
    return pairs != ManyBreaks ? pairs : manyBreaks.at(entry);
}

qint64 EntryIndex::timeMicros(qint64 entry) const
{
    const Slot s = slot(entry);
    const qint32 offset = s.block->timeOffset[s.at];
    return offset != FarTime ? s.block->time + offset : farTimes.at(entry);
}

EntryTotals EntryIndex::before(qint64 entry) const
{
    if (entry >= count) return totals;
    const Slot s = slot(entry);
    // The newest entries, which a flood asks for with every read, are
    // nearer the end of all than the start of their block.
    if (count - entry < s.at) {
        EntryTotals at = totals;
        for (qint64 e = entry; e < count; ++e) {
            const Slot from = slot(e);
            addEntry(at, *from.block, from.at, e, -1);
        }
        return at;
    }
    EntryTotals at = s.block->before;
    const qint64 start = entry - s.at;
    for (qint64 i = 0; i < s.at; ++i)
        addEntry(at, *s.block, i, start + i);
    return at;
}

void EntryIndex::dropBefore(qint64 keep)
{
    keep = std::min(keep, count);
    if (keep <= dropped) return;
    dropped = keep;
    // A block goes once every entry of it has; the last one stays for the next entries.
    const qint64 keepBlock = keep >> BlockShift;
    while (!blocks.empty() && firstBlock < keepBlock) {
        blocks.pop_front();
        ++firstBlock;
    }
    manyBreaks.erase(manyBreaks.begin(), manyBreaks.lower_bound(keepBlock << BlockShift));
    farTimes.erase(farTimes.begin(), farTimes.lower_bound(keepBlock << BlockShift));
}

qint64 EntryIndex::allocatedBytes() const
{
    // A map node holds its key and value and three links and a colour.
    constexpr qint64 mapNode = 2 * sizeof(qint64) + 4 * sizeof(void*);
    return qint64(blocks.size()) * qint64(sizeof(Block) + sizeof(void*)) +
           qint64(shapes.capacity() * sizeof(Shape)) +
           qint64(manyBreaks.size() + farTimes.size()) * mapNode;
}
