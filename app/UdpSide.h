// The UDP choices of both pages ("UDP Options..." in each Protocol group's
// menu) and the client page's local address, the drop-down beside From
// Port. All are kept in the more settings and read at each Connect and
// Listen; the dialog's choice applies at once to the socket that is open.
#pragma once

#include "app/WindowControls.h"

#include <QString>

class FormSettings;
class QAction;
class QToolButton;
class QWidget;
class RadioGroup;
class TWSocket;
class TWSocketServer;
class UserDialogs;

class UdpSide
{
public:
    UdpSide(QWidget& window, UserDialogs& dialogs, FormSettings& settings, TWSocket& client,
            const ClientControls& cli, TWSocketServer& server, const ServerControls& srv);

    // The client's local address from the settings, once they are read.
    void loadChoices();
    // Before the client connects and the server listens: the page's choices.
    void prepareClient();
    void prepareServer();
    // "UDP Options..." of a page.
    void optionsClick(bool clientPage);

private:
    void buildLocalAddress(const ClientControls& cli);
    QAction* addOptionsAction(RadioGroup* group, const char* name, bool clientPage);
    // "": the wildcard.
    QString clientLocalAddress() const;
    void showClientLocalAddress(const QString& address);

    QWidget& window;
    UserDialogs& dialogs;
    FormSettings& settings;
    TWSocket& client;
    TWSocketServer& server;
    QToolButton* ButtonCliFromAdr = nullptr;
};
