// The two child widgets a log pane is built from: scroll bars that tell the
// pane when the user's hand goes on and comes off them, and the gutter box
// the pane paints its line numbers into.
#pragma once

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>
#include <utility>

// QScrollBar's signals do not say when the mouse comes up, and the end of a
// scroll is the release.
class PaneScrollBar : public QScrollBar
{
public:
    PaneScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

    std::function<void()> beforeUse;
    std::function<void()> afterRelease;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        beforeUse();
        QScrollBar::mousePressEvent(event);
        if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
            pressed = true;
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QScrollBar::mouseReleaseEvent(event);
        if (pressed && !(event->buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
            pressed = false;
            afterRelease();
        }
    }
    void wheelEvent(QWheelEvent* event) override
    {
        beforeUse();
        QScrollBar::wheelEvent(event);
    }

private:
    bool pressed = false;
};

class GutterBox : public QWidget
{
public:
    GutterBox(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), paint(std::move(paint))
    {
        setObjectName(QStringLiteral("GutterBox"));
        setAccessibleName(QStringLiteral("Line numbers and link events"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Shows the tip for a point of the gutter, or hides it: true when it showed one.
    std::function<bool(const QHelpEvent&)> tip;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint(painter);
    }
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !tip) return QWidget::event(event);
        if (!tip(*static_cast<QHelpEvent*>(event))) event->ignore();
        return true;
    }

private:
    std::function<void(QPainter&)> paint;
};
