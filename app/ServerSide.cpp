// The server page: a listening TCP socket with any number of clients, or a
// bound UDP socket hearing from any peer. The caption of ButtonSrvList is the
// state ("Listen" / "Close"); CBoxSrvConn names the possible destinations.
#include "BPMemo.h"
#include "Cp1251.h"
#include "HexText.h"
#include "RadioGroup.h"
#include "ReceivePath.h"
#include "SendData.h"
#include "SocketError.h"
#include "TrafficEntries.h"
#include "Unit1.h"
#include "UserDialogs.h"
#include "WSocketServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString Listen = QStringLiteral("Listen");

QString peerLabel(const QString& address, const QString& port)
{
    return address + QLatin1Char(':') + port;
}
} // namespace

void TForm1::connectServerSocket()
{
    WSocketServer->SetClientFactory([] { return new TTcpSrvClient; });
    connect(WSocketServer, &TWSocketServer::ClientConnect, this,
            [this](TWSocketClient* client, quint16 error) {
                RunSocketEvent([=, this] { WSocketServerClientConnect(client, error); },
                               [client] { client->Close(); });
            });
    connect(WSocketServer, &TWSocketServer::ClientDisconnect, this,
            [this](TWSocketClient* client, quint16 error) {
                RunSocketEvent([=, this] { WSocketServerClientDisconnect(client, error); }, [] {});
            });
    connect(WSocketServer, &TWSocketServer::DataAvailable, this, [this](quint16 error) {
        RunSocketEvent([=, this] { WSocketServerDataAvailable(error); },
                       [this] { WSocketServer->Close(); });
    });
}

void TForm1::ButtonSrvListClick()
{
    if (ButtonSrvList->text() == Listen) {
        if (RadioGroupSrvProto->ItemIndex() < 0)
            RadioGroupSrvProto->SetItemIndex(0); // as on the client page
        WSocketServer->SetProto(RadioGroupSrvProto->ItemIndex() == 0 ? QStringLiteral("tcp")
                                                                     : QStringLiteral("udp"));
        WSocketServer->SetAddr(CBoxSrvAdr->currentText());
        WSocketServer->SetPort(EditSrvPort->text());
        EditSrvSend->setFocus();
        WSocketServer->Listen();
        ButtonSrvList->setText(QStringLiteral("Close"));
        RadioGroupSrvProto->setEnabled(false);
    } else {
        WSocketServer->Close();
        for (int i = 0; i < WSocketServer->ClientCount(); ++i)
            WSocketServer->Client(i)->Close();
        ButtonSrvList->setText(Listen);
        CBoxSrvConn->clear();
        RadioGroupSrvProto->setEnabled(true);
        EditSrvSend->setFocus();
    }
}

// The list names the server's clients in order of acceptance and keeps the
// selected label where it can. This full rebuild is the reference; a connect
// or a departure only adds or removes its own item while the list mirrors
// the clients (a thousand rebuilds in one turn froze the window), and falls
// back to the rebuild when it does not (after Close, or a UDP session).
static void rebuildConnectionList(QComboBox* list, TWSocketServer* server,
                                  TWSocketClient* departing)
{
    const QString remembered = list->count() > 0 ? list->currentText() : QString();
    list->clear();
    QStringList labels;
    for (int i = 0; i < server->ClientCount(); ++i) {
        TWSocketClient* client = server->Client(i);
        if (client != departing) labels << peerLabel(client->PeerAddr(), client->PeerPort());
    }
    list->addItems(labels);
    const int index = list->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    list->setCurrentIndex(index >= 0 ? index : (list->count() > 0 ? 0 : -1));
}

static QString labelOf(TWSocketClient* client)
{
    return peerLabel(client->PeerAddr(), client->PeerPort());
}

// The port alone rules out nearly every client: this runs for each one.
static bool bearsLabel(TWSocketClient* client, QStringView address, QStringView port)
{
    return client->PeerPort() == port && client->PeerAddr() == address;
}

static int rowOf(TWSocketServer* server, TWSocketClient* client)
{
    for (int i = 0; i < server->ClientCount(); ++i)
        if (server->Client(i) == client) return i;
    return -1;
}

// The newest client is the server's last; the list held all the others.
static void addConnection(QComboBox* list, TWSocketServer* server, TWSocketClient* client)
{
    const int last = server->ClientCount() - 1;
    if (last < 0 || server->Client(last) != client || list->count() != last ||
        (last > 0 && list->itemText(last - 1) != labelOf(server->Client(last - 1)))) {
        rebuildConnectionList(list, server, nullptr);
        return;
    }
    list->addItem(labelOf(client));
    if (list->currentIndex() < 0) list->setCurrentIndex(0);
}

