// Where a page's send goes. Both pages send by one rule (TrafficPage::send):
// the target is asked first whether it can take the data and refuses by
// throwing the SocketError its send would, so a send that cannot go is
// never logged; only then is the send logged and handed over.
#pragma once

#include "net/Endpoint.h"

#include <QByteArray>
#include <functional>

struct SendTarget
{
    QByteArray label;                                  // how the echo line names it
    std::function<void(const QByteArray& data)> check; // throws when the data cannot go
    std::function<void(const QByteArray& data)> send;
    bool emptyGoes = false; // empty data goes too, as an empty datagram
    LinkEnds ends;          // both ends, as the capture keeps them
};
