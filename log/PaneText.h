// PaneText: the text a log pane shows, read-only, with no widget in it. A
// pane paints, searches, selects, copies and saves through this interface,
// a view of a log rendered on demand (LogView), whether the log is its
// page's traffic or a text of its own. Positions count bytes; only CR LF
// ends a line; the text never holds a NUL.
#pragma once

#include "traffic/TextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <utility>

class QIODevice;

class PaneText
{
public:
    virtual ~PaneText() = default;

    virtual qint64 size() const = 0;
    // Writes the characters [pos, pos + count), clamped to the text, to out;
    // returns how many it wrote.
    virtual qint64 read(qint64 pos, qint64 count, char* out) const = 0;
    // The same with each entry's bytes as they came: a NUL where the text
    // has 0x01 in its place. Painting shows what came; the text is unchanged.
    virtual qint64 readAsCame(qint64 pos, qint64 count, char* out) const
    {
        return read(pos, count, out);
    }
    // The whole text in large writes; false when the device takes fewer bytes.
    virtual bool writeTo(QIODevice& device) const;

    // Lines are numbered from 0; "a\r\n" has two lines, the empty text one.
    virtual qint64 lineCount() const = 0;
    virtual qint64 lineFromChar(qint64 pos) const = 0;
    virtual qint64 lineIndex(qint64 line) const = 0;  // -1 for a line that does not exist
    virtual qint64 lineLength(qint64 line) const = 0; // without its line end; 0 beyond the last
    virtual qint64 longestLine() const = 0;

    bool isEmpty() const { return size() == 0; }
    // Positions are clamped to the text; out-of-range reads give nothing.
    QByteArray copy(qint64 pos, qint64 count) const;
    QByteArray copyAsCame(qint64 pos, qint64 count) const;
    char at(qint64 pos) const; // 0 outside the text
    QByteArray text() const;
    // The characters as the clipboard gets them, in the pane's encoding (a
    // character of several bytes once), decoded piece by piece with no byte
    // copy of the range.
    QString decoded(qint64 pos, qint64 count,
                    TextEncoding encoding = TextEncoding::Windows1251) const;
    // The same with one character a cell, as assistive tools count them
    // (decodeCells' perCell).
    QString cellText(qint64 pos, qint64 count, TextEncoding encoding) const;
    // The cells [first, second) of the character the cell at pos is part of.
    std::pair<qint64, qint64> characterCells(qint64 pos, TextEncoding encoding) const;
    QByteArray line(qint64 line) const;
    bool equals(QByteArrayView bytes) const;
    bool endsWithLineEnd() const;

private:
    QString decodedCells(qint64 pos, qint64 count, TextEncoding encoding, bool perCell) const;
};
