// Each page's automation: its reply rules and framing, answered where the
// message came from, shown in the page's "Automation" window (from the
// pane menus and Ctrl+Shift+A) and kept among the more settings.
#pragma once

#include <QString>
#include <functional>

class AutomationWindow;
class ClientSide;
class FormSettings;
class QWidget;
class TrafficPage;
class TWSocketServer;
class UserDialogs;

class AutomationSide
{
public:
    // Its actions run guarded: an exception shows the error box.
    AutomationSide(QWidget& window, UserDialogs& dialogs, FormSettings& settings,
                   ClientSide& client, TWSocketServer& server, TrafficPage& clientPage,
                   TrafficPage& serverPage, std::function<TrafficPage&()> shownPage);

    // The shown page's window, opened.
    void open();
    // Each page's framing and rules as the more settings keep them.
    void load();

private:
    AutomationWindow* windowOf(const TrafficPage& page) const;
    void keep(const TrafficPage& page);
    QString keyOf(const TrafficPage& page) const;

    FormSettings& settings;
    TrafficPage& clientPage;
    TrafficPage& serverPage;
    std::function<TrafficPage&()> shownPage;
    UserDialogs& dialogs;
    AutomationWindow* clientWindow;
    AutomationWindow* serverWindow;
};
