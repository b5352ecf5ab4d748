// The commands of the panes' pop-up menus and keys on one pair of panes:
// find through the find dialog, locate in the other pane, save. PaneMenuSet
// runs them on the pair its window shows.
#pragma once

#include <QString>
#include <functional>

class LogPanes;
class TBPMemo;
class TFindDialog;
class UserDialogs;
class QAction;
class QMenu;

namespace PaneCommands {

// Opens the find dialog for the string pane (hex false) or the hex pane;
// the walk starts over.
void openFind(LogPanes& panes, TFindDialog& dialog, bool hex);
// The find dialog's Find Next: the next match in the pane it was opened
// for, or the not-found box.
void find(LogPanes& panes, TFindDialog& dialog, UserDialogs& dialogs);
// F3: the next match, or the dialog when nothing was looked for yet.
// `hexFocused` says which pane the dialog opens for then.
void findNext(LogPanes& panes, TFindDialog& dialog, bool hexFocused);
// The selection of one pane selected in the other.
void locateInHex(const LogPanes& panes);
void locateInString(const LogPanes& panes);
// The save dialog, starting with lastName (then the name chosen); an empty
// answer is a cancel.
void saveWhole(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane);
void saveSelected(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane);
// The selected entries' bytes as they came, nothing added.
void saveSelectedBytes(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane);
// The pane's text with each entry's time before its first line.
void saveWithTimes(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane);
// A "Show Times" check in the menu for the pane that pane() gives when the
// menu opens and when the check is clicked (a menu may serve several panes).
QAction* addShowTimes(QMenu* menu, const QString& name, std::function<TBPMemo*()> pane);
// An "Encoding" submenu, named name, of one check for each encoding the
// pair that panes() gives may read its bytes in; the entries are named
// name + the encoding's name without its "-" ("EncodingStrUTF8").
QMenu* addEncodingChoice(QMenu* menu, const QString& name, std::function<LogPanes&()> panes);

} // namespace PaneCommands
