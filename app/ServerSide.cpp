#include "app/ServerSide.h"

#include "app/ElidingLabel.h"
#include "app/LinkEventTexts.h"
#include "app/ReceivePath.h"
#include "app/ServerSendTarget.h"
#include "app/TlsSide.h"
#include "app/TrafficPage.h"
#include "app/UdpSide.h"
#include "app/UserDialogs.h"
#include "net/SocketError.h"
#include "net/WSocketServer.h"
#include "traffic/Cp1251.h"
#include "widgets/RadioGroup.h"
#include "widgets/SendBox.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

ConnectionList::Entry entryOf(TWSocketClient* client)
{
    return {ConnectionList::labelOf(client->PeerAddr(), client->PeerPort()), {client, {}, 0}};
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
            [client, name](const QByteArray& data) {
                if (!client || !client->IsConnected())
                    throw SocketError(QStringLiteral("%1 is no longer connected").arg(name));
                if (client->SendingEnded() && !data.isEmpty())
                    throw SocketError(10058, QStringLiteral("Send"));
            },
            [client](const QByteArray& data) { client->SendStr(data); }, false,
            client ? client->Ends() : LinkEnds{}};
}

// Each event runs under the component's own guard, which closes the client
// (or the bound socket) when a handler throws.
ServerSide::ServerSide(QWidget& window, TWSocketServer& socket, const ServerControls& srv,
                       TrafficPage& page, ReceiveBuffer& receiveBuffer, UserDialogs& dialogs,
                       TlsSide& tls, UdpSide& udp, std::function<void(TWSocketClient*)> clientData)
    : socket(socket), srv(srv), page(page), receiveBuffer(receiveBuffer), dialogs(dialogs),
      tls(tls), udp(udp), clientData(std::move(clientData)), connectionList(srv.CBoxSrvConn),
      link(srv.ButtonSrvList, srv.RadioGroupSrvProto, QStringLiteral("Listen"),
           QStringLiteral("Close"))
{
    socket.SetClientFactory([] { return new TTcpSrvClient; });
    buildConnectionMenu(window);
}

// A right click on the list offers to close a client. Each entry is
// enabled only when it has a client to close, so that a click never does
// nothing silently.
void ServerSide::buildConnectionMenu(QWidget& window)
{
    PMSrvConn = new QMenu(&window);
    PMSrvConn->setObjectName(QStringLiteral("PMSrvConn"));
    const auto item = [this, &window](const char* name, const QString& caption,
                                      std::function<void()> handler) {
        auto* action = PMSrvConn->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connectGuarded(action, &QAction::triggered, &window, dialogs, std::move(handler));
        return action;
    };
    CloseConnection = item("CloseConnection", QStringLiteral("Close Connection"),
                           [this] { closeConnectionClick(); });
    CloseAllConnections = item("CloseAllConnections", QStringLiteral("Close All Connections"),
                               [this] { closeAllConnectionsClick(); });
    srv.CBoxSrvConn->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(srv.CBoxSrvConn, &QWidget::customContextMenuRequested, PMSrvConn, [this] {
        const std::optional<ConnectionList::Entry> target = connectionList.selected();
        CloseConnection->setEnabled(target && target->to.client);
        CloseAllConnections->setEnabled(socket.protocol() != Protocol::Udp &&
                                        socket.ClientCount() > 0);
        PMSrvConn->popup(QCursor::pos());
    });
}

// The client leaves the list once its departure is reported, as when it
// closes itself; the mark says who ended it, when the user did.
void ServerSide::closeConnectionClick()
{
    const std::optional<ConnectionList::Entry> target = connectionList.selected();
    if (!target || !target->to.client) return;
    markClosedByUser(target->to.client);
    target->to.client->CloseOrderly();
}

void ServerSide::closeAllConnectionsClick()
{
    for (int i = 0; i < socket.ClientCount(); ++i) {
        markClosedByUser(socket.Client(i));
        socket.Client(i)->CloseOrderly();
    }
}

// Once per client: its departure, reported later, adds no mark of its own.
void ServerSide::markClosedByUser(TWSocketClient* client)
{
    if (!client->IsConnected() || closedByUser.contains(client)) return;
    closedByUser.insert(client);
    page.logEvent(LinkEventKind::ClosedByUser, client->Ends());
}

void ServerSide::listenClick()
{
    if (link.isUp()) {
        page.logEvent(LinkEventKind::ListenClosed, listenedText());
        socket.Close();
        for (int i = 0; i < socket.ClientCount(); ++i) {
            markClosedByUser(socket.Client(i));
            socket.Client(i)->Close();
        }
        link.set(false);
        showListened({});
        connectionList.clear();
        page.sendBox()->setFocus();
        return;
    }
    socket.SetProto(link.chosenProtocol());
    socket.SetAddr(srv.CBoxSrvAdr->currentText());
    socket.SetPort(srv.EditSrvPort->text());
    udp.prepareServer();
    if (socket.protocol() == Protocol::Tls) {
        tls.prepareServer();
        protocolClick(); // the label without a count
    }
    try {
        socket.Listen();
    } catch (const SocketError& error) {
        page.logEvent(LinkEventKind::Failed, failureText(error));
        throw; // to the error box
    }
    link.set(true);
    showListened(listenedText());
    page.logEvent(LinkEventKind::Listening, listenedText());
    page.sendBox()->setFocus(); // only once Listen has not failed
}

void ServerSide::clientConnected(TWSocketClient* client)
{
    connectionList.clientConnected(rosterOf(&socket));
    showLinkInfo(client);
    page.logEvent(LinkEventKind::ClientJoined, client->Ends());
    if (client->TlsInfo().isTls())
        page.logEvent(LinkEventKind::TlsDone, serverTlsText(client->TlsInfo()), &client->Ends());
    QObject::connect(client, &TWSocketClient::DataAvailable, client,
                     [this, client] { clientData(client); });
    // A capture that lags holds back every link of the page, new ones too.
    client->SetReadPaused(page.capture().lagging());
}

