#include "EventMarks.h"

#include <QPainter>
#include <algorithm>

// Kin share a hue (a link coming up greens, going away warms to red), and
// each reads at 3:1 on the gutter's pale yellow.
QColor eventMarkColor(LinkEventKind kind)
{
    switch (kind) {
    case LinkEventKind::Connected:
        return QColor(0x2E, 0x7D, 0x32);
    case LinkEventKind::ClientJoined:
        return QColor(0x00, 0x89, 0x4F);
    case LinkEventKind::TlsDone:
        return QColor(0x00, 0x79, 0x8B);
    case LinkEventKind::Listening:
        return QColor(0x15, 0x65, 0xC0);
    case LinkEventKind::ListenClosed:
        return QColor(0x5C, 0x4D, 0xB1);
    case LinkEventKind::ClosedByUser:
        return QColor(0x61, 0x61, 0x61);
    case LinkEventKind::ClosedByPeer:
        return QColor(0xC2, 0x5E, 0x00);
    case LinkEventKind::ClientLeft:
        return QColor(0x9E, 0x6A, 0x00);
    case LinkEventKind::Reset:
        return QColor(0xC6, 0x28, 0x28);
    case LinkEventKind::Failed:
        return QColor(0xAD, 0x14, 0x57);
    }
    return QColor(Qt::black);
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
