// What a TWSocketClient holds, shared with the server that accepts it.
#pragma once

#include "net/EventShield.h"
#include "net/TcpLink.h"
#include "net/WSocketServer.h"

#include <functional>

struct TWSocketClient::Private
{
    explicit Private(TWSocketClient* q);
    void reportGone();

    // A handler that throws on any event of the client closes it.
    EventShield shield;
    TcpLink link;
    bool goneReported = false;
    // Set by the server: queues the client-disconnect event.
    std::function<void()> onGone;
};
