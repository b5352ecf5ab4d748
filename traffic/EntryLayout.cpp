#include "traffic/EntryLayout.h"

namespace EntryLayout {

QByteArray prefix(QByteArrayView start, QByteArrayView peer)
{
    QByteArray text;
    text.reserve(start.size() + peer.size() + PrefixEnd.size());
    return text.append(start).append(peer).append(PrefixEnd);
}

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
