#include "TrafficEntries.h"

#include "EntryLayout.h"
#include "HexText.h"

namespace {

QByteArray shownAsString(QByteArray data)
{
    return data.replace('\0', '\x01');
}

} // namespace

ReceiveEntries MakeReceiveEntries(const QString& address, quint16 port, const QByteArray& block)
{
    const QByteArray prefix =
        EntryLayout::prefix(EntryLayout::ReceivePrefixStart, EntryLayout::peer(address, port));
    return ReceiveEntries{prefix + BytesToHexText(block) + "\r\n",
                          prefix + shownAsString(block) + "\r\n"};
}

SendLines MakeSendEntries(const QByteArray& destination, const QByteArray& data, bool echo)
{
    if (!echo) return SendLines{};
    const QByteArray prefix = EntryLayout::prefix(EntryLayout::SendPrefixStart, destination);
    return SendLines{prefix + shownAsString(data), prefix + BytesToHexText(data)};
}
