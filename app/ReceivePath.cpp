#include "ReceivePath.h"

#include "HoldAndFollow.h"
#include "TrafficEntries.h"

void LogReceivedBlock(const PanePair& panes, const QString& address, quint16 port,
                      const QByteArray& block)
{
    const ReceiveEntries entries = MakeReceiveEntries(address, port, block);
    DeliverEntry(panes.hex, panes.hexHold, entries.hex);
    DeliverEntry(panes.string, panes.stringHold, entries.string);
}
