#include "traffic/HexWriter.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVANEL_HEX_SSSE3 1
#endif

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
    return size * ItemWidth + countCrLf(bytes, size) * 2;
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

namespace {

char* writeHexItemsByTable(const char* bytes, qsizetype size, char* out)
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

#ifdef ORVANEL_HEX_SSSE3
// Sixteen bytes at a time: both nibbles looked up as digits in one shuffle
// each, interleaved, then spread into three 16-byte stores with the spaces.
__attribute__((target("ssse3"))) char* writeHexItemsBySsse3(const char* bytes, qsizetype size,
                                                            char* out)
{
    const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b',
                                         'c', 'd', 'e', 'f');
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // Digit pairs 0-7 are in `first`, 8-15 in `second`; -1 leaves a zero
    // byte where a space goes in.
    const __m128i take0 = _mm_setr_epi8(0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10);
    const __m128i take1a =
        _mm_setr_epi8(11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i take1b = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, -1, 2, 3, -1, 4, 5);
    const __m128i take2 = _mm_setr_epi8(-1, 6, 7, -1, 8, 9, -1, 10, 11, -1, 12, 13, -1, 14, 15, -1);
    const __m128i spaces0 = _mm_setr_epi8(0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0);
    const __m128i spaces1 = _mm_setr_epi8(0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0);
    const __m128i spaces2 =
        _mm_setr_epi8(' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ');
    qsizetype i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(x, 4), nibble));
        const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(x, nibble));
        const __m128i first = _mm_unpacklo_epi8(high, low);
        const __m128i second = _mm_unpackhi_epi8(high, low);
        const __m128i out0 = _mm_or_si128(_mm_shuffle_epi8(first, take0), spaces0);
        const __m128i out1 = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(first, take1a), _mm_shuffle_epi8(second, take1b)),
            spaces1);
        const __m128i out2 = _mm_or_si128(_mm_shuffle_epi8(second, take2), spaces2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), out0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), out1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), out2);
        out += 48;
    }
    return writeHexItemsByTable(bytes + i, size - i, out);
}
#endif

} // namespace

// Panes render their hex text from the raw bytes whenever it is read (saved,
// searched, copied), so this runs at memory speed where the processor can.
char* writeHexItems(const char* bytes, qsizetype size, char* out)
{
#ifdef ORVANEL_HEX_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return writeHexItemsBySsse3(bytes, size, out);
#endif
    return writeHexItemsByTable(bytes, size, out);
}

char* writeShownBytes(const char* bytes, qsizetype size, char* out)
{
    // A NUL would cut the text short in a pane that treats it as a string end.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = bytes[i] ? bytes[i] : '\x01';
    return out + size;
}

} // namespace HexWriter
