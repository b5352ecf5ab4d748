// LogText: a pane's own text, set or appended as a whole (the traffic of a
// page is shown through LogView instead). The bytes live in chunks that
// never move, and an index of line starts is kept up to date as text is
// appended, so appending costs the appended bytes and nothing else.
#pragma once

#include "ChunkMemory.h"
#include "PaneText.h"

#include <deque>
#include <vector>

class LogText final : public PaneText
{
public:
    // Measured against 1 MiB: fewer allocations, and a flatter long flood.
    static constexpr qint64 DefaultChunkSize = 2 << 20;

    explicit LogText(qint64 chunkSize = DefaultChunkSize);
    ~LogText() override;
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;

    qint64 size() const override { return length; }

    // Both cut the given bytes at their first NUL.
    void append(QByteArrayView bytes);
    void setText(QByteArrayView bytes);
    void clear();
    // Appends other's text and leaves other empty. Large texts hand their
    // chunks and line starts over instead of copying the bytes.
    void append(LogText&& other);

    qint64 read(qint64 pos, qint64 count, char* out) const override;
    bool writeTo(QIODevice& device) const override; // chunk by chunk, no copy

    qint64 lineCount() const override { return qint64(lineStarts.size()); }
    qint64 lineFromChar(qint64 pos) const override;
    qint64 lineIndex(qint64 line) const override;
    qint64 lineLength(qint64 line) const override;
    qint64 longestLine() const override;

private:
    using Chunk = ChunkMemory::Chunk;

    char byteAt(qint64 pos) const;
    void store(const char* data, qint64 count);
    size_t chunkOf(qint64 pos) const;
    qint64 chunkEnd(size_t index) const;
    void closeLine(qint64 lfPos);

    qint64 chunkSize;
    std::vector<Chunk> chunks;
    // Where each chunk's bytes start in the text. A chunk is full unless it
    // is the last one or was sealed by a handover; below regularEnd every
    // chunk is full, so a position finds its chunk by division.
    std::vector<qint64> chunkStarts;
    qint64 regularEnd = 0;
    qint64 tailRoom = 0; // free bytes at the end of the last chunk
    qint64 length = 0;
    // A deque grows without moving what it holds, like the chunks.
    std::deque<qint64> lineStarts{0};
    qint64 longestClosedLine = 0; // longest line that has its CR LF
    qint64 longestLaterLine = 0;  // the same, leaving out the first line
};
