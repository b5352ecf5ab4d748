// The server page: a listening TCP socket with any number of clients, or a
// bound UDP socket hearing from any peer. ButtonSrvList's caption shows the
// state ("Listen" / "Close"); CBoxSrvConn names the possible destinations,
// and its menu closes a client.
#pragma once

#include "app/ConnectionList.h"
#include "app/FileTarget.h"
#include "app/LinkState.h"
#include "app/WindowControls.h"

#include <QSet>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QObject;
class QWidget;
class ReceiveBuffer;
class TlsSide;
class TrafficPage;
class TWSocketClient;
class TWSocketServer;
class UdpSide;
class UserDialogs;
struct LinkEnds;

class ServerSide
{
public:
    // clientData runs for each accepted client's data.
    ServerSide(QWidget& window, TWSocketServer& socket, const ServerControls& srv,
               TrafficPage& page, ReceiveBuffer& receiveBuffer, UserDialogs& dialogs, TlsSide& tls,
               UdpSide& udp, std::function<void(TWSocketClient*)> clientData);

    ConnectionList& connections() { return connectionList; }

    // ButtonSrvList: listens, or closes the listener and its clients.
    void listenClick();
    void protocolClick();
    // A send button of the page clicked.
    void sendClick(QObject* sender);
    // Where "Send File..." goes: the selected client or peer; else the user is told.
    std::optional<FileTarget> fileTarget();
    // On: a send goes to every listed client or peer, each logged on its own.
    void setSendToAll(bool on) { toAll = on; }
    // The Server Connections list's menu: close the selected client, or all
    // of them; the listener stays open.
    void closeConnectionClick();
    void closeAllConnectionsClick();

    // The socket's events.
    void clientConnected(TWSocketClient* client);
    void clientDisconnected(TWSocketClient* client);
    void clientDataAvailable(TWSocketClient* client);
    void datagramAvailable();
    void handshakeStarted(const LinkEnds& ends);
    void handshakeFailed(const QString& peer, int code, const QString& alert);
    // Each TLS client's entry in the list tips its link's details.
    void showLinkInfo(TWSocketClient* client);
    // Runs after each send to a TCP client (a STARTTLS waits for it).
    std::function<void(TWSocketClient*)> sentTo;

private:
    void buildConnectionMenu(QWidget& window);
    // "TCP on 127.0.0.1:5000": what the page listens on, as the user chose it.
    QString listenedText() const;
    // The label above the connection list: its text (cut short to the room
    // it has) and its own tip, beside what the page listens on.
    void showConnLabel(const QString& text, const QString& tip = {});
    void showConnTip();
    void showListened(const QString& listened); // empty: not listening
    // A client the user closes: "closed by you", at once.
    void markClosedByUser(TWSocketClient* client);

    TWSocketServer& socket;
    const ServerControls& srv;
    TrafficPage& page;
    ReceiveBuffer& receiveBuffer;
    UserDialogs& dialogs;
    TlsSide& tls;
    UdpSide& udp;
    std::function<void(TWSocketClient*)> clientData;
    ConnectionList connectionList;
    LinkState link; // listening: "Close"
    QMenu* PMSrvConn;
    QAction* CloseConnection;
    QAction* CloseAllConnections;
    // Closed by the user: their departure is marked already.
    QSet<const TWSocketClient*> closedByUser;
    QString connTip;    // the label's own tip (the failed handshakes)
    QString listenedOn; // "TCP on 0.0.0.0:40123" while listening: the port picked
    bool toAll = false;
};
