// The client page: one link to a remote peer over TCP, UDP or TLS. ButtonConn's
// caption shows the link's state ("Connect" / "Disconnect").
#include "Cp1251.h"
#include "Endpoint.h"
#include "LinkEventTexts.h"
#include "RadioGroup.h"
#include "SocketError.h"
#include "Unit1.h"
#include "UserDialogs.h"
#include "WSocket.h"

#include <QLineEdit>
#include <QPushButton>

// Each event runs under the socket's own guard, which closes it when a
// handler throws.
void TForm1::connectClientSocket()
{
    connect(WSocketCli, &TWSocket::SessionConnected, this, &TForm1::WSocketCliSessionConnected);
    connect(WSocketCli, &TWSocket::SessionClosed, this, &TForm1::WSocketCliSessionClosed);
    connect(WSocketCli, &TWSocket::DataAvailable, this, &TForm1::WSocketCliDataAvailable);
    connect(WSocketCli, &TWSocket::TlsHandshakeStarted, this,
            &TForm1::WSocketCliTlsHandshakeStarted);
}

void TForm1::ButtonConnClick()
{
    if (clientLink->isUp()) {
        // Down before the closed event it raises, which then is not the peer's.
        clientLink->set(false);
        clientPage->logEvent(LinkEventKind::ClosedByUser, WSocketCli->Ends());
        WSocketCli->Close();
        clientPage->sendBox->setFocus();
        return;
    }
    if (WSocketCli->IsOpen() && !clientAttempt.isEmpty())
        clientPage->logEvent(LinkEventKind::GivenUp, clientAttempt);
    clientAttempt.clear();
    WSocketCli->Close(); // also cancels an attempt still pending
    WSocketCli->SetProto(chosenProtocol(RadioGroupCliProto));
    WSocketCli->SetLocalPort(EditCliFromPort->text());
    WSocketCli->SetAddr(EditCliAdr->text());
    WSocketCli->SetPort(EditCliPort->text());
    const bool stream = WSocketCli->protocol() != Protocol::Udp;
    if (WSocketCli->protocol() == Protocol::Tls) prepareClientTls();
    // A UDP "connect" is done before Connect returns.
    if (stream) clientPage->logEvent(LinkEventKind::Connecting, clientTargetText());
    try {
        WSocketCli->Connect();
    } catch (const SocketError& error) {
        clientPage->logEvent(LinkEventKind::Failed, failureText(error));
        throw; // to the error box
    }
    if (stream && WSocketCli->IsOpen() && !clientLink->isUp()) clientAttempt = clientTargetText();
    clientPage->sendBox->setFocus(); // only once Connect has not failed
}

void TForm1::WSocketCliSessionConnected(quint16 error)
{
    clientAttempt.clear();
    logClientConnected(error);
    if (isTlsCode(error))
        clientTlsFailed(error);
    else if (error == 10061)
        dialogs->ShowMessage(QStringLiteral("No server available"));
    else if (error != 0)
        dialogs->ShowMessage(QStringLiteral("Can't connect, error #") + QString::number(error));
    else
        clientLink->set(true);
    showClientLinkInfo();
}

void TForm1::WSocketCliSessionClosed(quint16)
{
    // Still up: the window is closing, or the peer ended the link.
    if (clientLink->isUp())
        clientPage->logEvent(closing                      ? LinkEventKind::ClosedByUser
                             : WSocketCli->EndedByReset() ? LinkEventKind::Reset
                                                          : LinkEventKind::ClosedByPeer,
                             WSocketCli->Ends());
    clientLink->set(false);
    showClientLinkInfo();
}

void TForm1::WSocketCliTlsHandshakeStarted()
{
    clientPage->logEvent(LinkEventKind::TlsStarted, WSocketCli->Ends());
}

QString TForm1::clientTargetText() const
{
    return typedAddressText(EditCliAdr->text()) + QLatin1Char(':') + EditCliPort->text();
}

// A certificate put to the user is a question, not yet a failure.
void TForm1::logClientConnected(quint16 error)
{
    if (error != 0) {
        clientPage->logEvent(
            clientTrustAsked(error) ? LinkEventKind::TrustAsked : LinkEventKind::Failed,
            QStringLiteral("%1: %2 (%3)")
                .arg(clientTargetText(), WinSockErrorDescription(error), QString::number(error)));
        return;
    }
    clientPage->logEvent(LinkEventKind::Connected, WSocketCli->Ends());
    if (WSocketCli->protocol() == Protocol::Tls)
        clientPage->logEvent(LinkEventKind::TlsDone, tlsText(WSocketCli->TlsInfo()),
                             &WSocketCli->Ends());
}

void TForm1::RadioGroupCliProtoClick() {}

void TForm1::ButtonCliSendClick(QObject* sender)
{
    if (!clientLink->isUp()) {
        dialogs->ShowMessage(QStringLiteral("Please Connect to Server!"));
        return;
    }
    clientPage->send(sender, clientSendTarget());
}

// Empty data sends nothing, not even a datagram.
SendTarget TForm1::clientSendTarget()
{
    TWSocket* socket = WSocketCli;
    return {Cp1251::encode(typedAddressText(EditCliAdr->text()) + QLatin1Char(':') +
                           EditCliPort->text()),
            [socket](const QByteArray& data) { socket->CheckSendStr(data); },
            [socket](const QByteArray& data) { socket->SendStr(data); }, false, socket->Ends()};
}

bool TForm1::EditCliSendKeyDown(int key, Qt::KeyboardModifiers shift)
{
    return clientPage->sendKeyDown(key, shift);
}

void TForm1::WSocketCliDataAvailable(quint16)
{
    if (WSocketCli->protocol() == Protocol::Udp)
        receiveDatagram(*WSocketCli, WSocketCli->Ends(), receiveBuffer, *clientPage);
    else
        receiveBlock(*WSocketCli, receiveBuffer, *clientPage);
}
