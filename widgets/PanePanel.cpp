#include "widgets/PanePanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>

PaneSplitter::PaneSplitter(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SplitVCursor);
    setFocusPolicy(Qt::NoFocus);
}

int PaneSplitter::proposedTop(int globalY) const
{
    auto* panel = static_cast<PanePanel*>(parentWidget());
    const int inner = panel->InnerHeight();
    const int y =
        panel->mapFromGlobal(QPoint(0, globalY)).y() - pressOffset - panel->contentsRect().top();
    // Both panes keep at least MinSize pixels.
    return qBound(MinSize, y, qMax(MinSize, inner - MinSize - Thickness));
}

void PaneSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    pressOffset = event->position().toPoint().y();
    proposed = proposedTop(event->globalPosition().toPoint().y());
    if (!band) band = new QRubberBand(QRubberBand::Line, parentWidget());
    band->setGeometry(x(), y(), width(), Thickness);
    band->show();
    grabKeyboard();
}

void PaneSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (proposed < 0) return;
    proposed = proposedTop(event->globalPosition().toPoint().y());
    auto* panel = static_cast<PanePanel*>(parentWidget());
    band->setGeometry(x(), panel->contentsRect().top() + proposed, width(), Thickness);
}

void PaneSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || proposed < 0) return;
    const int height = proposedTop(event->globalPosition().toPoint().y());
    endDrag();
    if (!CanResize || CanResize(height))
        static_cast<PanePanel*>(parentWidget())->SetTopHeight(height);
}

void PaneSplitter::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && proposed >= 0) {
        endDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaneSplitter::endDrag()
{
    proposed = -1;
    if (band) band->hide();
    releaseKeyboard();
}

PanePanel::PanePanel(QWidget* top, QWidget* bottom, PaneSplitter* splitter, QWidget* parent)
    : QFrame(parent), top(top), bottom(bottom), splitter(splitter)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    top->setParent(this);
    bottom->setParent(this);
    splitter->setParent(this);
}

void PanePanel::SetTopHeight(int height)
{
    topHeight = qMax(0, height);
    arrange();
}

void PanePanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    arrange();
}

void PanePanel::arrange()
{
    // Top aligned pane, the splitter under it, the other pane fills the rest.
    const QRect area = contentsRect();
    top->setGeometry(area.left(), area.top(), area.width(), topHeight);
    splitter->setGeometry(area.left(), area.top() + topHeight, area.width(),
                          PaneSplitter::Thickness);
    const int rest = area.height() - topHeight - PaneSplitter::Thickness;
    bottom->setGeometry(area.left(), area.top() + topHeight + PaneSplitter::Thickness, area.width(),
                        qMax(0, rest));
}
