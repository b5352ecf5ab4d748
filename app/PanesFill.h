// "Panes fill the window": a view choice of the whole window. On, the panes
// and the send boxes take the window's width (the send groups keep to the
// right edge); off, every width stays as designed. Kept beside the settings.
#pragma once

#include <functional>

class FormSettings;
class QAction;
class QMenu;
class UserDialogs;

// The choice as kept; off when never made.
bool panesFillWindow(FormSettings& settings);
// The checkable entry at the end of menu. Choosing it keeps the choice at
// once and calls arrange to lay the window out by it.
QAction* addPanesFillChoice(QMenu* menu, FormSettings& settings, UserDialogs& dialogs,
                            std::function<void()> arrange);
