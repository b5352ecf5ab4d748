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
    QByteArray prefix;
    prefix.reserve(10 + address.size() + 1 + 5 + 3);
    prefix.append("recv from ").append(address.toLatin1()).append(':');
    prefix.append(QByteArray::number(port)).append("-> ");
    return ReceiveEntries{hexLine(prefix, block, "\r\n"), stringLine(prefix, block, "\r\n")};
}

SendLines MakeSendEntries(const QByteArray& destination, const QByteArray& data, bool echo)
{
    if (!echo) return SendLines{};
    const QByteArray prefix = "send to " + destination + "-> ";
    return SendLines{stringLine(prefix, data, ""), hexLine(prefix, data, "")};
}
