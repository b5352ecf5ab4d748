// The panes and the text boxes speak 8-bit Windows-1251, the Cyrillic code
// page: one byte, one character, nothing else converted on the way.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace Cp1251 {

// The character shown for a byte 0x80-0xFF (and ASCII as itself).
QChar toUnicode(unsigned char byte);

// Whole strings; a character with no Windows-1251 byte becomes '?'.
QString decode(const QByteArray& bytes);
// Decodes size bytes into out, which has room for them.
void decode(const char* bytes, qsizetype size, QChar* out);
QByteArray encode(const QString& text);

} // namespace Cp1251
