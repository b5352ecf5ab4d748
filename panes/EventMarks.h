// The marks of a link's events in a log pane's gutter: a dot in a colour
// per kind of event, one per line however many events it has.
#pragma once

#include "log/LinkEvents.h"

#include <QColor>
#include <QRect>

class QPainter;

QColor eventMarkColor(LinkEventKind kind);
// Draws the mark for the latest of a line's events in the cell.
void drawEventMark(QPainter& painter, const QRect& cell, LinkEventKind latest);
