// The main window's pane menus and keys: the ones every window of log panes
// has (PaneMenuSet), acting on the page shown, and what only live pages
// offer: clearing, opening a capture, exporting and setting up the page's
// capture. Both string panes share PMMemoStr and both hex panes PMMemoHex.
// A choice of times or encoding is kept with the settings once it is made.
#pragma once

#include <QString>
#include <functional>

class CaptureControl;
class FormSettings;
class PaneMenuSet;
class QKeyEvent;
class QObject;
class QWidget;
class TrafficPage;
class UserDialogs;

class PaneMenus
{
public:
    enum class Pane { String, Hex };

    PaneMenus(QWidget& window, UserDialogs& dialogs, FormSettings& settings,
              CaptureControl& captures, TrafficPage& clientPage, TrafficPage& serverPage,
              std::function<TrafficPage&()> shownPage);

    // sender: the menu entry clicked ("Find in this Memo" of either menu).
    void findInThis(QObject* sender);
    void findDialogFind();
    void findInHex();
    void findInString();
    void save(Pane pane);
    void saveSelected(Pane pane);
    void copy(Pane pane);
    void selectAll(Pane pane);
    // Both panes of the shown page; its capture starts anew.
    void clear();

    void findKeyPressed();
    void findNextKeyPressed();
    void saveKeyPressed();
    // Escape closes the find dialog while a pane holds its match. True when used.
    bool escapePressed(const QKeyEvent& event);

    // The save dialog starts with the name chosen last.
    const QString& lastSaveName() const;

private:
    CaptureControl& captures;
    std::function<TrafficPage&()> shownPage;
    PaneMenuSet* menus; // the window's child
};
