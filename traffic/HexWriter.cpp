#include "HexWriter.h"

#include <array>
#include <cstring>

namespace HexWriter {
namespace {

// "00 " .. "ff ": one lookup per byte on the receive path.
struct Item
{
    char c[3];
};

constexpr std::array<Item, 256> makeItems()
{
    constexpr char digits[] = "0123456789abcdef";
    std::array<Item, 256> items{};
    for (int b = 0; b < 256; ++b)
        items[b] = Item{{digits[b >> 4], digits[b & 15], ' '}};
    return items;
}

constexpr std::array<Item, 256> items = makeItems();

struct Item4
{
    char c[4];
};

constexpr std::array<Item4, 256> makeItems4()
{
    std::array<Item4, 256> wide{};
    for (int b = 0; b < 256; ++b)
        wide[b] = Item4{{items[b].c[0], items[b].c[1], items[b].c[2], ' '}};
    return wide;
}

constexpr std::array<Item4, 256> items4 = makeItems4();

// Number of LF bytes that directly follow a CR; LF is rare in binary data,
// so memchr does most of the walking.
qsizetype countCrLf(const char* bytes, qsizetype size)
{
    qsizetype pairs = 0;
    const char* end = bytes + size;
    const char* p = bytes;
    while (p < end) {
        const void* lf = std::memchr(p, '\n', size_t(end - p));
        if (!lf) break;
        const char* at = static_cast<const char*>(lf);
        if (at > bytes && at[-1] == '\r') ++pairs;
        p = at + 1;
    }
    return pairs;
}

} // namespace

qsizetype hexTextSize(const char* bytes, qsizetype size)
{
    return size * 3 + countCrLf(bytes, size) * 2;
}

char* writeHexText(const char* bytes, qsizetype size, char* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    for (qsizetype i = 0; i < size; ++i) {
        const Item& item = items[in[i]];
        out[0] = item.c[0];
        out[1] = item.c[1];
        out[2] = item.c[2];
        out += 3;
        // A CR LF pair inside the input ends a hex line, so the hex pane
        // breaks exactly where the string pane does.
        if (in[i] == '\n' && i > 0 && in[i - 1] == '\r') {
            out[0] = '\r';
            out[1] = '\n';
            out += 2;
        }
    }
    return out;
}

char* writeHexItems(const char* bytes, qsizetype size, char* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    // Four bytes stored per item and the fourth overwritten by the next one:
    // one store instead of three; the last item is written exactly.
    qsizetype i = 0;
    for (; i + 1 < size; ++i) {
        std::memcpy(out, items4[in[i]].c, 4);
        out += 3;
    }
    if (i < size) {
        std::memcpy(out, items4[in[i]].c, 3);
        out += 3;
    }
    return out;
}

char* writeShownBytes(const char* bytes, qsizetype size, char* out)
{
    // A NUL would cut the text short in a pane that treats it as a string end.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = bytes[i] ? bytes[i] : '\x01';
    return out + size;
}

} // namespace HexWriter
