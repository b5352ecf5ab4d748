// Where the server page's sends to one destination go (ServerSide.cpp).
#pragma once

#include "app/ConnectionList.h"
#include "app/SendTarget.h"

class TWSocketServer;

SendTarget sendTargetOf(TWSocketServer* server, const ConnectionList::Entry& entry);
