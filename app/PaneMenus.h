// The panes' pop-up menus and keys: find, locate, save, copy, select all,
// clear, the captures' commands. Both string panes share PMMemoStr and both
// hex panes PMMemoHex, so which pane pair a command acts on is decided by
// the page shown when it runs. The keys (Ctrl+F, F3, Ctrl+S) act on the
// pane with the focus.
#pragma once

#include <QString>
#include <functional>

class CaptureControl;
class FormSettings;
class QAction;
class QKeyEvent;
class QMenu;
class QObject;
class QWidget;
class TBPMemo;
class TFindDialog;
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
    const QString& lastSaveName() const { return SD1FileName; }

private:
    void buildMenus(TrafficPage& clientPage, TrafficPage& serverPage);
    void buildKeys();
    TBPMemo& paneOf(Pane pane);
    // The pane with the focus, else the shown page's string pane.
    TBPMemo* activePane();

    QWidget& window;
    UserDialogs& dialogs;
    FormSettings& settings;
    CaptureControl& captures;
    std::function<TrafficPage&()> shownPage;
    QString SD1FileName;
    QMenu* PMMemoStr;
    QMenu* PMMemoHex;
    QAction* FindinHexMemo;
    QAction* FindinthisMemoStr;
    QAction* SavetoFileStr;
    QAction* SaveSelectedtoFileStr;
    QAction* CopyStr;
    QAction* SelectAllStr;
    QAction* ClearStr;
    QAction* FindinStringMemo;
    QAction* FindinthisMemoHex;
    QAction* SavetoFileHex;
    QAction* SaveSelectedtoFileHex;
    QAction* CopyHex;
    QAction* SelectAllHex;
    QAction* ClearHex;
    QAction* CaptureSettingsStr;
    QAction* CaptureSettingsHex;
    TFindDialog* FindDialog;
};
