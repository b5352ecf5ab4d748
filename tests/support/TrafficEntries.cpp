#include "support/TrafficEntries.h"

#include "traffic/EntryLayout.h"
#include "traffic/HexWriter.h"

#include <cstring>

namespace {

char* put(char* out, QByteArrayView text)
{
    if (text.isEmpty()) return out; // an empty view may have no data at all
    std::memcpy(out, text.data(), size_t(text.size()));
    return out + text.size();
}

// Both lines of an entry start with the same prefix; each is sized exactly
// and written once, with no intermediate hex or string copies, so that the
// benchmark's "format" row measures formatting and not copying.
QByteArray hexLine(const QByteArray& prefix, const QByteArray& data, QByteArrayView lineEnd)
{
    const qsizetype size =
        prefix.size() + HexWriter::hexTextSize(data.constData(), data.size()) + lineEnd.size();
    QByteArray line(size, Qt::Uninitialized);
    char* out = put(line.data(), prefix);
    out = HexWriter::writeHexText(data.constData(), data.size(), out);
    put(out, lineEnd);
    return line;
}

QByteArray stringLine(const QByteArray& prefix, const QByteArray& data, QByteArrayView lineEnd)
{
    QByteArray line(prefix.size() + data.size() + lineEnd.size(), Qt::Uninitialized);
    char* out = put(line.data(), prefix);
    out = HexWriter::writeShownBytes(data.constData(), data.size(), out);
    put(out, lineEnd);
    return line;
}

} // namespace

ReceiveEntries MakeReceiveEntries(const QString& address, quint16 port, const QByteArray& block)
{
    const QByteArray prefix = EntryLayout::prefix(
        EntryLayout::ReceivePrefixStart, address.toLatin1() + ':' + QByteArray::number(port));
    return ReceiveEntries{hexLine(prefix, block, "\r\n"), stringLine(prefix, block, "\r\n")};
}

SendLines MakeSendEntries(const QByteArray& destination, const QByteArray& data, bool echo)
{
    if (!echo) return SendLines{};
    const QByteArray prefix = EntryLayout::prefix(EntryLayout::SendPrefixStart, destination);
    return SendLines{stringLine(prefix, data, {}), hexLine(prefix, data, {})};
}
