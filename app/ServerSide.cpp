// The server page: a listening TCP socket with any number of clients, or a
// bound UDP socket hearing from any peer. ButtonSrvList's caption shows the
// state ("Listen" / "Close"); CBoxSrvConn names the possible destinations.
#include "Cp1251.h"
#include "EventShield.h"
#include "RadioGroup.h"
#include "SocketError.h"
#include "Unit1.h"
#include "UserDialogs.h"
#include "WSocketServer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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

void TForm1::connectServerSocket()
{
    WSocketServer->SetClientFactory([] { return new TTcpSrvClient; });
    connect(WSocketServer, &TWSocketServer::ClientConnect, this,
            [this](TWSocketClient* client, quint16 error) {
                shieldEvent([=, this] { WSocketServerClientConnect(client, error); },
                            [client] { client->Close(); });
            });
    connect(WSocketServer, &TWSocketServer::ClientDisconnect, this,
            [this](TWSocketClient* client, quint16 error) {
                shieldEvent([=, this] { WSocketServerClientDisconnect(client, error); }, [] {});
            });
    connect(WSocketServer, &TWSocketServer::DataAvailable, this, [this](quint16 error) {
        shieldEvent([=, this] { WSocketServerDataAvailable(error); },
                    [this] { WSocketServer->Close(); });
    });
}

void TForm1::ButtonSrvListClick()
{
    if (serverLink->isUp()) {
        WSocketServer->Close();
        for (int i = 0; i < WSocketServer->ClientCount(); ++i)
            WSocketServer->Client(i)->Close();
        serverLink->set(false);
        connections->clear();
        EditSrvSend->setFocus();
        return;
    }
    serverProtocol = chosenProtocol(RadioGroupSrvProto);
    WSocketServer->SetProto(serverProtocol == Protocol::Tcp ? QStringLiteral("tcp")
                                                            : QStringLiteral("udp"));
    WSocketServer->SetAddr(CBoxSrvAdr->currentText());
    WSocketServer->SetPort(EditSrvPort->text());
    WSocketServer->Listen();
    serverLink->set(true);
    EditSrvSend->setFocus(); // only once Listen has not failed
}

void TForm1::WSocketServerClientConnect(TWSocketClient* client, quint16)
{
    connections->clientConnected(rosterOf(WSocketServer));
    connect(client, &TWSocketClient::DataAvailable, this, [this, client](quint16) {
        shieldEvent([=, this] { ClientDataAvailable(client); }, [client] { client->Close(); });
    });
}

void TForm1::WSocketServerClientDisconnect(TWSocketClient* client, quint16)
{
    connections->clientDisconnected(rosterOf(WSocketServer), client);
}

void TForm1::RadioGroupSrvProtoClick()
{
    if (RadioGroupSrvProto->ItemIndex() == 0)
        LabelSrvConn->setText(QStringLiteral("Server Connections"));
    else if (RadioGroupSrvProto->ItemIndex() == 1)
        LabelSrvConn->setText(QStringLiteral("Send Datagram to:"));
    LabelSrvConn->adjustSize();
    CBoxSrvConn->setAccessibleName(LabelSrvConn->text());
}

void TForm1::ButtonSrvClick(QObject* sender)
{
    const std::optional<ConnectionList::Entry> target = connections->selected();
    if (!target) {
        dialogs->ShowMessage(QStringLiteral("Please select %1!").arg(LabelSrvConn->text()));
        return;
    }
    const QByteArray data = serverPage->composeSend(sender);
    // A client may have left with its departure not processed yet, and a
    // datagram may be too long to go: refuse before anything is logged or sent.
    TWSocketClient* client = target->to.client;
    if (serverProtocol == Protocol::Tcp && (!client || !client->IsConnected()))
        throw SocketError(QStringLiteral("%1 is no longer connected").arg(target->label));
    if (serverProtocol == Protocol::Udp) WSocketServer->CheckSendTo(data);
    serverPage->logSend(Cp1251::encode(target->label), data);
    if (serverProtocol == Protocol::Tcp)
        client->SendStr(data);
    else
        WSocketServer->SendTo(target->to.address, target->to.port, data);
    // Over UDP even empty data goes, as an empty datagram.
    serverPage->sendDone(serverProtocol == Protocol::Udp || !data.isEmpty());
}

bool TForm1::EditSrvSendKeyDown(int key, Qt::KeyboardModifiers shift)
{
    return serverPage->sendKeyDown(key, shift);
}

void TForm1::ClientDataAvailable(TWSocketClient* client)
{
    const int count = client->Receive(receiveBuffer.data(), ReceiveBuffer::TcpReadSize);
    if (count <= 0) return;
    serverPage->logReceived(client->PeerAddr(), client->PeerPort().toUShort(),
                            receiveBuffer.block(count));
}

void TForm1::WSocketServerDataAvailable(quint16)
{
    if (WSocketServer->Proto() == QLatin1String("tcp")) return;
    QHostAddress from;
    quint16 port = 0;
    const int count = WSocketServer->ReceiveFrom(receiveBuffer.data(),
                                                 ReceiveBuffer::DatagramReadSize, &from, &port);
    if (count < 0) return; // none pending; 0 is an empty datagram, logged as any other
    serverPage->logReceived(from.toString(), port, receiveBuffer.block(count));
    connections->peerHeard(from, port);
}
