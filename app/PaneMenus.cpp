#include "PaneMenus.h"

#include "BPMemo.h"
#include "CaptureControl.h"
#include "FindDialog.h"
#include "FormSettings.h"
#include "PaneCommands.h"
#include "TrafficPage.h"
#include "UserDialogs.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

PaneMenus::PaneMenus(QWidget& window, UserDialogs& dialogs, FormSettings& settings,
                     CaptureControl& captures, TrafficPage& clientPage, TrafficPage& serverPage,
                     std::function<TrafficPage&()> shownPage)
    : window(window), dialogs(dialogs), settings(settings), captures(captures),
      shownPage(std::move(shownPage))
{
    buildMenus(clientPage, serverPage);
    buildKeys();
}

void PaneMenus::buildMenus(TrafficPage& clientPage, TrafficPage& serverPage)
{
    const auto item = [this](QMenu* menu, const char* name, const QString& caption,
                             std::function<void()> handler) {
        auto* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        QObject::connect(action, &QAction::triggered, &window,
                         [this, handler] { RunGuarded(dialogs, handler); });
        return action;
    };

    PMMemoStr = new QMenu(&window);
    PMMemoStr->setObjectName(QStringLiteral("PMMemoStr"));
    FindinHexMemo = item(PMMemoStr, "FindinHexMemo", QStringLiteral("Find in Hex Memo"),
                         [this] { findInHex(); });
    FindinthisMemoStr = item(PMMemoStr, "FindinthisMemoStr", QStringLiteral("Find in this Memo"),
                             [this] { findInThis(FindinthisMemoStr); });
    PMMemoStr->addSeparator();
    SavetoFileStr = item(PMMemoStr, "SavetoFileStr", QStringLiteral("Save to File"),
                         [this] { save(Pane::String); });
    SaveSelectedtoFileStr =
        item(PMMemoStr, "SaveSelectedtoFileStr", QStringLiteral("Save Selected to File"),
             [this] { saveSelected(Pane::String); });
    item(PMMemoStr, "SaveSelectedBytesStr", QStringLiteral("Save Selected Bytes..."),
         [this] { PaneCommands::saveSelectedBytes(dialogs, SD1FileName, paneOf(Pane::String)); });
    item(PMMemoStr, "SaveWithTimesStr", QStringLiteral("Save with Times..."),
         [this] { PaneCommands::saveWithTimes(dialogs, SD1FileName, paneOf(Pane::String)); });
    PMMemoStr->addSeparator();
    CopyStr = item(PMMemoStr, "CopyStr", QStringLiteral("Copy"), [this] { copy(Pane::String); });
    SelectAllStr = item(PMMemoStr, "SelectAllStr", QStringLiteral("Select All"),
                        [this] { selectAll(Pane::String); });
    ClearStr = item(PMMemoStr, "ClearStr", QStringLiteral("Clear"), [this] { clear(); });

    PMMemoHex = new QMenu(&window);
    PMMemoHex->setObjectName(QStringLiteral("PMMemoHex"));
    FindinStringMemo = item(PMMemoHex, "FindinStringMemo", QStringLiteral("Find in String Memo"),
                            [this] { findInString(); });
    FindinthisMemoHex = item(PMMemoHex, "FindinthisMemoHex", QStringLiteral("Find in this Memo"),
                             [this] { findInThis(FindinthisMemoHex); });
    PMMemoHex->addSeparator();
    SavetoFileHex = item(PMMemoHex, "SavetoFileHex", QStringLiteral("Save to File"),
                         [this] { save(Pane::Hex); });
    SaveSelectedtoFileHex =
        item(PMMemoHex, "SaveSelectedtoFileHex", QStringLiteral("Save Selected to File"),
             [this] { saveSelected(Pane::Hex); });
    item(PMMemoHex, "SaveSelectedBytesHex", QStringLiteral("Save Selected Bytes..."),
         [this] { PaneCommands::saveSelectedBytes(dialogs, SD1FileName, paneOf(Pane::Hex)); });
    item(PMMemoHex, "SaveWithTimesHex", QStringLiteral("Save with Times..."),
         [this] { PaneCommands::saveWithTimes(dialogs, SD1FileName, paneOf(Pane::Hex)); });
    PMMemoHex->addSeparator();
    CopyHex = item(PMMemoHex, "CopyHex", QStringLiteral("Copy"), [this] { copy(Pane::Hex); });
    SelectAllHex = item(PMMemoHex, "SelectAllHex", QStringLiteral("Select All"),
                        [this] { selectAll(Pane::Hex); });
    ClearHex = item(PMMemoHex, "ClearHex", QStringLiteral("Clear"), [this] { clear(); });
    // Each page's pane keeps its own choice; the menu shows the shown page's.
    // A choice is kept with the settings once it is made.
    const auto keptOnceMade = [this](QAction* choice) {
        QObject::connect(choice, &QAction::triggered, &window,
                         [this] { RunGuarded(dialogs, [this] { settings.keepMore(); }); });
    };
    PMMemoStr->addSeparator();
    keptOnceMade(PaneCommands::addShowTimes(PMMemoStr, QStringLiteral("ShowTimesStr"),
                                            [this] { return &paneOf(Pane::String); }));
    PMMemoHex->addSeparator();
    keptOnceMade(PaneCommands::addShowTimes(PMMemoHex, QStringLiteral("ShowTimesHex"),
                                            [this] { return &paneOf(Pane::Hex); }));
    // The page's choice, kept by its string pane: the hex pane shows none.
    for (QMenu* menu : {PMMemoStr, PMMemoHex}) {
        const QMenu* encodings = PaneCommands::addEncodingChoice(
            menu, menu == PMMemoStr ? QStringLiteral("EncodingStr") : QStringLiteral("EncodingHex"),
            [this] { return &paneOf(Pane::String); });
        for (QAction* encoding : encodings->actions())
            keptOnceMade(encoding);
    }
    for (QMenu* menu : {PMMemoStr, PMMemoHex}) {
        const bool str = menu == PMMemoStr;
        menu->addSeparator();
        item(menu, str ? "OpenCaptureStr" : "OpenCaptureHex", QStringLiteral("Open Capture..."),
             [this] { captures.openClick(); });
        item(menu, str ? "ExportPcapngStr" : "ExportPcapngHex",
             QStringLiteral("Export as pcapng..."), [this] { captures.exportPcapng(shownPage()); });
        (str ? CaptureSettingsStr : CaptureSettingsHex) =
            item(menu, str ? "CaptureSettingsStr" : "CaptureSettingsHex",
                 QStringLiteral("Capture Settings..."), [this] { captures.settingsClick(); });
    }

    const auto attach = [](TBPMemo* pane, QMenu* menu) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(pane, &QWidget::customContextMenuRequested, menu,
                         [menu] { menu->popup(QCursor::pos()); });
    };
    attach(clientPage.stringPane, PMMemoStr);
    attach(serverPage.stringPane, PMMemoStr);
    attach(clientPage.hexPane, PMMemoHex);
    attach(serverPage.hexPane, PMMemoHex);

    FindDialog = new TFindDialog(&window);
    QObject::connect(FindDialog, &TFindDialog::Find, &window,
                     [this] { RunGuarded(dialogs, [this] { findDialogFind(); }); });
}

