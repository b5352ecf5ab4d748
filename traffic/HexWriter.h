// Writing spaced hex text straight into a caller's buffer, so that an entry
// with a prefix is built in one allocation, and a pane renders its hex text
// from the raw bytes without building it first.
#pragma once

#include <QtGlobal>

namespace HexWriter {

// Each byte's item: two lowercase digits and a space.
constexpr qsizetype ItemWidth = 3;

// Exact size of BytesToHexText for these bytes.
qsizetype hexTextSize(const char* bytes, qsizetype size);

// Writes the hex text of the bytes at out (hexTextSize bytes); returns the end.
char* writeHexText(const char* bytes, qsizetype size, char* out);

// Writes "xx " (ItemWidth characters) for each byte and nothing else (no line ends); returns the
// end.
char* writeHexItems(const char* bytes, qsizetype size, char* out);

// Copies the bytes with every 0x00 turned into 0x01; returns the end.
char* writeShownBytes(const char* bytes, qsizetype size, char* out);

} // namespace HexWriter
