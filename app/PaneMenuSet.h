// PaneMenuSet: the panes' pop-up menus and the desktop keys for their
// commands, built once from the pane commands (PaneCommands) for a window
// that shows pairs of log panes: find through the find dialog, locate in
// the other pane, save, copy, select all, the times and the encoding.
// The commands act on the pair shown() gives when they run, so one pair of
// menus serves both pages of the main window; a capture window's act on
// its own panes. What only one kind of window offers (clearing a live
// page, its capture's settings, a capture's stream view) its owner adds.
// Each command runs guarded: an exception ends it and shows the error box.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class LogPanes;
class QAction;
class QKeyEvent;
class QMenu;
class QWidget;
class TBPMemo;
class TFindDialog;
class UserDialogs;

class PaneMenuSet : public QObject
{
public:
    struct Options
    {
        // Put before each entry's name ("Cap": "CapCopyStr"); the menus are
        // named menuName + "Str" and + "Hex".
        QString itemPrefix;
        QString menuName;
        QString findDialogName;
        // The pair the commands act on.
        std::function<LogPanes&()> shown;
        // When given: "Clear" after "Select All", doing this.
        std::function<void()> clear;
        // When given: run after the user chose times or an encoding.
        std::function<void()> choiceMade;
    };
    // The menus, the find dialog and the keys (Ctrl+F, F3, Ctrl+S) of window.
    PaneMenuSet(QWidget* window, UserDialogs& dialogs, Options options);

    QMenu* menu(bool hex) const { return hex ? hexMenu : stringMenu; }
    TFindDialog* findDialog() const { return dialog; }
    // A right click on either of these panes pops up its menu.
    void attach(const LogPanes& panes);
    // An entry at the end of both menus, named name + "Str" and + "Hex".
    void addItem(const QString& name, const QString& caption, std::function<void()> handler);
    // The one action at the end of both menus.
    void addAction(QAction* action);
    void addSeparator();
    QAction* findInThisItem(bool hex) const { return hex ? findInThisHex : findInThisStr; }

    // The commands, on the shown pair's string pane (hex false) or hex pane.
    void findInThis(bool hex);
    void find();
    void locateInOther(bool fromHex);
    void saveWhole(bool hex);
    void saveSelected(bool hex);
    void copy(bool hex);
    void selectAll(bool hex);
    // The keys' commands, for the pane with the focus.
    void findKey();
    void findNextKey();
    void saveKey();
    // Escape closes the find dialog while a pane holds its match; true when
    // the key was used. Keys a control uses never get to the window.
    bool closeFindOnEscape(const QKeyEvent* event);
    // The pane the keys act on: the shown hex pane when it has the focus,
    // else the shown string pane.
    TBPMemo* keyPane() const;
    // The save dialog starts with the name chosen last.
    const QString& lastSaveName() const { return saveName; }

private:
    QAction* item(QMenu* menu, const QString& name, const QString& caption,
                  std::function<void()> handler);
    QMenu* buildMenu(bool hex);
    void buildKeys();

    QWidget* window;
    UserDialogs& dialogs;
    Options options;
    TFindDialog* dialog;
    QMenu* stringMenu;
    QMenu* hexMenu;
    QAction* findInThisStr = nullptr;
    QAction* findInThisHex = nullptr;
    QString saveName;
};