static void removeConnection(QComboBox* list, TWSocketServer* server, TWSocketClient* departing)
{
    const int row = rowOf(server, departing);
    if (row < 0 || list->count() != server->ClientCount() ||
        list->itemText(row) != labelOf(departing)) {
        rebuildConnectionList(list, server, departing);
        return;
    }
    const int selected = list->currentIndex();
    const QString remembered = list->currentText();
    list->removeItem(row);
    if (selected == row) {
        // Another client may bear the same label (a port used again before
        // the old client's departure was processed): it keeps the selection.
        const qsizetype colon = remembered.lastIndexOf(QLatin1Char(':'));
        const QStringView address = QStringView(remembered).left(colon);
        const QStringView port = QStringView(remembered).mid(colon + 1);
        int same = -1;
        for (int i = 0, at = 0; i < server->ClientCount() && same < 0; ++i) {
            TWSocketClient* client = server->Client(i);
            if (client == departing) continue;
            if (bearsLabel(client, address, port)) same = at;
            ++at;
        }
        list->setCurrentIndex(same >= 0 ? same : (list->count() > 0 ? 0 : -1));
    } else if (list->currentIndex() < 0 && list->count() > 0) {
        list->setCurrentIndex(0);
    }
}

void TForm1::WSocketServerClientConnect(TWSocketClient* client, quint16)
{
    addConnection(CBoxSrvConn, WSocketServer, client);
    connect(client, &TWSocketClient::DataAvailable, this, [this, client](quint16) {
        RunSocketEvent([=, this] { ClientDataAvailable(client); }, [client] { client->Close(); });
    });
}

void TForm1::WSocketServerClientDisconnect(TWSocketClient* client, quint16)
{
    removeConnection(CBoxSrvConn, WSocketServer, client);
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
    const int selected = CBoxSrvConn->currentIndex();
    if (selected < 0) {
        dialogs->ShowMessage(QStringLiteral("Please select %1!").arg(LabelSrvConn->text()));
        return;
    }
    const QByteArray data = ComposeSendData(EditSrvSend->text(), sender == ButtonSrvHex,
                                            ChBoxSrvCR->isChecked(), ChBoxSrvLF->isChecked());
    if (RadioGroupSrvProto->ItemIndex() == 1)
        WSocketServer->CheckSendTo(data); // a datagram that cannot go is not logged
    const QByteArray destination = Cp1251::encode(CBoxSrvConn->currentText());
    const SendLines lines = MakeSendEntries(destination, data, ChBoxSrvLocEcho->isChecked());
    DeliverLine(*MemoSrvString, SrvStringHold, lines.string);
    DeliverLine(*MemoSrvHex, SrvHexHold, lines.hex);

    const int protocol = RadioGroupSrvProto->ItemIndex();
    if (protocol == 0) {
        // The item may name a client that has left and whose departure is
        // not processed yet: refuse rather than touch a stale client.
        TWSocketClient* client =
            selected < WSocketServer->ClientCount() ? WSocketServer->Client(selected) : nullptr;
        if (!client || !client->IsConnected() ||
            peerLabel(client->PeerAddr(), client->PeerPort()) != CBoxSrvConn->currentText())
            throw SocketError(
                QStringLiteral("%1 is no longer connected").arg(CBoxSrvConn->currentText()));
        client->SendStr(data);
    } else if (protocol == 1) {
        const QByteArray label = destination + ':';
        const QHostAddress address(QString::fromLatin1(ExtractDelimitedFields(label, 1, 1, ':')));
        const quint16 port = ExtractDelimitedFields(label, 2, 1, ':').toUShort();
        WSocketServer->SendTo(address, port, data);
    }
    EditSrvSend->clear();
    EditSrvSend->setFocus();
}

bool TForm1::EditSrvSendKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const SendKey target = SendKeyFor(key, shift);
    if (target == SendKey::None) return false;
    (target == SendKey::Hex ? ButtonSrvHex : ButtonSrvString)->click();
    return true;
}

void TForm1::ClientDataAvailable(TWSocketClient* client)
{
    const int count = client->Receive(receiveBuffer.data(), ReceiveBuffer::TcpReadSize);
    if (count <= 0) return;
    LogReceivedBlock({*MemoSrvString, SrvStringHold, *MemoSrvHex, SrvHexHold}, client->PeerAddr(),
                     client->PeerPort().toUShort(), receiveBuffer.block(count));
}

void TForm1::WSocketServerDataAvailable(quint16)
{
    if (WSocketServer->Proto() == QLatin1String("tcp")) return;
    QHostAddress from;
    quint16 port = 0;
    const int count = WSocketServer->ReceiveFrom(receiveBuffer.data(),
                                                 ReceiveBuffer::DatagramReadSize, &from, &port);
    if (count < 0) return; // none pending; 0 is an empty datagram, logged as any other
    const QString address = from.toString();
    LogReceivedBlock({*MemoSrvString, SrvStringHold, *MemoSrvHex, SrvHexHold}, address, port,
                     receiveBuffer.block(count));

    const QString label = peerLabel(address, QString::number(port));
    if (CBoxSrvConn->findText(label, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        CBoxSrvConn->addItem(label);
    if (CBoxSrvConn->count() == 1) CBoxSrvConn->setCurrentIndex(0);
}
