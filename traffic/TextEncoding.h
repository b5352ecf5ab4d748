// The encodings a page reads its bytes in: the string pane shows them, the
// send box's text goes out in them. Every byte keeps its cell, so a UTF-8
// character of several bytes stands in the cells of its bytes; a byte that
// starts no character of the encoding shows as a Windows-1251 pane shows it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

enum class TextEncoding : quint8 { Windows1251, Utf8, Latin1 };

inline constexpr TextEncoding TextEncodings[] = {TextEncoding::Windows1251, TextEncoding::Utf8,
                                                 TextEncoding::Latin1};

// "Windows-1251", "UTF-8", "Latin-1": in the menus and the settings file.
QString encodingName(TextEncoding encoding);
std::optional<TextEncoding> encodingNamed(const QString& name);

// The character a byte shown by itself stands for: Windows-1251's, but for
// Latin-1's 0xA0-0xFF. Latin-1's 0x80-0x9F are control codes with nothing
// to show, so they stand as the bytes that start no UTF-8 character do.
QChar byteChar(unsigned char byte, TextEncoding encoding);

// How many bytes the character that starts at bytes[i] takes: 2 to 4 for a
// whole, shortest-form UTF-8 sequence of a scalar value, else 1 (ASCII, a
// stray or cut byte). A continuation byte is never a start.
int utf8Length(QByteArrayView bytes, qsizetype i);

// How each cell of bytes stands: 1 for a byte shown by itself, n (2-4) for
// the first cell of a character of n bytes, 0 for its following cells.
// Since a continuation byte never starts a character, a scan from anywhere
// finds the same characters but for one cut at the start.
void cellSpans(QByteArrayView bytes, TextEncoding encoding, quint8* spans);

// The characters the cells [from, to) of bytes show; bytes outside the
// range only complete the characters it cuts. A character comes once, from
// its first cell (none when that cell is outside the range). With perCell,
// every cell gives one QChar instead, as assistive tools count them: a
// character's UTF-16 units in its first cells, WordJoiner in the rest.
QString decodeCells(QByteArrayView bytes, qsizetype from, qsizetype to, TextEncoding encoding,
                    bool perCell);
inline constexpr char16_t WordJoiner = 0x2060;

// The text as bytes of the encoding, or, when a character has none, where
// that character starts.
struct EncodedText
{
    QByteArray bytes;
    qsizetype unencodable = -1;
};
EncodedText encodeText(const QString& text, TextEncoding encoding);
// "The character "é" (U+00E9) has no Latin-1 byte": the send's refusal.
QString unencodableMessage(const QString& text, qsizetype at, TextEncoding encoding);
