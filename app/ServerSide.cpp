// The server page: a listening TCP socket with any number of clients, or a
// bound UDP socket hearing from any peer. ButtonSrvList's caption shows the
// state ("Listen" / "Close"); CBoxSrvConn names the possible destinations.
#include "Cp1251.h"
#include "ElidingLabel.h"
#include "LinkEventTexts.h"
#include "RadioGroup.h"
#include "ServerSendTarget.h"
#include "SocketError.h"
#include "Unit1.h"
#include "UserDialogs.h"
#include "WSocketServer.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

ConnectionList::Entry entryOf(TWSocketClient* client)
{
    const PeerName& peer = client->Peer();
    return {ConnectionList::labelOf(peer.address, QString::number(peer.port)), {client, {}, 0}};
}

ConnectionList::Roster rosterOf(const TWSocketServer* server)
{
    return {server->ClientCount(), [server](int i) { return entryOf(server->Client(i)); }};
}

} // namespace

// A client may have left with its departure not processed yet, and a
// datagram may be too long to go: either is refused before anything is
// logged or sent. Over UDP even empty data goes, as an empty datagram.
SendTarget sendTargetOf(TWSocketServer* server, const ConnectionList::Entry& entry)
{
    const QByteArray label = Cp1251::encode(entry.label);
    if (server->protocol() == Protocol::Udp) {
        const Destination to = entry.to;
        LinkEnds ends = server->BoundEnd();
        ends.localAddress = server->SourceFor(to.address, to.port);
        ends.peerAddress = to.address;
        ends.peerPort = to.port;
        ends.serial = 0;
        return {label, [server](const QByteArray& data) { server->CheckSendTo(data); },
                [server, to](const QByteArray& data) { server->SendTo(to.address, to.port, data); },
                true, ends};
    }
    const QPointer<TWSocketClient> client = entry.to.client;
    const QString name = entry.label;
    return {label,
            [client, name](const QByteArray&) {
                if (!client || !client->IsConnected())
                    throw SocketError(QStringLiteral("%1 is no longer connected").arg(name));
            },
            [client](const QByteArray& data) { client->SendStr(data); }, false,
            client ? client->Ends() : LinkEnds{}};
}

namespace {

} // namespace

// Each event runs under the component's own guard, which closes the client
// (or the bound socket) when a handler throws.
void TForm1::connectServerSocket()
{
    WSocketServer->SetClientFactory([] { return new TTcpSrvClient; });
    connect(WSocketServer, &TWSocketServer::ClientConnect, this,
            &TForm1::WSocketServerClientConnect);
    connect(WSocketServer, &TWSocketServer::ClientDisconnect, this,
            &TForm1::WSocketServerClientDisconnect);
    connect(WSocketServer, &TWSocketServer::DataAvailable, this,
            &TForm1::WSocketServerDataAvailable);
    connect(WSocketServer, &TWSocketServer::ClientHandshakeStarted, this,
            &TForm1::WSocketServerClientHandshakeStarted);
    connect(WSocketServer, &TWSocketServer::ClientHandshakeFailed, this,
            &TForm1::WSocketServerClientHandshakeFailed);
}

// A right click on the list offers to close a client. Each entry is
// enabled only when it has a client to close, so that a click never does
// nothing silently.
void TForm1::buildConnectionMenu()
{
    PMSrvConn = new QMenu(this);
    PMSrvConn->setObjectName(QStringLiteral("PMSrvConn"));
    const auto item = [this](const char* name, const QString& caption,
                             std::function<void()> handler) {
        auto* action = PMSrvConn->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { RunAction(handler); });
        return action;
    };
    CloseConnection = item("CloseConnection", QStringLiteral("Close Connection"),
                           [this] { CloseConnectionClick(); });
    CloseAllConnections = item("CloseAllConnections", QStringLiteral("Close All Connections"),
                               [this] { CloseAllConnectionsClick(); });
    CBoxSrvConn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(CBoxSrvConn, &QWidget::customContextMenuRequested, PMSrvConn, [this] {
        const std::optional<ConnectionList::Entry> target = connections->selected();
        CloseConnection->setEnabled(target && target->to.client);
        CloseAllConnections->setEnabled(WSocketServer->protocol() != Protocol::Udp &&
                                        WSocketServer->ClientCount() > 0);
        PMSrvConn->popup(QCursor::pos());
    });
}

// The client leaves the list once its departure is reported, as when it
// closes itself; the mark says who ended it, when the user did.
void TForm1::CloseConnectionClick()
{
    const std::optional<ConnectionList::Entry> target = connections->selected();
    if (!target || !target->to.client) return;
    markClosedByUser(target->to.client);
    target->to.client->CloseOrderly();
}

void TForm1::CloseAllConnectionsClick()
{
    for (int i = 0; i < WSocketServer->ClientCount(); ++i) {
        markClosedByUser(WSocketServer->Client(i));
        WSocketServer->Client(i)->CloseOrderly();
    }
}

// Once per client: its departure, reported later, adds no mark of its own.
void TForm1::markClosedByUser(TWSocketClient* client)
{
    if (!client->IsConnected() || closedByUser.contains(client)) return;
    closedByUser.insert(client);
    serverPage->logEvent(LinkEventKind::ClosedByUser, client->Ends());
}

