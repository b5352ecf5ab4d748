#include "panes/EventMarks.h"

#include <QPainter>
#include <algorithm>

// Kin share a hue (a link coming up greens, going away warms to red), and
// each reads at 3:1 on the gutter's pale yellow.
QColor eventMarkColor(LinkEventKind kind)
{
    // By code, from 1.
    static const QRgb colors[] = {
        0x2E7D32, // connected
        0x616161, // closed by you
        0xC25E00, // closed by the peer
        0xC62828, // reset
        0xAD1457, // failed
        0x1565C0, // listening
        0x5C4DB1, // stopped listening
        0x00894F, // client joined
        0x9E6A00, // client left
        0x00798B, // TLS handshake done
        0x6D4C41, // capture paused
        0x455A64, // capture resumed
        0x558B2F, // connecting
        0x0277BD, // TLS handshake started
        0x8D6E63, // given up
        0x7B1FA2, // asked to trust: a question, not a failure
        0x33691E, // trusted once
        0x1B5E20, // trusted always
        0x827717, // end of stream sent: a half-close, olive beside the closes' warm hues
        0x4527A0, // reply: the rule that answered
    };
    static_assert(std::size(colors) == LinkEventKindCount);
    return isLinkEventKind(quint8(kind)) ? QColor(colors[quint8(kind) - 1]) : QColor(Qt::black);
}

void drawEventMark(QPainter& painter, const QRect& cell, LinkEventKind latest)
{
    const int size = std::max(4, std::min(cell.width(), cell.height()) - 4);
    QRect dot(0, 0, size, size);
    dot.moveCenter(cell.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(eventMarkColor(latest));
    painter.drawEllipse(dot);
    painter.restore();
}
