// The two socket settings Qt has no knob for, applied to the descriptor.
#pragma once

#include <QtGlobal>

// Linger on with a time-out of 0: closing the socket resets the link and
// drops whatever the system has not sent yet.
void setLingerZero(qintptr descriptor);

// Ends the sending direction (a FIN) and leaves the receiving one open.
void shutdownSending(qintptr descriptor);
