// The client page: one link to a remote peer over TCP or UDP. ButtonConn's
// caption shows the link's state ("Connect" / "Disconnect").
#include "Cp1251.h"
#include "Endpoint.h"
#include "EventShield.h"
#include "RadioGroup.h"
#include "Unit1.h"
#include "UserDialogs.h"
#include "WSocket.h"

#include <QLineEdit>
#include <QPushButton>

void TForm1::connectClientSocket()
{
    const auto abort = [this] { WSocketCli->Close(); };
    connect(WSocketCli, &TWSocket::SessionConnected, this, [this, abort](quint16 error) {
        shieldEvent([this, error] { WSocketCliSessionConnected(error); }, abort);
    });
    connect(WSocketCli, &TWSocket::SessionClosed, this, [this](quint16 error) {
        shieldEvent([this, error] { WSocketCliSessionClosed(error); }, [] {});
    });
    connect(WSocketCli, &TWSocket::DataAvailable, this, [this, abort](quint16 error) {
        shieldEvent([this, error] { WSocketCliDataAvailable(error); }, abort);
    });
}

void TForm1::ButtonConnClick()
{
    if (clientLink->isUp()) {
        WSocketCli->Close();
        clientLink->set(false);
        EditCliSend->setFocus();
        return;
    }
    WSocketCli->Close(); // also cancels an attempt still pending
    WSocketCli->SetProto(chosenProtocol(RadioGroupCliProto) == Protocol::Tcp
                             ? QStringLiteral("tcp")
                             : QStringLiteral("udp"));
    WSocketCli->SetLocalPort(EditCliFromPort->text());
    WSocketCli->SetAddr(EditCliAdr->text());
    WSocketCli->SetPort(EditCliPort->text());
    WSocketCli->Connect();
    EditCliSend->setFocus(); // only once Connect has not failed
}

void TForm1::WSocketCliSessionConnected(quint16 error)
{
    if (error == 10061)
        dialogs->ShowMessage(QStringLiteral("No server available"));
    else if (error != 0)
        dialogs->ShowMessage(QStringLiteral("Can't connect, error #") + QString::number(error));
    else
        clientLink->set(true);
}

void TForm1::WSocketCliSessionClosed(quint16)
{
    clientLink->set(false);
}

void TForm1::RadioGroupCliProtoClick() {}

void TForm1::ButtonCliSendClick(QObject* sender)
{
    if (!clientLink->isUp()) {
        dialogs->ShowMessage(QStringLiteral("Please Connect to Server!"));
        return;
    }
    const QByteArray data = clientPage->composeSend(sender);
    WSocketCli->CheckSendStr(data); // a send that cannot go is not logged
    clientPage->logSend(Cp1251::encode(EditCliAdr->text() + QLatin1Char(':') + EditCliPort->text()),
                        data);
    WSocketCli->SendStr(data);
    clientPage->sendDone(!data.isEmpty()); // empty data sends nothing, not even a datagram
}

bool TForm1::EditCliSendKeyDown(int key, Qt::KeyboardModifiers shift)
{
    return clientPage->sendKeyDown(key, shift);
}

void TForm1::WSocketCliDataAvailable(quint16)
{
    QString address;
    quint16 port = 0;
    int count = 0;
    if (WSocketCli->Proto() != QLatin1String("tcp")) {
        QHostAddress from;
        count = WSocketCli->ReceiveFrom(receiveBuffer.data(), ReceiveBuffer::DatagramReadSize,
                                        &from, &port);
        if (count < 0) return; // none pending; 0 is an empty datagram, logged as any other
        address = peerAddressText(from.toString());
    } else {
        count = WSocketCli->Receive(receiveBuffer.data(), ReceiveBuffer::TcpReadSize);
        if (count <= 0) return;
        address = peerAddressText(WSocketCli->PeerAddr());
        port = WSocketCli->PeerPort().toUShort();
    }
    clientPage->logReceived(address, port, receiveBuffer.block(count));
}
