// Commands beside the designed controls, reached from their context menus:
// the half-close ("Send End of Stream") on the Connect button and on the
// server's connection list, "Send to All" on that list (kept in the more
// settings), and "Trusted Certificates..." on the client page's protocol
// group.
#pragma once

#include "app/WindowControls.h"

class ConnectionList;
class FormSettings;
class QAction;
class QMenu;
class QWidget;
class ServerSide;
class TrafficPage;
class TWSocket;
class TWSocketServer;
class UserDialogs;

class LinkExtras
{
public:
    LinkExtras(QWidget& window, UserDialogs& dialogs, FormSettings& settings, TWSocket& client,
               const ClientControls& cli, TrafficPage& clientPage, TWSocketServer& server,
               const ServerControls& srv, TrafficPage& serverPage, ServerSide& serverSide);

    // The choices from the settings, once they are read.
    void loadChoices();
    // A FIN on the client's link, or on the selected server client's; the
    // link is still read until the peer ends it.
    void endOfStreamClientClick();
    void endOfStreamServerClick();
    void sendToAllClick(bool on);
    void trustedCertificatesClick();

private:
    void buildClientMenu(const ClientControls& cli);
    void buildServerMenu();
    bool sendsToAll() const;
    void showSendToAll();

    QWidget& window;
    UserDialogs& dialogs;
    FormSettings& settings;
    TWSocket& client;
    const ClientControls& cli;
    TrafficPage& clientPage;
    TWSocketServer& server;
    const ServerControls& srv;
    TrafficPage& serverPage;
    ServerSide& serverSide;
    QMenu* PMCliConn = nullptr;
    QAction* EndOfStreamCli = nullptr;
    QAction* EndOfStreamSrv = nullptr;
    QAction* SendToAllSrv = nullptr;
};
