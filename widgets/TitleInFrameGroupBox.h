// A group box drawn as the window's fixed design expects: the title sits in
// the top frame line, which runs through the title's middle, so controls
// placed just below the title (the send group's check boxes at y 12) are
// not crossed by the frame, whatever the style's own group box looks like.
#pragma once

#include <QGroupBox>

class TitleInFrameGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    TitleInFrameGroupBox(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
