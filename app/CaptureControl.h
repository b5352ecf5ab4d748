// What the window shows of its captures.
#pragma once

#include <QString>

// "312 datagrams not captured" (one: "1 datagram not captured"); empty for none.
QString NotCapturedText(qint64 datagrams);
