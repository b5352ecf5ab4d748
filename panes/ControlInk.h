// The colours of the control pictures: a hue per group of control bytes,
// made dark or light enough to read on whatever is behind the cell (the
// pane's white, a held pane's silver, the selection).
#pragma once

#include <QColor>
#include <array>

enum class ControlGroup : quint8 { LineSpace, Nul, Escape, Other };
constexpr int ControlGroupCount = 4;

// CR, LF, HT, VT and FF are LineSpace; DEL goes with the others.
ControlGroup controlGroup(unsigned char byte);

// WCAG's contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// The group's hue, moved toward black or white as little as it takes to
// reach 4.5:1 on background; the better of the two ends where neither does.
QColor controlInk(ControlGroup group, const QColor& background);

// Every group's ink on one background, worked out once per paint.
std::array<QColor, ControlGroupCount> controlInks(const QColor& background);
