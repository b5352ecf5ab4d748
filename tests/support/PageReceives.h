// A received block as the tests and the benchmark hand it to a page: from
// address (as Qt prints it) and port, logged once; the capture gets it too,
// with the peer as its only known end.
#pragma once

#include "app/TrafficPage.h"
#include "net/Endpoint.h"

#include <QHostAddress>

inline void logReceived(TrafficPage& page, const QString& address, quint16 port,
                        const QByteArray& block)
{
    LinkEnds ends;
    ends.peerAddress = QHostAddress(address);
    ends.peerPort = port;
    ends.localOpened = false;
    page.logReceived(peerNameOf(address, port, 0), ends, block);
}
