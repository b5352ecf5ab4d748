// The client page: one link to a remote peer over TCP, UDP or TLS. ButtonConn's
// caption shows the link's state ("Connect" / "Disconnect").
#pragma once

#include "app/FileTarget.h"
#include "app/LinkState.h"
#include "app/SendTarget.h"
#include "app/WindowControls.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class QObject;
class ReceiveBuffer;
class TlsSide;
class UdpSide;
class TrafficPage;
class TWSocket;
class UserDialogs;

class ClientSide
{
public:
    ClientSide(TWSocket& socket, const ClientControls& cli, TrafficPage& page,
               ReceiveBuffer& receiveBuffer, UserDialogs& dialogs, TlsSide& tls, UdpSide& udp);

    // ButtonConn: connects, or disconnects the link that is up.
    void connectClick();
    // The socket's events. closing: the window is closing.
    void sessionConnected(quint16 error);
    void sessionClosed(bool closing);
    void tlsHandshakeStarted();
    void dataAvailable();
    // A send button of the page clicked.
    void sendClick(QObject* sender);
    // Where "Send File..." goes: the link while it is up; else the user is told.
    std::optional<FileTarget> fileTarget();

    // For STARTTLS: whether the link is up; a failed upgrade has closed it,
    // which then is not the peer's close.
    bool isUp() const { return link.isUp(); }
    void upgradeFailed() { link.set(false); }
    // The connect button's tip: what the link is while it is up over TLS.
    void showLinkInfo();
    // "localhost:4433": the page's target as typed.
    QString targetText() const;
    // What a send of the page goes to while the link is up: the link, named as typed.
    SendTarget sendTarget();

private:
    // The link's coming up in the page's log; a certificate put to the user
    // is a question, not yet a failure.
    void logConnected(quint16 error);

    TWSocket& socket;
    const ClientControls& cli;
    TrafficPage& page;
    ReceiveBuffer& receiveBuffer;
    UserDialogs& dialogs;
    TlsSide& tls;
    UdpSide& udp;
    LinkState link; // connected: "Disconnect"
    // The attempt under way: its target, or empty.
    QString attempt;
};
