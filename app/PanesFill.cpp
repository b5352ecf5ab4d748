#include "app/PanesFill.h"

#include "app/FormSettings.h"
#include "app/UserDialogs.h"

#include <QAction>
#include <QMenu>

namespace {
const QString Key = QStringLiteral("Window/PanesFill");
}

bool panesFillWindow(FormSettings& settings)
{
    return settings.more().flag(Key, false);
}

QAction* addPanesFillChoice(QMenu* menu, FormSettings& settings, UserDialogs& dialogs,
                            std::function<void()> arrange)
{
    menu->addSeparator();
    auto* action = menu->addAction(QStringLiteral("Panes fill the window"));
    action->setObjectName(menu->objectName() == QLatin1String("PMMemoHex")
                              ? QStringLiteral("PanesFillHex")
                              : QStringLiteral("PanesFillStr"));
    action->setCheckable(true);
    QObject::connect(menu, &QMenu::aboutToShow, action,
                     [action, &settings] { action->setChecked(panesFillWindow(settings)); });
    QObject::connect(action, &QAction::triggered, action, [&settings, &dialogs, arrange](bool on) {
        settings.more().setFlag(Key, on);
        arrange();
        runGuarded(dialogs, [&settings] { settings.keepMore(); });
    });
    return action;
}
