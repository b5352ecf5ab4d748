// Traffic entries for any block, address, port and send data: byte-exact
// formats, the string and hex entries always span the same lines, and the
// hex entry's lines give back the prefix's length (first line) or none.
#include "FuzzInput.h"
#include "tests/support/TrafficEntries.h"
#include "traffic/EntryLayout.h"
#include "traffic/HexText.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray shownAsString(QByteArray data)
{
    return data.replace('\0', '\1');
}

// Any peer or destination text, "->" included, as long as it keeps the
// prefix on one line.
void checkPrefixReadBack(const QByteArray& prefix, const QByteArray& hexEntry)
{
    if (prefix.contains("\r\n")) return;
    qsizetype start = 0;
    for (int line = 0; start <= hexEntry.size(); ++line) {
        qsizetype end = hexEntry.indexOf("\r\n", start);
        if (end < 0) end = hexEntry.size();
        const QByteArrayView text = QByteArrayView(hexEntry).sliced(start, end - start);
        FUZZ_CHECK(EntryLayout::prefixLength(text) == (line == 0 ? prefix.size() : 0));
        start = end + 2;
    }
}

void checkReceive(const QByteArray& address, quint16 port, const QByteArray& block)
{
    const ReceiveEntries entries = MakeReceiveEntries(QString::fromLatin1(address), port, block);
    const QByteArray prefix = "recv from " + address + ':' + QByteArray::number(port) + "-> ";
    FUZZ_CHECK(entries.hex == prefix + BytesToHexText(block) + "\r\n");
    FUZZ_CHECK(entries.string == prefix + shownAsString(block) + "\r\n");
    // The locate commands rely on line k of one pane describing line k of the other.
    FUZZ_CHECK(entries.hex.count("\r\n") == entries.string.count("\r\n"));
    checkPrefixReadBack(prefix, entries.hex);
}

void checkSend(const QByteArray& destination, const QByteArray& data, bool echo)
{
    const SendLines lines = MakeSendEntries(destination, data, echo);
    if (!echo) {
        FUZZ_CHECK(lines.string.isEmpty() && lines.hex.isEmpty());
        return;
    }
    const QByteArray prefix = "send to " + destination + "-> ";
    FUZZ_CHECK(lines.string == prefix + shownAsString(data));
    FUZZ_CHECK(lines.hex == prefix + BytesToHexText(data));
    checkPrefixReadBack(prefix, lines.hex);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool echo = in.number<uint8_t>() & 1;
    const auto port = in.number<quint16>();
    const QByteArray address = in.bytes();
    const QByteArray payload = in.rest();
    checkReceive(address, port, payload);
    checkSend(address, payload, echo);
    return 0;
}
