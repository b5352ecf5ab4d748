// Both ends of a captured entry in one address family, as a packet needs
// them: an IPv4-mapped IPv6 address is the IPv4 address it maps, a wildcard
// end (a socket bound to 0.0.0.0 or ::, as older captures hold) takes the
// other end's family, and an IPv4 end facing an IPv6 one becomes its
// IPv4-mapped IPv6 address, the form an IPv6 socket reached it in.
#pragma once

#include "capture/CaptureEntry.h"

void giveOneFamily(LinkAddress& local, LinkAddress& remote);
