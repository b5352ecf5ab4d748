#include "TrafficEntries.h"

#include "HexWriter.h"

#include <cstring>

namespace {

char* put(char* out, const QByteArray& text)
{
    std::memcpy(out, text.constData(), size_t(text.size()));
    return out + text.size();
}

char* put(char* out, const char* text)
{
    const size_t size = std::strlen(text);
    std::memcpy(out, text, size);
    return out + size;
}

// Both lines of an entry start with the same prefix; each is sized exactly
// and written once, with no intermediate hex or string copies.
QByteArray hexLine(const QByteArray& prefix, const QByteArray& data, const char* lineEnd)
{
    const qsizetype size = prefix.size() + HexWriter::hexTextSize(data.constData(), data.size()) +
                           qsizetype(std::strlen(lineEnd));
    QByteArray line(size, Qt::Uninitialized);
    char* out = put(line.data(), prefix);
    out = HexWriter::writeHexText(data.constData(), data.size(), out);
    put(out, lineEnd);
    return line;
}

QByteArray stringLine(const QByteArray& prefix, const QByteArray& data, const char* lineEnd)
{
    const qsizetype size = prefix.size() + data.size() + qsizetype(std::strlen(lineEnd));
    QByteArray line(size, Qt::Uninitialized);
    char* out = put(line.data(), prefix);
    out = HexWriter::writeShownBytes(data.constData(), data.size(), out);
    put(out, lineEnd);
    return line;
}

} // namespace

ReceiveEntries MakeReceiveEntries(const QString& address, quint16 port, const QByteArray& block)
{
    using namespace EntryLayout;
    QByteArray prefix;
    prefix.reserve(ReceivePrefixStart.size() + address.size() + 1 + 5 + PrefixEnd.size());
    prefix.append(ReceivePrefixStart).append(address.toLatin1()).append(':');
    prefix.append(QByteArray::number(port)).append(PrefixEnd);
    return ReceiveEntries{hexLine(prefix, block, "\r\n"), stringLine(prefix, block, "\r\n")};
}

SendLines MakeSendEntries(const QByteArray& destination, const QByteArray& data, bool echo)
{
    if (!echo) return SendLines{};
    using namespace EntryLayout;
    QByteArray prefix;
    prefix.append(SendPrefixStart).append(destination).append(PrefixEnd);
    return SendLines{stringLine(prefix, data, ""), hexLine(prefix, data, "")};
}

namespace EntryLayout {

qsizetype prefixLength(QByteArrayView hexLine)
{
    if (!hexLine.startsWith(ReceivePrefixStart) && !hexLine.startsWith(SendPrefixStart)) return 0;
    // The last "-> " ends the prefix: what follows it is items only.
    const qsizetype arrow = hexLine.lastIndexOf(PrefixEnd);
    if (arrow < 0) return 0;
    const qsizetype length = arrow + PrefixEnd.size();
    for (const char c : hexLine.sliced(length))
        if (!(c == ' ' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    return length;
}

qint64 hexColumn(qint64 stringColumn, qint64 prefixLength)
{
    return prefixLength + HexItemWidth * (stringColumn - prefixLength);
}

qint64 stringColumn(qint64 hexColumn, qint64 prefixLength)
{
    // Division truncates toward zero, before the prefix's end too.
    return prefixLength + (hexColumn - prefixLength) / HexItemWidth;
}

qint64 hexLength(qint64 byteCount)
{
    return byteCount > 0 ? HexItemWidth * byteCount - 1 : 0;
}

qint64 byteCount(qint64 hexLength)
{
    return (hexLength + 1) / HexItemWidth;
}

} // namespace EntryLayout
