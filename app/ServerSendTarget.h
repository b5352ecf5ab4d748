// Where the server page's sends to one destination go (ServerSide.cpp).
#pragma once

#include "ConnectionList.h"
#include "SendTarget.h"

class TWSocketServer;

SendTarget sendTargetOf(TWSocketServer* server, const ConnectionList::Entry& entry);