void PaneMenus::buildKeys()
{
    const auto key = [this](QKeyCombination combination, std::function<void()> handler) {
        auto* shortcut = new QShortcut(QKeySequence(combination), &window);
        QObject::connect(shortcut, &QShortcut::activated, &window,
                         [this, handler] { RunGuarded(dialogs, handler); });
    };
    key(Qt::CTRL | Qt::Key_F, [this] { findKeyPressed(); });
    key(QKeyCombination(Qt::Key_F3), [this] { findNextKeyPressed(); });
    key(Qt::CTRL | Qt::Key_S, [this] { saveKeyPressed(); });
}

TBPMemo& PaneMenus::paneOf(Pane pane)
{
    return *(pane == Pane::Hex ? shownPage().hexPane : shownPage().stringPane);
}

void PaneMenus::findInThis(QObject* sender)
{
    PaneCommands::openFind(shownPage(), *FindDialog, sender != FindinthisMemoStr);
}

void PaneMenus::findDialogFind()
{
    PaneCommands::find(shownPage(), *FindDialog, dialogs);
}

void PaneMenus::findInHex()
{
    PaneCommands::locateInHex(shownPage());
}

void PaneMenus::findInString()
{
    PaneCommands::locateInString(shownPage());
}

void PaneMenus::save(Pane pane)
{
    PaneCommands::saveWhole(dialogs, SD1FileName, paneOf(pane));
}

void PaneMenus::saveSelected(Pane pane)
{
    PaneCommands::saveSelected(dialogs, SD1FileName, paneOf(pane));
}

void PaneMenus::copy(Pane pane)
{
    paneOf(pane).CopyToClipboard();
}

void PaneMenus::selectAll(Pane pane)
{
    paneOf(pane).SelectAll();
}

// A held pane keeps its pending entries: emptied, it follows again and shows
// them.
void PaneMenus::clear()
{
    shownPage().clearPanes();
    captures.startAnew(shownPage());
}

TBPMemo* PaneMenus::activePane()
{
    return PaneCommands::keyPane(shownPage(), window.focusWidget());
}

void PaneMenus::findKeyPressed()
{
    findInThis(activePane() == shownPage().hexPane ? FindinthisMemoHex : FindinthisMemoStr);
}

// Before anything was looked for, F3 asks what to look for.
void PaneMenus::findNextKeyPressed()
{
    PaneCommands::findNext(shownPage(), *FindDialog, activePane() == shownPage().hexPane);
}

void PaneMenus::saveKeyPressed()
{
    save(activePane() == shownPage().hexPane ? Pane::Hex : Pane::String);
}

// Find gives the match's pane the focus and leaves the dialog open: Escape
// there closes it, as it would in the dialog. Keys a control uses never get here.
bool PaneMenus::escapePressed(const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Escape || event.modifiers() != Qt::NoModifier ||
        !FindDialog->isVisible())
        return false;
    FindDialog->close();
    return true;
}
