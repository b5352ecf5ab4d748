// Where a page's "Send File..." goes: the page's send target, as a typed
// send has it, and what the sender needs to pace itself by.
#pragma once

#include "app/SendTarget.h"

#include <QtGlobal>
#include <functional>

struct FileTarget
{
    SendTarget to;
    bool datagrams = false;         // UDP: the file goes in datagrams of a chosen size
    std::function<bool()> alive;    // false once the link has gone
    std::function<qint64()> queued; // bytes handed over and not yet taken by the system
};
