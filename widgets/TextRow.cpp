/*
 * Widens the font's ascent and descent to the furthest ink of the Windows-1251 characters, then
 * rounds to whole pixels.
 */
#include "widgets/TextRow.h"

#include "traffic/Cp1251.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

TextRow textRowFor(const QFont& font, int minimumHeight)
{
    const QFontMetricsF metrics(font);
    qreal above = metrics.ascent();
    qreal below = metrics.descent();
    // Every byte but the control bytes, as the panes and the send box show it.
    for (int byte = 0x20; byte < 0x100; ++byte) {
        if (byte == 0x7F) continue;
        const QChar shown = Cp1251::toUnicode(static_cast<unsigned char>(byte));
        const QRectF ink = metrics.boundingRect(shown);
        if (ink.isEmpty()) continue;
        above = std::max(above, -ink.top());
        below = std::max(below, ink.bottom());
    }
    // An excess of up to 0.01 adds no pixel: 12.005 gives 12, 12.3 gives 13.
    const int ascent = int(std::ceil(above - 0.01));
    const int descent = int(std::ceil(below - 0.01));
    TextRow row;
    row.height = std::max(minimumHeight, ascent + descent);
    // Half the spare height goes above: height 20, ascent 12, descent 3 give 14.
    row.baseline = (row.height - ascent - descent) / 2 + ascent;
    return row;
}
