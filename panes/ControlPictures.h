// The picture a pane draws in the cell of a control byte: its ASCII name in
// letters of a 3x5 pixel font, so that it fills the cell and reads at 12 px
// where the font's control pictures are a pale sliver. A two-letter name
// stands in one row of letters twice as tall, a three-letter one in two
// rows. Each picture is drawn once per byte, cell size, pixel ratio and
// colour into a tile; painting only copies tiles.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

// The tile for a control byte (see isControlByte), cell sized in device
// independent pixels; transparent but for the letters.
QPixmap controlPicture(unsigned char byte, QSize cell, qreal pixelRatio, const QColor& ink);
