// The character a log pane shows for one byte: every byte takes exactly one
// cell, so control bytes become their visible pictures instead of acting.
#pragma once

#include "traffic/TextEncoding.h"

#include <QChar>

// Printable ASCII as itself, 0x80-0xFF as Windows-1251, 0x00-0x1F as
// U+2400 + byte (a lone CR, LF or TAB included) and 0x7F as U+2421. The
// painter draws the control bytes as pictures of their names instead
// (ControlPictures), since these characters are too small to read.
QChar cellChar(unsigned char byte);
// The same in an encoding for a byte shown by itself (byteChar): Latin-1
// differs from Windows-1251 in 0xA0-0xFF only.
QChar cellChar(unsigned char byte, TextEncoding encoding);
