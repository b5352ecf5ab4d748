#include "app/PaneMenus.h"

#include "app/CaptureControl.h"
#include "app/FormSettings.h"
#include "app/PaneMenuSet.h"
#include "app/TrafficPage.h"

#include <QAction>
#include <QKeyEvent>

PaneMenus::PaneMenus(QWidget& window, UserDialogs& dialogs, FormSettings& settings,
                     CaptureControl& captureControl, TrafficPage& clientPage,
                     TrafficPage& serverPage, std::function<TrafficPage&()> shown)
    : captures(captureControl), shownPage(std::move(shown))
{
    menus = new PaneMenuSet(&window, dialogs,
                            {QString(), QStringLiteral("PMMemo"), QStringLiteral("FindDialog"),
                             [this]() -> LogPanes& { return shownPage(); }, [this] { clear(); },
                             [&settings] { settings.keepMore(); }});
    menus->addSeparator();
    menus->addItem(QStringLiteral("OpenCapture"), QStringLiteral("Open Capture..."),
                   [this] { captures.openClick(); });
    menus->addItem(QStringLiteral("ExportPcapng"), QStringLiteral("Export as pcapng..."),
                   [this] { captures.exportPcapng(shownPage()); });
    menus->addItem(QStringLiteral("CaptureSettings"), QStringLiteral("Capture Settings..."),
                   [this] { captures.settingsClick(); });
    menus->attach(clientPage);
    menus->attach(serverPage);
}

void PaneMenus::findInThis(QObject* sender)
{
    menus->findInThis(sender != menus->findInThisItem(false));
}

void PaneMenus::findDialogFind()
{
    menus->find();
}

void PaneMenus::findInHex()
{
    menus->locateInOther(false);
}

void PaneMenus::findInString()
{
    menus->locateInOther(true);
}

void PaneMenus::save(Pane pane)
{
    menus->saveWhole(pane == Pane::Hex);
}

void PaneMenus::saveSelected(Pane pane)
{
    menus->saveSelected(pane == Pane::Hex);
}

void PaneMenus::copy(Pane pane)
{
    menus->copy(pane == Pane::Hex);
}

void PaneMenus::selectAll(Pane pane)
{
    menus->selectAll(pane == Pane::Hex);
}

// A held pane keeps its pending entries: emptied, it follows again and shows
// them.
void PaneMenus::clear()
{
    shownPage().clearPanes();
    captures.startAnew(shownPage());
}

void PaneMenus::findKeyPressed()
{
    menus->findKey();
}

// Before anything was looked for, F3 asks what to look for.
void PaneMenus::findNextKeyPressed()
{
    menus->findNextKey();
}

void PaneMenus::saveKeyPressed()
{
    menus->saveKey();
}

bool PaneMenus::escapePressed(const QKeyEvent& event)
{
    return menus->closeFindOnEscape(&event);
}

const QString& PaneMenus::lastSaveName() const
{
    return menus->lastSaveName();
}
