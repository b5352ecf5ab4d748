// The largest payload one UDP datagram carries over IPv4, checked before a
// send so that an oversized one fails whole instead of being cut or split.
#pragma once

#include <QtGlobal>

// 65,535 less the IPv4 header (20 bytes) and the UDP header (8 bytes).
inline constexpr int MaxDatagramSize = 65507;

// Throws SocketError 10040 ("Message too long") in function SendTo when a
// payload of size bytes does not fit in one datagram.
void checkDatagramSize(qsizetype size);
