// The text of one traffic-log entry in one of the page's two renderings:
// its prefix, its bytes (as characters in the string pane, as "xx " items in
// the hex pane) and its closing CR LF. Both renderings break lines at the
// same places: CR LF pairs inside the prefix, and after each LF of the bytes
// that follows a CR of the same entry. Positions here count characters from
// the start of the entry's rendered text.
#pragma once

#include "log/EntryBreaks.h"
#include "log/LogRendering.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <vector>

// What one character of an entry's text shows: a piece of its prefix, one
// of its bytes (in the hex pane each of the item's three characters), or a
// line end the rendering added.
struct EntryPart
{
    enum Kind : quint8 { Prefix, Byte, LineEnd };
    Kind kind = Prefix;
    qint64 byte = -1; // for Byte: its offset in the entry, from 0
    bool operator==(const EntryPart&) const = default;
};

struct LogEntryText
{
    QByteArrayView prefix;
    // Where the lines inside the prefix start (after each of its CR LF pairs).
    const std::vector<quint32>* prefixLines = nullptr;
    QByteArrayView bytes;
    // The CR LF pairs of the bytes: breakCount of them, found by finder
    // as entry's the first time a query needs where they are.
    qint64 breakCount = 0;
    const BreakFinder* finder = nullptr;
    qint64 entry = 0;
    // The closing CR LF; none for a piece of plain text.
    qint64 lineEnd = 2;
    // Its bytes can no longer be read (the capture they were in was cut):
    // they read as '?' with their CR LF pairs at the end, and the hex
    // rendering shows each as "?? ", never as a value.
    bool missing = false;

    qint64 length(LogRendering rendering) const;
    // Line ends before the closing one; the entry spans innerLines() + 1 lines.
    qint64 innerLines() const { return qint64(prefixLines->size()) + breakCount; }
    qint64 lineStart(LogRendering rendering, qint64 line) const; // 0 <= line <= innerLines()
    qint64 lineLength(LogRendering rendering, qint64 line) const;
    qint64 lineOf(LogRendering rendering, qint64 pos) const;
    qint64 longestLine(LogRendering rendering) const;
    EntryPart partAt(LogRendering rendering, qint64 pos) const; // 0 <= pos < length()
    // The byte that a character showing none stands for, as locate maps
    // it: a character of the prefix counts back from the first byte (in the
    // hex pane by whole items, toward it); a line end the rendering added
    // stands for the byte after its line. In the string pane any character
    // stands for its column's byte, the closing LF for the one after the end.
    qint64 byteNear(LogRendering rendering, qint64 pos) const;
    // Where the text of the byte (its item, in the hex pane) starts; a byte
    // before the first or past the last counts on from the bytes' ends.
    qint64 byteStart(LogRendering rendering, qint64 byte) const;
    // Writes the characters [from, from + count), clamped to the entry, to
    // out; returns how many. The string rendering shows a NUL byte as 0x01;
    // asCame writes the bytes as they came instead.
    qint64 render(LogRendering rendering, qint64 from, qint64 count, char* out,
                  bool asCame = false) const;
    QByteArray text(LogRendering rendering) const;

private:
    qint64 bodyLength(LogRendering rendering) const;
    // The offset of the LF of each pair in the bytes.
    const Breaks& pairs() const
    {
        if (!found) found = finder->breaksOf(entry, bytes, breakCount);
        return *found;
    }
    qint64 breakAt(qint64 index) const { return pairs()[size_t(index)]; }
    // Where break m's CR LF starts in the hex text of the bytes.
    qint64 hexLineEnd(qint64 m) const;
    qint64 hexBreakAfter(qint64 inBody) const;
    // Where the line after break m starts, counted from the start of the bytes.
    qint64 afterBreak(LogRendering rendering, qint64 m) const;
    qint64 renderHex(qint64 from, qint64 count, char* out) const;

    mutable std::shared_ptr<const Breaks> found;
};
