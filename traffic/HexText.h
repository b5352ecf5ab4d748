// Moving between bytes and the text the user reads or types: spaced hex,
// typed hex digits, and "^"- or ":"-delimited fields.
#pragma once

#include <QByteArray>

// Two lowercase hex digits and a space per byte; CR LF after the item of an
// LF whose predecessor in the same input is CR. No prefix, no final line end.
QByteArray BytesToHexText(const QByteArray& bytes);

// Lowercases, keeps only 0-9 and a-f, and pads an odd count with a trailing '0'.
QByteArray NormalizeHexDigits(const QByteArray& text);

// Reads an even-length digit string (as NormalizeHexDigits gives it) pair by pair.
QByteArray HexDigitsToBytes(const QByteArray& digits);

// Fields first .. first+count-1 (numbered from 1), joined by the delimiter.
// Every field is expected to be closed by the delimiter: the result always
// loses its last character, so an unclosed last field loses its own.
QByteArray ExtractDelimitedFields(const QByteArray& text, int first, int count, char delimiter);
