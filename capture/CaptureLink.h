// CaptureLink: a link as a capture keeps it, made by the page once per link
// from the ends its sockets know: the transport, both ends, for TCP whether
// this program opened the link, and a serial that tells the same link again.
#pragma once

#include "log/LinkFields.h"

#include <QtGlobal>

struct CaptureLink : LinkFields
{
    // The same number is the same link, whose fields need no second look.
    // 0: made on the spot, never taken for the link before.
    quint64 serial = 0;
};
