// A link's ends as the capture keeps them, converted from the socket
// addresses the sockets report.
#pragma once

#include "capture/CaptureLink.h"
#include "net/Endpoint.h"

#include <QHostAddress>

// An address and port as a capture keeps them: IPv4 for a plain or
// IPv4-mapped address, otherwise IPv6 (its scope is not kept).
LinkAddress captureAddressOf(const QHostAddress& address, quint16 port);

// The capture's fields of ends, with their serial.
CaptureLink captureLinkOf(const LinkEnds& ends);
