#include "widgets/TitleInFrameGroupBox.h"

#include <QStylePainter>
#include <qdrawutil.h>

namespace {

constexpr int TitleIndent = 6;
constexpr int TitlePadding = 2;

} // namespace

TitleInFrameGroupBox::TitleInFrameGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{}

void TitleInFrameGroupBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QRect label(TitleIndent, 0, metrics.horizontalAdvance(title()) + 2 * TitlePadding,
                      metrics.height());

    // An etched line, as the platform the design comes from draws it: a
    // style's own group frame keeps its own distance from the title.
    painter.save();
    painter.setClipRegion(QRegion(rect()).subtracted(label));
    qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true);
    painter.restore();
    painter.drawItemText(label, Qt::AlignCenter, palette(), isEnabled(), title(),
                         QPalette::WindowText);
}