void TForm1::ButtonSrvListClick()
{
    if (serverLink->isUp()) {
        serverPage->logEvent(LinkEventKind::ListenClosed, listenedText());
        WSocketServer->Close();
        for (int i = 0; i < WSocketServer->ClientCount(); ++i) {
            markClosedByUser(WSocketServer->Client(i));
            WSocketServer->Client(i)->Close();
        }
        serverLink->set(false);
        showListened({});
        connections->clear();
        serverPage->sendBox->setFocus();
        return;
    }
    WSocketServer->SetProto(chosenProtocol(RadioGroupSrvProto));
    WSocketServer->SetAddr(CBoxSrvAdr->currentText());
    WSocketServer->SetPort(EditSrvPort->text());
    if (WSocketServer->protocol() == Protocol::Tls) prepareServerTls();
    try {
        WSocketServer->Listen();
    } catch (const SocketError& error) {
        serverPage->logEvent(LinkEventKind::Failed, failureText(error));
        throw; // to the error box
    }
    serverLink->set(true);
    showListened(listenedText());
    serverPage->logEvent(LinkEventKind::Listening, listenedText());
    serverPage->sendBox->setFocus(); // only once Listen has not failed
}

void TForm1::WSocketServerClientConnect(TWSocketClient* client, quint16)
{
    connections->clientConnected(rosterOf(WSocketServer));
    showServerLinkInfo(client);
    serverPage->logEvent(LinkEventKind::ClientJoined, client->Ends());
    if (client->TlsInfo().isTls())
        serverPage->logEvent(LinkEventKind::TlsDone, tlsText(client->TlsInfo()), &client->Ends());
    connect(client, &TWSocketClient::DataAvailable, this,
            [this, client] { ClientDataAvailable(client); });
    // A capture that lags holds back every link of the page, new ones too.
    client->SetReadPaused(serverPage->capture.lagging());
}

void TForm1::WSocketServerClientDisconnect(TWSocketClient* client, quint16)
{
    if (!closedByUser.remove(client))
        serverPage->logEvent(client->EndedByReset() ? LinkEventKind::Reset
                                                    : LinkEventKind::ClientLeft,
                             client->Ends());
    connections->clientDisconnected(rosterOf(WSocketServer), client);
}

// "TCP on 127.0.0.1:5000": what the page listens on, as the user chose it.
QString TForm1::listenedText() const
{
    const Protocol protocol = WSocketServer->protocol();
    return QStringLiteral("%1 on %2:%3")
        .arg(protocol == Protocol::Udp   ? QStringLiteral("UDP")
             : protocol == Protocol::Tls ? QStringLiteral("TLS")
                                         : QStringLiteral("TCP"),
             typedAddressText(CBoxSrvAdr->currentText()),
             QString::number(WSocketServer->LocalPort()));
}

// Port 0 lets the system pick one: the user sees which in the tips of the
// Close button and of the connection list's label; the Port box keeps what
// was typed.
void TForm1::showListened(const QString& listened)
{
    serverListenedOn = listened;
    ButtonSrvList->setToolTip(listened.isEmpty() ? QString()
                                                 : QStringLiteral("Listening: ") + listened);
    showServerConnTip();
}

void TForm1::RadioGroupSrvProtoClick()
{
    const int index = RadioGroupSrvProto->ItemIndex();
    if (index == 0 || index == 2)
        showServerConnLabel(QStringLiteral("Server Connections"));
    else if (index == 1)
        showServerConnLabel(QStringLiteral("Send Datagram to:"));
    else
        showServerConnLabel(LabelSrvConn->text());
}

void TForm1::showServerConnLabel(const QString& text, const QString& tip)
{
    LabelSrvConn->setText(text);
    CBoxSrvConn->setAccessibleName(text);
    serverConnTip = tip;
    showServerConnTip();
}

// The whole text when it is cut short, then what the page listens on, then
// the label's own tip.
void TForm1::showServerConnTip()
{
    LabelSrvConn->adjustSize();
    QStringList lines;
    if (LabelSrvConn->isElided()) lines << LabelSrvConn->text();
    if (!serverListenedOn.isEmpty()) lines << QStringLiteral("Listening: ") + serverListenedOn;
    if (!serverConnTip.isEmpty()) lines << serverConnTip;
    LabelSrvConn->setToolTip(lines.join(u'\n'));
}

void TForm1::ButtonSrvClick(QObject* sender)
{
    const std::optional<ConnectionList::Entry> target = connections->selected();
    if (!target) {
        dialogs->ShowMessage(QStringLiteral("Please select %1!").arg(LabelSrvConn->text()));
        return;
    }
    serverPage->send(sender, sendTargetOf(WSocketServer, *target));
}

bool TForm1::EditSrvSendKeyDown(int key, Qt::KeyboardModifiers shift)
{
    return serverPage->sendKeyDown(key, shift);
}

void TForm1::ClientDataAvailable(TWSocketClient* client)
{
    receiveBlock(*client, receiveBuffer, *serverPage);
}

void TForm1::WSocketServerDataAvailable(quint16)
{
    if (WSocketServer->protocol() != Protocol::Udp) return;
    // A new peer joins before its first datagram is logged.
    receiveDatagram(*WSocketServer, WSocketServer->BoundEnd(), receiveBuffer, *serverPage,
                    [this](const DatagramSender& from) {
                        if (!connections->peerHeard(from.address, from.port)) return;
                        LinkEnds ends = WSocketServer->BoundEnd();
                        ends.localAddress = from.local;
                        ends.peerAddress = from.address;
                        ends.peerPort = from.port;
                        ends.serial = 0;
                        serverPage->logEvent(LinkEventKind::ClientJoined, ends);
                    });
}
