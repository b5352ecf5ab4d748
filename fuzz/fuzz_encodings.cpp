// A peer's bytes read in each encoding, on any input: every cell is a
// character of its own or part of one whole UTF-8 character; a range's
// characters are the same whether decoded at once or piece by piece (as
// the pane decodes large copies); one character a cell for assistive tools,
// never half a surrogate pair; and text decoded from valid bytes encodes
// back to them.
#include "FuzzInput.h"
#include "traffic/TextEncoding.h"

#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void checkSpans(const QByteArray& bytes, TextEncoding encoding)
{
    std::vector<quint8> spans(size_t(bytes.size()) + 1);
    cellSpans(bytes, encoding, spans.data());
    for (qsizetype i = 0; i < bytes.size();) {
        const int span = spans[size_t(i)];
        FUZZ_CHECK(span >= 1 && span <= 4 && i + span <= bytes.size());
        FUZZ_CHECK(encoding == TextEncoding::Utf8 || span == 1);
        if (span > 1) {
            // One whole character, and no shorter form of it.
            const QString one = QString::fromUtf8(bytes.mid(i, span));
            FUZZ_CHECK(one.toUcs4().size() == 1 && one.toUtf8() == bytes.mid(i, span));
            FUZZ_CHECK(one != QStringLiteral("\uFFFD") || bytes.mid(i, span) == "\xEF\xBF\xBD");
        }
        for (int k = 1; k < span; ++k)
            FUZZ_CHECK(spans[size_t(i + k)] == 0);
        i += span;
    }
}

void checkRanges(const QByteArray& bytes, TextEncoding encoding, qsizetype cut)
{
    const qsizetype size = bytes.size();
    const QString whole = decodeCells(bytes, 0, size, encoding, false);
    FUZZ_CHECK(decodeCells(bytes, 0, cut, encoding, false) +
                   decodeCells(bytes, cut, size, encoding, false) ==
               whole);
    for (qsizetype from = 0; from <= size; from += 1 + from / 8) {
        const QString cells = decodeCells(bytes, from, size, encoding, true);
        FUZZ_CHECK(cells.size() == size - from);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (cells[i].isHighSurrogate())
                FUZZ_CHECK(i + 1 < cells.size() && cells[i + 1].isLowSurrogate());
            if (cells[i].isLowSurrogate()) FUZZ_CHECK(i > 0 && cells[i - 1].isHighSurrogate());
        }
    }
    // Bytes with nothing shown by itself beyond ASCII read back exactly.
    bool plain = true;
    std::vector<quint8> spans(size_t(size) + 1);
    cellSpans(bytes, encoding, spans.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (encoding == TextEncoding::Utf8 && spans[size_t(i)] == 1 && b >= 0x80) plain = false;
        if (encoding == TextEncoding::Latin1 && b >= 0x80 && b < 0xA0) plain = false;
    }
    if (plain && encoding != TextEncoding::Windows1251) {
        const EncodedText back = encodeText(whole, encoding);
        FUZZ_CHECK(back.unencodable < 0 && back.bytes == bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const auto cut = input.number<uint8_t>();
    const QByteArray bytes = input.rest();
    for (const TextEncoding encoding : TextEncodings) {
        checkSpans(bytes, encoding);
        checkRanges(bytes, encoding, std::min<qsizetype>(cut, bytes.size()));
    }
    return 0;
}
