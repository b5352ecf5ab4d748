// Typed hex to bytes and bytes to spaced hex, on any input: the digits are
// exactly the input's hex digits, the bytes read back to those digits, and
// the spaced hex of any bytes has its fixed shape.
#include "FuzzInput.h"
#include "traffic/HexText.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

void checkTypedHex(const QByteArray& typed)
{
    QByteArray expected;
    for (char c : typed)
        if (isHexDigit(lower(c))) expected.append(lower(c));
    if (expected.size() % 2) expected.append('0');

    const QByteArray digits = NormalizeHexDigits(typed);
    FUZZ_CHECK(digits == expected);

    const QByteArray bytes = HexDigitsToBytes(digits);
    FUZZ_CHECK(bytes.size() * 2 == digits.size());
    FUZZ_CHECK(bytes.toHex() == digits);
}

void checkSpacedHex(const QByteArray& bytes)
{
    const QByteArray text = BytesToHexText(bytes);
    qsizetype pos = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        FUZZ_CHECK(text.mid(pos, 3) == bytes.mid(i, 1).toHex() + ' ');
        pos += 3;
        if (i > 0 && bytes[i] == '\n' && bytes[i - 1] == '\r') {
            FUZZ_CHECK(text.mid(pos, 2) == "\r\n");
            pos += 2;
        }
    }
    FUZZ_CHECK(pos == text.size());
    // What the hex pane shows reads back, through the typed-hex path, as the bytes.
    FUZZ_CHECK(HexDigitsToBytes(NormalizeHexDigits(text)) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    checkTypedHex(input);
    checkSpacedHex(input);
    return 0;
}
