// What the window shows of its captures.
#pragma once

#include <QString>

// "312 datagrams not captured" (one: "1 datagram not captured"); empty for none.
QString NotCapturedText(qint64 datagrams);

// "40 datagrams dropped by the system" (one: "1 datagram dropped by the
// system"): those the system dropped before the page could read them.
// Empty for none.
QString DroppedText(qint64 datagrams);

// A page's tab: its name, and after it in brackets what it lost, if anything
// ("Server (40 datagrams dropped by the system, 3 datagrams not captured)").
QString PageTabText(const QString& name, qint64 dropped, qint64 notCaptured);
