#include "log/ControlNames.h"

namespace {

const char* const Names[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

} // namespace

bool isControlByte(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

QLatin1StringView controlName(unsigned char byte)
{
    if (byte < 0x20) return QLatin1StringView(Names[byte]);
    if (byte == 0x7F) return QLatin1StringView("DEL");
    return {};
}
