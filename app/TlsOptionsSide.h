// The pages' "TLS Options..." (each Protocol group's menu) and STARTTLS.
// The client page upgrades its TCP link at once (the client speaks first in
// TLS: ButtonConn's menu, once the server said it is ready); the server page
// arms the selected client (the connection list's menu), whose handshake
// starts right after the user's next send to it, the protocol's last plain
// reply ("220 Ready to start TLS"), so that the client's first TLS bytes are
// never read as plain ones. Both check and mark as a TLS link does.
#pragma once

#include "app/WindowControls.h"

#include <QtGlobal>

class ClientSide;
class FormSettings;
class QWidget;
class ServerSide;
class TlsSide;
class TrafficPage;
class TWSocket;
class TWSocketClient;
class TWSocketServer;
class UserDialogs;

class TlsOptionsSide
{
public:
    TlsOptionsSide(QWidget& window, UserDialogs& dialogs, FormSettings& settings, TlsSide& tls,
                   TWSocket& client, const ClientControls& cli, TrafficPage& clientPage,
                   ClientSide& clientSide, TWSocketServer& server, const ServerControls& srv,
                   TrafficPage& serverPage, ServerSide& serverSide);

    void clientOptionsClick();
    void serverOptionsClick();
    void clientStartTlsClick();
    void serverStartTlsClick();
    // The client's STARTTLS ended (0: up over TLS).
    void clientUpgraded(quint16 error);

private:
    void startArmed(TWSocketClient* client); // after a send to it
    void serverClientUpgraded(TWSocketClient* client, quint16 error);

    QWidget& window;
    UserDialogs& dialogs;
    FormSettings& settings;
    TlsSide& tls;
    TWSocket& client;
    TrafficPage& clientPage;
    ClientSide& clientSide;
    TWSocketServer& server;
    TrafficPage& serverPage;
    ServerSide& serverSide;
};
