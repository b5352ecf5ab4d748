// A row of text tall enough for every character the panes and the send box
// show: accented capitals (Ё, Ў, Ќ) reach above the font's ascent, and a
// row sized to the ascent alone has them paint into the row above.
#pragma once

#include <QFont>

struct TextRow
{
    int height = 0;   // pixels, the whole row
    int baseline = 0; // pixels from the row's top
};

// The font's ascent and descent, or more where a Windows-1251 character's
// glyph reaches further; at least minimumHeight tall, the text in the middle.
TextRow textRowFor(const QFont& font, int minimumHeight = 0);
