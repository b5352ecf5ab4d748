// The panel that holds a page's two panes one above the other, with a
// splitter between them. The splitter moves the boundary when the mouse
// button is released; Esc cancels a drag.
#pragma once

#include <QFrame>
#include <functional>

class QRubberBand;

class PaneSplitter : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Thickness = 4;
    static constexpr int MinSize = 30;

    explicit PaneSplitter(QWidget* parent);
    // Asked before a drag is applied, with the new height of the upper pane.
    std::function<bool(int newTopHeight)> CanResize;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int proposedTop(int globalY) const;
    void endDrag();

    QRubberBand* band = nullptr;
    int pressOffset = 0;
    int proposed = -1;
};

class PanePanel : public QFrame
{
    Q_OBJECT
public:
    PanePanel(QWidget* top, QWidget* bottom, PaneSplitter* splitter, QWidget* parent = nullptr);

    void SetTopHeight(int height);
    int InnerHeight() const { return contentsRect().height(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QWidget* top;
    QWidget* bottom;
    PaneSplitter* splitter;
    int topHeight = 0;
};
