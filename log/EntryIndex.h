// EntryIndex: the traffic log's index of its entries, compact enough to keep
// millions of them. Entries are grouped in blocks of BlockSize; a block's
// header holds the running totals (payload bytes, prefix characters, CR LF
// pairs in the bytes and in the prefixes) over every entry before it and the
// time of its first entry. Per entry there are only small fields: where its
// bytes are, how many, its prefix id, its time as an offset from the block's,
// and its count of CR LF pairs: 22 bytes, about 23 with the header and the
// block's allocation. The header also keeps its entries' longest line, so
// that the longest line of a long run is read from the headers alone. An entry's totals are its
// block's plus a walk over at most BlockSize - 1 entries before it in the block; a search first
// halves the blocks by their headers, then walks one block.
//
// Rare values that do not fit their field (a time more than half an hour
// away from its block's first, 65,535 pairs or more in one entry) are kept
// in small maps beside the blocks.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct EntryTotals
{
    qint64 payload = 0;     // bytes
    qint64 prefix = 0;      // prefix characters
    qint64 breaks = 0;      // CR LF pairs inside the bytes
    qint64 prefixLines = 0; // CR LF pairs inside the prefixes
};

class EntryIndex
{
public:
    static constexpr int BlockShift = 6;
    static constexpr qint64 BlockSize = qint64(1) << BlockShift;

    // What the totals need to know of a prefix.
    struct Shape
    {
        quint32 length;
        quint32 lines;
    };

    EntryIndex();
    ~EntryIndex();
    EntryIndex(const EntryIndex&) = delete;
    EntryIndex& operator=(const EntryIndex&) = delete;

    // Prefix ids are given in order from 0, one per shape added.
    void addShape(Shape shape) { shapes.push_back(shape); }

    void push(const char* data, qint64 size, quint32 prefix, qint64 breaks, qint64 timeMicros);
    // Entries before first() have been dropped; entry numbers go on.
    qint64 first() const { return dropped; }
    qint64 end() const { return count; }

    const char* data(qint64 entry) const { return slot(entry).block->data[slot(entry).at]; }
    // An entry's bytes pointer to read and change in place, and its size:
    // one look-up for a caller that does both to many entries.
    struct Bytes
    {
        const char*& data;
        qint64 size;
    };
    Bytes bytesOf(qint64 entry)
    {
        const Slot s = slot(entry);
        return {s.block->data[s.at], s.block->size[s.at]};
    }
    qint64 size(qint64 entry) const { return slot(entry).block->size[slot(entry).at]; }
    quint32 prefix(qint64 entry) const { return slot(entry).block->prefix[slot(entry).at]; }
    qint64 breaks(qint64 entry) const;
    qint64 timeMicros(qint64 entry) const;

    // The totals over the entries before entry, since the index began;
    // entry in [first(), end()].
    EntryTotals before(qint64 entry) const;
    const EntryTotals& total() const { return totals; }

    // The last entry of [from, to) whose key is at most value, from if none;
    // key(totals before e, e) must not decrease with e.
    template <typename Key>
    qint64 lastAtOrBefore(qint64 from, qint64 to, qint64 value, Key key) const;
    // An entry's own fields, as walk() gives them.
    struct Fields
    {
        const char* data;
        qint64 size;
        quint32 prefix;
        qint64 breaks;
    };
    // Calls visit(entry, totals before it, its fields) for every entry of
    // [from, to), in order.
    template <typename Visit> void walk(qint64 from, qint64 to, Visit visit) const;

    // The longest line of each block's entries, one figure per rendering
    // (0 or 1), as the owner works them out: noteLongest() for an entry
    // just pushed, blockLongest() for a whole block given by its first entry.
    void noteLongest(qint64 entry, qint64 string, qint64 hex)
    {
        Block& block = *slot(entry).block;
        block.longest[0] = std::max(block.longest[0], string);
        block.longest[1] = std::max(block.longest[1], hex);
    }
    qint64 blockLongest(qint64 blockStart, int rendering) const
    {
        return slot(blockStart).block->longest[rendering];
    }

