// The log panes' font and what the view needs to know of it: the cell every
// byte takes, where text sits in a row, and whether runs of ASCII can be
// drawn in one call and still land on their cells.
#pragma once

#include "panes/PaneGeometry.h"
#include "traffic/TextEncoding.h"

#include <QFont>
#include <QStaticText>
#include <array>
#include <memory>

// "Courier New", 12 pixels, or the system's fixed font where it is missing.
// Chosen once per process.
const QFont& paneFont();

struct CellMetrics
{
    CellSize size;
    int baseline = 10;
    QFont runFont;          // the font spaced so ASCII runs land on the cells
    bool asciiRuns = false; // whether such runs may be drawn in one call
    // Every other cell's character laid out once in the font: a pane of
    // binary traffic draws thousands of them a frame. Placed textTop above
    // the baseline. Control bytes are drawn as pictures (ControlPictures).
    std::shared_ptr<const std::array<QStaticText, 256>> cellTexts;
    std::shared_ptr<const std::array<QStaticText, 256>> latin1Texts; // the same in Latin-1
    qreal textTop = 0;
};

// Measured once per font: measuring shapes a line of text, and the panes of
// a window share one font.
CellMetrics cellMetricsFor(const QFont& font);
