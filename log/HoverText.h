// The tip a log pane shows for the character under the mouse: what the
// byte is and which entry it belongs to (direction, peer, length, time),
// worked out from the log when asked, with no widget in it.
#pragma once

#include "log/LogView.h"

#include <QString>

class TrafficLog;

// The byte's value and its place in its entry, then the entry; over a
// prefix the entry alone; nothing over a line end or an unechoed send.
QString hoverText(const TrafficLog& log, const LogPlace& place);
