// A label that never runs into its neighbour: past its maximum width it
// shows its text cut short with "…". Its text stays whole (screen readers,
// messages that quote it); the window puts the whole of it in the tip.
#pragma once

#include <QLabel>

class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Whether the text is cut short at the label's present width.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
