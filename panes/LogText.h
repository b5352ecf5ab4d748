// LogText: the byte text behind a log pane, with no widget in it. The bytes
// live in chunks that never move, and an index of line starts is kept up to
// date as text is appended, so appending costs the appended bytes and nothing
// else. Only CR LF ends a line; the text never holds a NUL.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <deque>
#include <memory>
#include <vector>

class QIODevice;

class LogText
{
public:
    // Measured against 1 MiB: fewer allocations, and a flatter long flood.
    static constexpr qint64 DefaultChunkSize = 2 << 20;

    explicit LogText(qint64 chunkSize = DefaultChunkSize);
    ~LogText();
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;

    qint64 size() const { return length; }
    bool isEmpty() const { return length == 0; }

    // Both cut the given bytes at their first NUL.
    void append(QByteArrayView bytes);
    void setText(QByteArrayView bytes);
    void clear();
    // Appends other's text and leaves other empty. Large texts hand their
    // chunks and line starts over instead of copying the bytes.
    void append(LogText&& other);

    // Positions are clamped to the text; out-of-range reads give nothing.
    QByteArray copy(qint64 pos, qint64 count) const;
    char at(qint64 pos) const; // 0 outside the text
    QByteArray text() const;
    bool equals(QByteArrayView bytes) const;
    bool endsWithLineEnd() const;
    // Writes the whole text; false when the device takes fewer bytes.
    bool writeTo(QIODevice& device) const;

    // Lines are numbered from 0; "a\r\n" has two lines, the empty text one.
    qint64 lineCount() const { return qint64(lineStarts.size()); }
    qint64 lineFromChar(qint64 pos) const;
    qint64 lineIndex(qint64 line) const;  // -1 for a line that does not exist
    qint64 lineLength(qint64 line) const; // without its line end; 0 beyond the last
    QByteArray line(qint64 line) const;
    qint64 longestLine() const;

private:
    struct ChunkFree
    {
        qint64 bytes;
        void operator()(char* chunk) const;
    };
    using Chunk = std::unique_ptr<char, ChunkFree>;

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
