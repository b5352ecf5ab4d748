#include "app/ClientSide.h"

#include "app/LinkEventTexts.h"
#include "app/ReceivePath.h"
#include "app/TlsSide.h"
#include "app/TrafficPage.h"
#include "app/UdpSide.h"
#include "app/UserDialogs.h"
#include "net/Endpoint.h"
#include "net/SocketError.h"
#include "net/WSocket.h"
#include "traffic/Cp1251.h"
#include "widgets/SendBox.h"

#include <QLineEdit>
#include <QPushButton>

ClientSide::ClientSide(TWSocket& socket, const ClientControls& cli, TrafficPage& page,
                       ReceiveBuffer& receiveBuffer, UserDialogs& dialogs, TlsSide& tls,
                       UdpSide& udp)
    : socket(socket), cli(cli), page(page), receiveBuffer(receiveBuffer), dialogs(dialogs),
      tls(tls), udp(udp), link(cli.ButtonConn, cli.RadioGroupCliProto, QStringLiteral("Connect"),
                               QStringLiteral("Disconnect"))
{}

void ClientSide::connectClick()
{
    if (link.isUp()) {
        // Down before the closed event it raises, which then is not the peer's.
        link.set(false);
        page.logEvent(LinkEventKind::ClosedByUser, socket.Ends());
        socket.Close();
        page.sendBox()->setFocus();
        return;
    }
    if (socket.IsOpen() && !attempt.isEmpty()) page.logEvent(LinkEventKind::GivenUp, attempt);
    attempt.clear();
    socket.Close(); // also cancels an attempt still pending
    socket.SetProto(link.chosenProtocol());
    socket.SetLocalPort(cli.EditCliFromPort->text());
    socket.SetAddr(cli.EditCliAdr->text());
    socket.SetPort(cli.EditCliPort->text());
    udp.prepareClient();
    const bool stream = socket.protocol() != Protocol::Udp;
    if (socket.protocol() == Protocol::Tls) tls.prepareClient();
    // A UDP "connect" is done before Connect returns.
    if (stream) page.logEvent(LinkEventKind::Connecting, targetText());
    try {
        socket.Connect();
    } catch (const SocketError& error) {
        page.logEvent(LinkEventKind::Failed, failureText(error));
        throw; // to the error box
    }
    if (stream && socket.IsOpen() && !link.isUp()) attempt = targetText();
    page.sendBox()->setFocus(); // only once Connect has not failed
}

void ClientSide::sessionConnected(quint16 error)
{
    attempt.clear();
    logConnected(error);
    if (isTlsCode(error))
        tls.clientFailed(error, [this] {
            if (!link.isUp()) connectClick();
        });
    else if (error == 10061)
        dialogs.ShowMessage(QStringLiteral("No server available"));
    else if (error != 0)
        dialogs.ShowMessage(QStringLiteral("Can't connect, error #") + QString::number(error));
    else
        link.set(true);
    showLinkInfo();
}

void ClientSide::sessionClosed(bool closing)
{
    // Still up: the window is closing, or the peer ended the link.
    if (link.isUp())
        page.logEvent(closing                 ? LinkEventKind::ClosedByUser
                      : socket.EndedByReset() ? LinkEventKind::Reset
                                              : LinkEventKind::ClosedByPeer,
                      socket.Ends());
    link.set(false);
    showLinkInfo();
}

void ClientSide::tlsHandshakeStarted()
{
    page.logEvent(LinkEventKind::TlsStarted, socket.Ends());
}

QString ClientSide::targetText() const
{
    return typedAddressText(cli.EditCliAdr->text()) + QLatin1Char(':') + cli.EditCliPort->text();
}

void ClientSide::logConnected(quint16 error)
{
    if (error != 0) {
        page.logEvent(
            tls.clientTrustAsked(error) ? LinkEventKind::TrustAsked : LinkEventKind::Failed,
            QStringLiteral("%1: %2 (%3)")
                .arg(targetText(), winSockErrorDescription(error), QString::number(error)));
        return;
    }
    page.logEvent(LinkEventKind::Connected, socket.Ends());
    if (socket.protocol() == Protocol::Tls)
        page.logEvent(LinkEventKind::TlsDone, tlsText(socket.TlsInfo()), &socket.Ends());
}

// The connect button's tip tells what the link is while it is up over TLS.
void ClientSide::showLinkInfo()
{
    const TlsLinkInfo& info = socket.TlsInfo();
    cli.ButtonConn->setToolTip(link.isUp() && info.isTls()
                                   ? QStringLiteral("Connected over ") + info.describe()
                                   : QString());
}

void ClientSide::sendClick(QObject* sender)
{
    if (!link.isUp()) {
        dialogs.ShowMessage(QStringLiteral("Please Connect to Server!"));
        return;
    }
    page.send(sender, sendTarget());
}

SendTarget ClientSide::sendTarget()
{
    TWSocket* to = &socket;
    // Empty data sends nothing, not even a datagram.
    return {Cp1251::encode(targetText()), [to](const QByteArray& data) { to->CheckSendStr(data); },
            [to](const QByteArray& data) { to->SendStr(data); }, false, to->Ends()};
}

std::optional<FileTarget> ClientSide::fileTarget()
{
    if (!link.isUp()) {
        dialogs.ShowMessage(QStringLiteral("Please Connect to Server!"));
        return std::nullopt;
    }
    TWSocket* to = &socket;
    return FileTarget{sendTarget(), socket.protocol() == Protocol::Udp,
                      [this] { return link.isUp(); }, [to] { return to->BytesToWrite(); }};
}

void ClientSide::dataAvailable()
{
    if (socket.protocol() == Protocol::Udp)
        receiveDatagram(socket, socket.Ends(), receiveBuffer, page);
    else
        receiveBlock(socket, receiveBuffer, page);
}
