// How a page cuts what it hears into messages, the unit a match looks at:
// `raw` (each read or datagram as it came), `line` (up to CR LF), `lf`,
// `delimiter:HEX`, `fixed:N`, `length:1|2be|2le|4be|4le[+OFFSET]` (a length
// field OFFSET bytes into the message counting the bytes after it) and
// `idle:MS` (a pause ends a message). A line end or delimiter is not part of
// its message; a length-framed message keeps its header and field.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

class FramingError : public std::runtime_error
{
public:
    explicit FramingError(const QString& reason);
};

class Framing
{
public:
    enum class Kind { Raw, Delimiter, Fixed, Length, Idle };

    // Raw.
    Framing() = default;
    // Throws FramingError naming what does not parse.
    static Framing parse(const QString& text);
    // The text it was parsed from, in its plain form ("line", "length:2be+4").
    QString text() const;

    Kind kind() const { return what; }
    const QByteArray& delimiter() const { return ends; }
    int size() const { return count; }     // Fixed: N bytes; Length: field bytes
    bool bigEndian() const { return big; } // Length
    int offset() const { return fieldAt; } // Length
    int idleMs() const { return count; }   // Idle

private:
    Kind what = Kind::Raw;
    QByteArray ends;
    int count = 0;
    bool big = true;
    int fieldAt = 0;
};

// One message source's cutter (one TCP link; a datagram alone): fed its
// bytes as they come, it hands back every message they complete.
class Framer
{
public:
    // A message that never ends is cut at this size, so that a peer that
    // never sends the line end does not fill the memory.
    static constexpr qsizetype MaxMessage = 1 << 20;

    explicit Framer(const Framing& framing = {}) : rule(framing) {}

    // The messages block completes appended to out. nowMs is the time of
    // the read, for idle framing: a read after a pause ends the message
    // before it even when the pause's timer has not run yet. A message may
    // be a view of the framer's memory (no copy), valid until the framer is
    // fed or flushed again: a caller that keeps one copies it.
    void feed(const QByteArray& block, qint64 nowMs, std::vector<QByteArray>& out);
    // The source ended or fell quiet: what is kept, when anything is, as a
    // last message.
    void flush(std::vector<QByteArray>& out);
    // Bytes kept for a message not complete yet.
    bool pending() const { return kept.size() > taken; }

private:
    void cutDelimited(std::vector<QByteArray>& out);
    void cutFixed(std::vector<QByteArray>& out);
    void cutLength(std::vector<QByteArray>& out);
    void cutOversize(std::vector<QByteArray>& out);
    void compact();
    QByteArray view(qsizetype from, qsizetype size) const;

    Framing rule;
    QByteArray kept;
    qsizetype taken = 0;    // bytes of kept handed out as messages
    qsizetype searched = 0; // bytes of kept already looked through
    qint64 lastMs = 0;
};
