// The pages' TLS Options and STARTTLS. The client page upgrades its TCP
// link at once (the client speaks first in TLS); the server page arms the
// selected client, whose handshake starts right after the user's next send
// to it, the protocol's last plain reply ("220 Ready to start TLS"), so
// that the client's first TLS bytes are never read as plain ones.
#include "LinkEventTexts.h"
#include "RadioGroup.h"
#include "ServerIdentity.h"
#include "SocketError.h"
#include "TlsOptions.h"
#include "TlsOptionsDialog.h"
#include "TlsSettingKeys.h"
#include "Unit1.h"
#include "WSocket.h"
#include "WSocketServer.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

QAction* addCommand(QWidget* owner, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    owner->addAction(action);
    owner->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
}

} // namespace

void TForm1::buildTlsOptionsMenus()
{
    const auto run = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunAction([this, handler] { (this->*handler)(); }); });
    };
    run(addCommand(RadioGroupCliProto, "TlsOptionsCli", QStringLiteral("TLS Options...")),
        &TForm1::TlsOptionsCliClick);
    run(addCommand(RadioGroupSrvProto, "TlsOptionsSrv", QStringLiteral("TLS Options...")),
        &TForm1::TlsOptionsSrvClick);
    run(addCommand(ButtonConn, "StartTlsCli", QStringLiteral("STARTTLS")),
        &TForm1::StartTlsCliClick);
    QAction* server = PMSrvConn->addAction(QStringLiteral("STARTTLS After Next Send"));
    server->setObjectName(QStringLiteral("StartTlsSrv"));
    run(server, &TForm1::StartTlsSrvClick);
    connect(WSocketCli, &TWSocket::TlsUpgraded, this, &TForm1::WSocketCliTlsUpgraded);
}

void TForm1::TlsOptionsCliClick()
{
    auto* dialog = new TlsOptionsDialog(
        readClientTlsOptions(moreSettings), clientKeyPassphrase,
        [this](const QString& caption) { return dialogs->AskOpenFileName(caption); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        RunAction([this, dialog] {
            clientKeyPassphrase = dialog->passphrase(); // memory only
            keepClientTlsOptions(moreSettings, dialog->clientOptions());
            KeepMoreSettings();
        });
    });
    dialog->open();
}

void TForm1::TlsOptionsSrvClick()
{
    auto* dialog = new TlsOptionsDialog(readServerTlsOptions(moreSettings), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        RunAction([this, dialog] {
            keepServerTlsOptions(moreSettings, dialog->serverOptions());
            KeepMoreSettings();
        });
    });
    dialog->open();
}

void TForm1::StartTlsCliClick()
{
    if (!clientLink->isUp() || WSocketCli->protocol() == Protocol::Udp) {
        dialogs->ShowMessage(QStringLiteral("Please Connect to Server over TCP!"));
        return;
    }
    if (WSocketCli->TlsInfo().isTls()) {
        dialogs->ShowMessage(QStringLiteral("The link is over TLS already"));
        return;
    }
    WSocketCli->StartTls(clientTlsSetup());
    clientPage->logEvent(LinkEventKind::TlsStarted,
                         QStringLiteral("STARTTLS: ") + linkText(WSocketCli->Ends()),
                         &WSocketCli->Ends());
}

// A failed upgrade has closed the link: it is the handshake's failure, not
// the peer's close, and the certificate goes to the user as for a connect.
void TForm1::WSocketCliTlsUpgraded(quint16 error)
{
    if (error == 0) {
        clientPage->logEvent(LinkEventKind::TlsDone, tlsText(WSocketCli->TlsInfo()),
                             &WSocketCli->Ends());
        showClientLinkInfo();
        return;
    }
    clientLink->set(false);
    clientPage->logEvent(
        clientTrustAsked(error) ? LinkEventKind::TrustAsked : LinkEventKind::Failed,
        QStringLiteral("STARTTLS with %1: %2 (%3)")
            .arg(clientTargetText(), WinSockErrorDescription(error), QString::number(error)));
    clientTlsFailed(error);
    showClientLinkInfo();
}

void TForm1::StartTlsSrvClick()
{
    const std::optional<ConnectionList::Entry> target = connections->selected();
    TWSocketClient* client = target ? target->to.client.data() : nullptr;
    if (!client || WSocketServer->protocol() == Protocol::Udp) {
        dialogs->ShowMessage(QStringLiteral("Please select a TCP client!"));
        return;
    }
    if (client->TlsInfo().isTls()) {
        dialogs->ShowMessage(QStringLiteral("The link is over TLS already"));
        return;
    }
    applyServerTlsIdentity(); // an identity that cannot be read is told now
    if (!client->property("startTlsWired").toBool()) {
        client->setProperty("startTlsWired", true);
        connect(client, &TWSocketClient::TlsUpgraded, this,
                [this, client](quint16 error) { ClientTlsUpgraded(client, error); });
    }
    // Kept on the client, so that it goes with it.
    client->setProperty("startTlsArmed", true);
    serverPage->logEvent(
        LinkEventKind::TlsStarted,
        QStringLiteral("STARTTLS with %1 after your next send to it").arg(target->label),
        &client->Ends());
}

void TForm1::startArmedTls(TWSocketClient* client)
{
    if (!client || !client->property("startTlsArmed").toBool()) return;
    client->setProperty("startTlsArmed", false);
    WSocketServer->StartTls(client);
}

void TForm1::ClientTlsUpgraded(TWSocketClient* client, quint16 error)
{
    if (error == 0) {
        showServerLinkInfo(client);
        serverPage->logEvent(LinkEventKind::TlsDone, serverTlsText(client->TlsInfo()),
                             &client->Ends());
        return;
    }
    // Gone already: its departure is this failure, marked once.
    closedByUser.insert(client);
    WSocketServerClientHandshakeFailed(endText(client->Ends().peerAddress, client->Ends().peerPort),
                                       error, {});
}

void TForm1::applyServerTlsIdentity()
{
    const PemIdentity identity = ServerIdentity(moreSettings.value(ServerTlsCertificateKey),
                                                moreSettings.value(ServerTlsKeyKey), tlsFolder());
    WSocketServer->SetTlsIdentity(identity.certificate, identity.key);
    WSocketServer->SetTlsSetup(serverTlsSetupOf(readServerTlsOptions(moreSettings)));
}
