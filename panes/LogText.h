// LogText: the byte text behind a log pane, with no widget in it. The bytes
// live in fixed-size chunks that never move, and an index of line starts is
// kept up to date as text is appended, so appending costs the appended bytes
// and nothing else. Only CR LF ends a line; the text never holds a NUL.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <deque>
#include <memory>
#include <vector>

class LogText
{
public:
    static constexpr qint64 DefaultChunkSize = 1 << 20;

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

    // Positions are clamped to the text; out-of-range reads give nothing.
    QByteArray copy(qint64 pos, qint64 count) const;
    char at(qint64 pos) const; // 0 outside the text
    QByteArray text() const;
    bool equals(QByteArrayView bytes) const;
    bool endsWithLineEnd() const;

    // Lines are numbered from 0; "a\r\n" has two lines, the empty text one.
    qint64 lineCount() const { return qint64(lineStarts.size()); }
    qint64 lineFromChar(qint64 pos) const;
    qint64 lineIndex(qint64 line) const;  // -1 for a line that does not exist
    qint64 lineLength(qint64 line) const; // without its line end; 0 beyond the last
    QByteArray line(qint64 line) const;
    qint64 longestLine() const;

private:
    void store(const char* data, qint64 count);

    qint64 chunkSize;
    std::vector<std::unique_ptr<char[]>> chunks;
    qint64 length = 0;
    // A deque grows without moving what it holds, like the chunks.
    std::deque<qint64> lineStarts{0};
    qint64 longestClosedLine = 0; // longest line that has its CR LF
};
