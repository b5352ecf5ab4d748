// The pane menus' time entries: how both panes of a page or capture window
// show their times, and "Go to Time...", which reads a time in that form.
#pragma once

#include "log/TimeStyle.h"

#include <QString>
#include <functional>

class LogPanes;
class QAction;
class QMenu;
class TBPMemo;
class UserDialogs;

namespace TimeCommands {

// Both panes show their times in style.
void setStyle(const LogPanes& panes, TimeStyle style);

// A "Time Format" submenu named name, its checks for the panes panes()
// gives when the menu opens: "Absolute", "Relative to First Entry", "Since
// Previous Entry", then "Milliseconds", "Microseconds"; named name +
// "Absolute", "Relative", "Delta", "Ms", "Us". Returns the checks.
QList<QAction*> addStyleChoice(QMenu* menu, const QString& name, std::function<LogPanes*()> panes);

// Asks for a time in the form pane shows its times and puts the caret on
// the first line of the first entry shown at or after it, scrolled into
// view; a text that is no time, or no entry that late, is told.
void goToTime(UserDialogs& dialogs, TBPMemo& pane);
// A "Go to Time..." entry named name for the pane pane() gives.
QAction* addGoToTime(QMenu* menu, const QString& name, UserDialogs& dialogs,
                     std::function<TBPMemo*()> pane);

// Both entries above into menu, named prefix + "TimeFormat" + side and
// prefix + "GoToTime" + side (side "Str" or "Hex"; prefix "" on a live
// page, "Cap" in a capture window). Returns the format's checks.
QList<QAction*> addEntries(QMenu* menu, const QString& prefix, const QString& side,
                           UserDialogs& dialogs, std::function<LogPanes*()> panes,
                           std::function<TBPMemo*()> pane);

} // namespace TimeCommands
