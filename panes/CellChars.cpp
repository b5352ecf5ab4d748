#include "panes/CellChars.h"

#include "traffic/Cp1251.h"

#include <array>

namespace {

std::array<QChar, 256> makeTable()
{
    std::array<QChar, 256> table;
    for (int b = 0; b < 256; ++b) {
        if (b < 0x20)
            table[b] = QChar(char16_t(0x2400 + b));
        else if (b == 0x7F)
            table[b] = QChar(char16_t(0x2421));
        else
            table[b] = Cp1251::toUnicode(static_cast<unsigned char>(b));
    }
    return table;
}

} // namespace

QChar cellChar(unsigned char byte)
{
    static const std::array<QChar, 256> table = makeTable();
    return table[byte];
}

QChar cellChar(unsigned char byte, TextEncoding encoding)
{
    return byte < 0x80 ? cellChar(byte) : byteChar(byte, encoding);
}
