// What a TWSocketClient holds, shared with the server that accepts it.
#pragma once

#include "TcpLink.h"
#include "WSocketServer.h"

#include <functional>

struct TWSocketClient::Private
{
    explicit Private(TWSocketClient* q);
    void reportGone();

    TcpLink link;
    bool goneReported = false;
    // Set by the server: queues the client-disconnect event.
    std::function<void()> onGone;
};
