// SpscBlockQueue: items passed from one thread (the producer) to one other
// (the consumer) with no locked instruction per item. Items live in blocks
// of BlockSize; the producer publishes each one with a release store of its
// block's count and the consumer reads up to that count (why no locked
// instruction: docs/performance.md, "CPU effects the code works around").
// Blocks the consumer is done with are reused, handed back under a mutex
// once per block.
#pragma once

#include "log/PrefetchForWrite.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

template <typename T, int BlockSize = 256> class SpscBlockQueue
{
public:
    SpscBlockQueue() : head(new Block), tail(head) {}
    ~SpscBlockQueue()
    {
        for (Block* block = head; block;) {
            Block* next = block->next.load(std::memory_order_relaxed);
            delete block;
            block = next;
        }
        for (Block* block : spare)
            delete block;
        delete fresh;
    }
    SpscBlockQueue(const SpscBlockQueue&) = delete;
    SpscBlockQueue& operator=(const SpscBlockQueue&) = delete;

    // The producer's: the item is the consumer's to see from now on.
    void push(T&& item)
    {
        next() = std::move(item);
        publish();
    }
    // The same in two steps, filling the item where it will stay (an item
    // made elsewhere and copied in is read back with wider loads than it
    // was written with, which waits for the stores to reach the cache):
    // next() is the slot to fill, publish() hands it over.
    T& next()
    {
        if (tailFilled < BlockSize) return tail->items[tailFilled];
        if (!fresh) {
            fresh = takeSpare();
            prefetchRangeForWrite(&fresh->items[1], Ahead * sizeof(T));
        }
        return fresh->items[0];
    }
    void publish()
    {
        if (tailFilled == BlockSize) {
            // The next block is linked with its first item in it: the
            // consumer never sees a block before its count is right.
            fresh->filled.store(1, std::memory_order_relaxed);
            tail->next.store(fresh, std::memory_order_release);
            tail = fresh;
            fresh = nullptr;
            tailFilled = 1;
            return;
        }
        tail->filled.store(++tailFilled, std::memory_order_release);
        if (tailFilled + Ahead < BlockSize) prefetchForWrite(&tail->items[tailFilled + Ahead]);
    }

    // The consumer's: hands every item published so far to take(T&), in
    // order; take leaves the item empty (moved from) for its block's reuse.
    template <typename Take> void drain(Take&& take)
    {
        while (published())
            take(head->items[headTaken++]);
    }

    // The consumer's: moves the next item published into out; false when
    // there is none yet.
    bool pop(T& out)
    {
        if (!published()) return false;
        out = std::move(head->items[headTaken++]);
        return true;
    }

private:
    struct Block
    {
        T items[BlockSize];
        alignas(64) std::atomic<int> filled{0};
        std::atomic<Block*> next{nullptr};
    };
    static constexpr size_t MostSpare = 64;
    // Items this far ahead are fetched for writing before they are
    // written: the consumer has read a reused block's lines.
    static constexpr int Ahead = std::min(int(512 / sizeof(T)) + 1, BlockSize - 1);

    // The consumer's: whether the item at headTaken is published, past a
    // block it is done with (handed back) into the next.
    bool published()
    {
        for (;;) {
            if (headTaken < head->filled.load(std::memory_order_acquire)) return true;
            if (headTaken < BlockSize) return false;
            Block* next = head->next.load(std::memory_order_acquire);
            if (!next) return false; // the producer has not started the next block
            giveBack(head);
            head = next;
            headTaken = 0;
        }
    }

    Block* takeSpare()
    {
        {
            std::lock_guard guard(spareLock);
            if (!spare.empty()) {
                Block* block = spare.back();
                spare.pop_back();
                return block;
            }
        }
        return new Block;
    }
    void giveBack(Block* block)
    {
        block->filled.store(0, std::memory_order_relaxed);
        block->next.store(nullptr, std::memory_order_relaxed);
        {
            std::lock_guard guard(spareLock);
            if (spare.size() < MostSpare) {
                spare.push_back(block);
                return;
            }
        }
        delete block;
    }

    // Each side's own on a cache line of its own (docs/performance.md).
    alignas(64) Block* head; // the consumer's
    int headTaken = 0;
    alignas(64) Block* tail; // the producer's
    int tailFilled = 0;
    Block* fresh = nullptr; // the producer's next block, while its first item is filled
    alignas(64) std::mutex spareLock;
    std::vector<Block*> spare;
};