    // Drops the entries before keep; whole blocks are given back.
    void dropBefore(qint64 keep);
    // Memory the index holds: its blocks and the maps beside them.
    qint64 allocatedBytes() const;

private:
    static constexpr quint16 ManyBreaks = 0xFFFF;
    static constexpr qint32 FarTime = std::numeric_limits<qint32>::min();

    struct Block
    {
        EntryTotals before;
        qint64 time; // of its first entry, in microseconds
        qint64 longest[2] = {0, 0};
        const char* data[BlockSize];
        quint32 size[BlockSize];
        qint32 timeOffset[BlockSize];
        quint32 prefix[BlockSize];
        quint16 breaks[BlockSize];
    };
    struct Slot
    {
        Block* block;
        qint64 at;
    };
    Slot slot(qint64 entry) const
    {
        return {blocks[size_t((entry >> BlockShift) - firstBlock)].get(), entry & (BlockSize - 1)};
    }
    // The totals before entry, from the walk over its block (sign 1), or
    // back from the totals of all (sign -1).
    void addEntry(EntryTotals& totals, const Block& block, qint64 at, qint64 entry,
                  qint64 sign = 1) const
    {
        const Shape shape = shapes[block.prefix[at]];
        totals.payload += sign * block.size[at];
        totals.prefix += sign * shape.length;
        totals.prefixLines += sign * shape.lines;
        totals.breaks +=
            sign * (block.breaks[at] != ManyBreaks ? block.breaks[at] : manyBreaks.at(entry));
    }

    std::deque<std::unique_ptr<Block>> blocks;
    qint64 firstBlock = 0; // the number of blocks[0]
    qint64 dropped = 0;
    qint64 count = 0;
    EntryTotals totals;
    std::vector<Shape> shapes;
    std::map<qint64, qint64> manyBreaks; // entry -> pairs, where ManyBreaks stands
    std::map<qint64, qint64> farTimes;   // entry -> time, where FarTime stands
};

template <typename Key>
qint64 EntryIndex::lastAtOrBefore(qint64 from, qint64 to, qint64 value, Key key) const
{
    if (to - from <= 1) return from;
    // The newest entries first: a pane that follows the log asks for them
    // with every entry, and before() counts back to them in a few steps.
    if (to == count) {
        for (qint64 entry = to - 1; entry > from && entry >= to - 4; --entry)
            if (key(before(entry), entry) <= value) return entry;
    }
    // The last block that starts inside (from, to) at or before value.
    qint64 low = (from >> BlockShift) + 1;  // blocks starting after from
    qint64 high = ((to - 1) >> BlockShift); // the last block starting before to
    qint64 start = from;
    while (low <= high) {
        const qint64 middle = low + (high - low) / 2;
        const qint64 entry = middle << BlockShift;
        if (key(blocks[size_t(middle - firstBlock)]->before, entry) <= value) {
            start = entry;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    // From there at most one block's entries lie at or before value.
    EntryTotals at = before(start);
    qint64 entry = start;
    for (;;) {
        if (entry + 1 >= to) return entry;
        const Slot s = slot(entry);
        EntryTotals next = at;
        addEntry(next, *s.block, s.at, entry);
        if (key(next, entry + 1) > value) return entry;
        at = next;
        ++entry;
    }
}

template <typename Visit> void EntryIndex::walk(qint64 from, qint64 to, Visit visit) const
{
    if (from >= to) return;
    EntryTotals at = before(from);
    qint64 entry = from;
    while (entry < to) {
        // A block at a time, straight from its fields.
        const Slot s = slot(entry);
        const Block& block = *s.block;
        const qint64 stop = std::min(to, entry - s.at + BlockSize);
        for (qint64 i = s.at; entry < stop; ++i, ++entry) {
            const quint16 pairs = block.breaks[i];
            const Fields fields{block.data[i], block.size[i], block.prefix[i],
                                pairs != ManyBreaks ? qint64(pairs) : manyBreaks.at(entry)};
            visit(entry, std::as_const(at), fields);
            const Shape shape = shapes[fields.prefix];
            at.payload += fields.size;
            at.prefix += shape.length;
            at.prefixLines += shape.lines;
            at.breaks += fields.breaks;
        }
    }
}