void ServerSide::clientDisconnected(TWSocketClient* client)
{
    if (!closedByUser.remove(client))
        page.logEvent(client->EndedByReset() ? LinkEventKind::Reset : LinkEventKind::ClientLeft,
                      client->Ends());
    connectionList.clientDisconnected(rosterOf(&socket), client);
}

QString ServerSide::listenedText() const
{
    const Protocol protocol = socket.protocol();
    return QStringLiteral("%1 on %2:%3")
        .arg(protocol == Protocol::Udp   ? QStringLiteral("UDP")
             : protocol == Protocol::Tls ? QStringLiteral("TLS")
                                         : QStringLiteral("TCP"),
             typedAddressText(srv.CBoxSrvAdr->currentText()), QString::number(socket.LocalPort()));
}

// Port 0 lets the system pick one: the user sees which in the tips of the
// Close button and of the connection list's label; the Port box keeps what
// was typed.
void ServerSide::showListened(const QString& listened)
{
    listenedOn = listened;
    srv.ButtonSrvList->setToolTip(listened.isEmpty() ? QString()
                                                     : QStringLiteral("Listening: ") + listened);
    showConnTip();
}

void ServerSide::protocolClick()
{
    const int index = srv.RadioGroupSrvProto->ItemIndex();
    if (index == 0 || index == 2)
        showConnLabel(QStringLiteral("Server Connections"));
    else if (index == 1)
        showConnLabel(QStringLiteral("Send Datagram to:"));
    else
        showConnLabel(srv.LabelSrvConn->text());
}

void ServerSide::showConnLabel(const QString& text, const QString& tip)
{
    srv.LabelSrvConn->setText(text);
    srv.CBoxSrvConn->setAccessibleName(text);
    connTip = tip;
    showConnTip();
}

// The whole text when it is cut short, then what the page listens on, then
// the label's own tip.
void ServerSide::showConnTip()
{
    srv.LabelSrvConn->adjustSize();
    QStringList lines;
    if (srv.LabelSrvConn->isElided()) lines << srv.LabelSrvConn->text();
    if (!listenedOn.isEmpty()) lines << QStringLiteral("Listening: ") + listenedOn;
    if (!connTip.isEmpty()) lines << connTip;
    srv.LabelSrvConn->setToolTip(lines.join(u'\n'));
}

void ServerSide::showLinkInfo(TWSocketClient* client)
{
    const TlsLinkInfo& info = client->TlsInfo();
    if (!info.isTls()) return;
    const int row = srv.CBoxSrvConn->findText(
        ConnectionList::labelOf(client->PeerAddr(), client->PeerPort()), Qt::MatchExactly);
    if (row >= 0) srv.CBoxSrvConn->setItemData(row, info.describe(), Qt::ToolTipRole);
}

void ServerSide::sendClick(QObject* sender)
{
    // To all: whichever is selected, or none.
    if (toAll && connectionList.count() > 0) {
        std::vector<SendTarget> targets;
        for (const ConnectionList::Entry& entry : connectionList.all())
            targets.push_back(sendTargetOf(&socket, entry));
        page.send(sender, targets);
        return;
    }
    const std::optional<ConnectionList::Entry> target = connectionList.selected();
    if (!target) {
        dialogs.ShowMessage(QStringLiteral("Please select %1!").arg(srv.LabelSrvConn->text()));
        return;
    }
    page.send(sender, sendTargetOf(&socket, *target));
    if (sentTo && target->to.client) sentTo(target->to.client);
}

std::optional<FileTarget> ServerSide::fileTarget()
{
    const std::optional<ConnectionList::Entry> target = connectionList.selected();
    if (!target) {
        dialogs.ShowMessage(QStringLiteral("Please select %1!").arg(srv.LabelSrvConn->text()));
        return std::nullopt;
    }
    if (socket.protocol() == Protocol::Udp) {
        TWSocketServer* server = &socket;
        return FileTarget{sendTargetOf(server, *target), true,
                          [server] { return server->IsListening(); }, [] { return qint64(0); }};
    }
    const QPointer<TWSocketClient> client = target->to.client;
    return FileTarget{sendTargetOf(&socket, *target), false,
                      [client] { return client && client->IsConnected(); },
                      [client] { return client ? client->BytesToWrite() : qint64(0); }};
}

void ServerSide::clientDataAvailable(TWSocketClient* client)
{
    receiveBlock(*client, receiveBuffer, page);
}

void ServerSide::datagramAvailable()
{
    if (socket.protocol() != Protocol::Udp) return;
    // A new peer joins before its first datagram is logged.
    receiveDatagram(socket, socket.BoundEnd(), receiveBuffer, page,
                    [this](const DatagramSender& from) {
                        if (!connectionList.peerHeard(from.address, from.port)) return;
                        LinkEnds ends = socket.BoundEnd();
                        ends.localAddress = from.local;
                        ends.peerAddress = from.address;
                        ends.peerPort = from.port;
                        ends.serial = 0;
                        page.logEvent(LinkEventKind::ClientJoined, ends);
                    });
}

void ServerSide::handshakeStarted(const LinkEnds& ends)
{
    page.logEvent(LinkEventKind::TlsStarted, ends);
}

void ServerSide::handshakeFailed(const QString& peer, int code, const QString& alert)
{
    tls.serverHandshakeFailed(peer, code, alert);
    showConnLabel(tls.serverFailuresLabel(), tls.serverFailuresTip());
}
