// The two renderings of a page's traffic: as characters in the string pane,
// as hex items in the hex pane.
#pragma once

#include <QtGlobal>

enum class LogRendering : quint8 { String, Hex };
