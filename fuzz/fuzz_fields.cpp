// Delimited fields on any text, any field numbers and any delimiter, held
// against a plain split of the text into delimiter-closed fields.
#include "FuzzInput.h"
#include "traffic/HexText.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Each field with the delimiter that closes it (the last may have none).
std::vector<QByteArray> closedFields(const QByteArray& text, char delimiter)
{
    std::vector<QByteArray> fields(1);
    for (char c : text) {
        fields.back().append(c);
        if (c == delimiter) fields.emplace_back();
    }
    if (fields.back().isEmpty()) fields.pop_back();
    return fields;
}

QByteArray expectedFields(const QByteArray& text, int first, int count, char delimiter)
{
    const std::vector<QByteArray> fields = closedFields(text, delimiter);
    const qint64 last = qint64(first) + count - 1;
    QByteArray run;
    for (qint64 n = std::max(first, 1); n <= last && n <= qint64(fields.size()); ++n)
        run += fields[size_t(n - 1)];
    run.chop(1);
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const auto small = in.number<uint8_t>();
    // Mostly small field numbers; now and then any int, to reach the edges.
    int first = small & 0x0f;
    int count = (small >> 4) - 2;
    if (small == 0xff) {
        first = in.number<int32_t>();
        count = in.number<int32_t>();
    }
    const char delimiter = in.number<char>();
    const QByteArray text = in.rest();

    FUZZ_CHECK(ExtractDelimitedFields(text, first, count, delimiter) ==
               expectedFields(text, first, count, delimiter));
    return 0;
}
