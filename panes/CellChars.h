// The character a log pane shows for one byte: every byte takes exactly one
// cell, so control bytes become their visible pictures instead of acting.
#pragma once

#include <QChar>

// Printable ASCII as itself, 0x80-0xFF as Windows-1251, 0x00-0x1F as
// U+2400 + byte (a lone CR, LF or TAB included) and 0x7F as U+2421. The
// painter draws the control bytes as pictures of their names instead
// (ControlPictures), since these characters are too small to read.
QChar cellChar(unsigned char byte);
