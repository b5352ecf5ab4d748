// The usual ASCII names of the control bytes (NUL ... US, DEL): what a pane
// draws in their cells and what its hover tip calls them.
#pragma once

#include <QLatin1StringView>

bool isControlByte(unsigned char byte); // 0x00-0x1F and 0x7F

// "NUL", "CR", "ESC", "DEL", ...; empty for any other byte.
QLatin1StringView controlName(unsigned char byte);
