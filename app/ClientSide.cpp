// The client page: one link to a remote peer over TCP or UDP. The caption
// of ButtonConn is the connection state ("Connect" / "Disconnect").
#include "BPMemo.h"
#include "Cp1251.h"
#include "RadioGroup.h"
#include "ReceivePath.h"
#include "SendData.h"
#include "TrafficEntries.h"
#include "Unit1.h"
#include "UserDialogs.h"
#include "WSocket.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString Connect = QStringLiteral("Connect");
const QString Disconnect = QStringLiteral("Disconnect");
} // namespace

void TForm1::connectClientSocket()
{
    const auto abort = [this] { WSocketCli->Close(); };
    connect(WSocketCli, &TWSocket::SessionConnected, this, [this, abort](quint16 error) {
        RunSocketEvent([this, error] { WSocketCliSessionConnected(error); }, abort);
    });
    connect(WSocketCli, &TWSocket::SessionClosed, this, [this](quint16 error) {
        RunSocketEvent([this, error] { WSocketCliSessionClosed(error); }, [] {});
    });
    connect(WSocketCli, &TWSocket::DataAvailable, this, [this, abort](quint16 error) {
        RunSocketEvent([this, error] { WSocketCliDataAvailable(error); }, abort);
    });
}

void TForm1::ButtonConnClick()
{
    if (ButtonConn->text() == Connect) {
        // A settings file can leave neither protocol selected: connect over
        // TCP, and show it.
        if (RadioGroupCliProto->ItemIndex() < 0) RadioGroupCliProto->SetItemIndex(0);
        WSocketCli->Close(); // also cancels an attempt still pending
        WSocketCli->SetProto(RadioGroupCliProto->ItemIndex() == 0 ? QStringLiteral("tcp")
                                                                  : QStringLiteral("udp"));
        WSocketCli->SetLocalPort(EditCliFromPort->text());
        WSocketCli->SetAddr(EditCliAdr->text());
        WSocketCli->SetPort(EditCliPort->text());
        EditCliSend->setFocus(); // the focus returns to the send box even if connect fails
        WSocketCli->Connect();
    } else {
        WSocketCli->Close();
        RadioGroupCliProto->setEnabled(true);
        EditCliSend->setFocus();
    }
}

void TForm1::WSocketCliSessionConnected(quint16 error)
{
    if (error == 10061) {
        dialogs->ShowMessage(QStringLiteral("No server available"));
    } else if (error != 0) {
        dialogs->ShowMessage(QStringLiteral("Can't connect, error #") + QString::number(error));
    } else {
        ButtonConn->setText(Disconnect);
        RadioGroupCliProto->setEnabled(false);
    }
}

void TForm1::WSocketCliSessionClosed(quint16)
{
    ButtonConn->setText(Connect);
    RadioGroupCliProto->setEnabled(true);
}

void TForm1::RadioGroupCliProtoClick() {}

void TForm1::ButtonCliSendClick(QObject* sender)
{
    if (ButtonConn->text() == Connect) {
        dialogs->ShowMessage(QStringLiteral("Please Connect to Server!"));
        return;
    }
    const QByteArray data = ComposeSendData(EditCliSend->text(), sender == ButtonCliHex,
                                            ChBoxCliCR->isChecked(), ChBoxCliLF->isChecked());
    WSocketCli->CheckSendStr(data); // a send that cannot go is not logged
    const QByteArray destination =
        Cp1251::encode(EditCliAdr->text() + QLatin1Char(':') + EditCliPort->text());
    const SendLines lines = MakeSendEntries(destination, data, ChBoxCliLocEcho->isChecked());
    DeliverLine(*MemoCliString, CliStringHold, lines.string);
    DeliverLine(*MemoCliHex, CliHexHold, lines.hex);
    const int protocol = RadioGroupCliProto->ItemIndex();
    if (protocol == 0 || protocol == 1) WSocketCli->SendStr(data);
    EditCliSend->clear();
    EditCliSend->setFocus();
}

bool TForm1::EditCliSendKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const SendKey target = SendKeyFor(key, shift);
    if (target == SendKey::None) return false;
    (target == SendKey::Hex ? ButtonCliHex : ButtonCliString)->click();
    return true;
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
        address = from.toString();
    } else {
        count = WSocketCli->Receive(receiveBuffer.data(), ReceiveBuffer::TcpReadSize);
        if (count <= 0) return;
        address = WSocketCli->PeerAddr();
        port = WSocketCli->PeerPort().toUShort();
    }
    LogReceivedBlock({*MemoCliString, CliStringHold, *MemoCliHex, CliHexHold}, address, port,
                     receiveBuffer.block(count));
}
