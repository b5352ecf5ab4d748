// Where the window's controls sit as designed (client area 688 x 489), in one
// table: each control's rectangle on its page (or in its send group), and for
// the rows that follow the bottom edge, how far they stay from the bottom of
// the page control when the window is resized.
#pragma once

#include <QRect>
#include <QString>

class QWidget;

struct DesignPlace
{
    QRect rect;           // an empty size: the control sizes itself (labels)
    int fromBottom = 0;   // 0: the control stays where it was placed
    bool stretch = false; // the bottom edge follows instead of the top (the pane panel)
    // With the panes filling the window: the width follows the window's
    // (the panels, the send boxes), or the left edge does (the send groups).
    enum class Across { Stays, Widens, FollowsRight } across = Across::Stays;
};

// The design place of the control with this objectName; a name missing from
// the table is a fault in the window's build.
const DesignPlace& designPlaceOf(const QString& name);
// Names the widget and puts it at its design place.
void placeAsDesigned(QWidget* widget, const QString& name);
// Every control of the window that follows the bottom edge, moved (or
// stretched) for a page control h pixels high.
void arrangeFromBottom(QWidget& window, int h);
// The controls that follow the window's width, for a page control
// extraWidth pixels wider than designed; 0 puts them back as designed.
void arrangeAcross(QWidget& window, int extraWidth);
