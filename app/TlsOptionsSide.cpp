/*
 * Puts the TLS options and STARTTLS commands into the menus of existing controls and carries them
 * out. An options dialog writes to the settings only when accepted, and those are read afresh
 * whenever TlsSide prepares a setup, so a link already up is not touched. The client's upgrade
 * runs from click to StartTls to the TlsUpgraded signal; the server's click only sets a property
 * on the chosen client, and the handshake waits for the sentTo hook. The connections and the hook
 * capture this object, so it has to live as long as they can fire.
 */
#include "app/TlsOptionsSide.h"

#include "app/ClientSide.h"
#include "app/FormSettings.h"
#include "app/LinkEventTexts.h"
#include "app/ServerSide.h"
#include "app/TlsOptions.h"
#include "app/TlsOptionsDialog.h"
#include "app/TlsSide.h"
#include "app/TrafficPage.h"
#include "app/UserDialogs.h"
#include "net/SocketError.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "widgets/RadioGroup.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace {

// The owner widget becomes the action's parent and, through ActionsContextMenu, shows its own
// actions on a right click. TlsSide adds its certificate entries to the server's protocol group in
// the same way, so both sets appear in one menu.
QAction* addCommand(QWidget* owner, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    owner->addAction(action);
    owner->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
}

} // namespace

TlsOptionsSide::TlsOptionsSide(QWidget& window, UserDialogs& dialogs, FormSettings& settings,
                               TlsSide& tls, TWSocket& client, const ClientControls& cli,
                               TrafficPage& clientPage, ClientSide& clientSide,
                               TWSocketServer& server, const ServerControls& srv,
                               TrafficPage& serverPage, ServerSide& serverSide)
    : window(window), dialogs(dialogs), settings(settings), tls(tls), client(client),
      clientPage(clientPage), clientSide(clientSide), server(server), serverPage(serverPage),
      serverSide(serverSide)
{
    // Ties an action to one of the click methods through connectGuarded, with the window as the
    // receiver. It is used only inside this constructor, but the connections it makes last longer
    // and hold this.
    const auto run = [this, &window](QAction* action, void (TlsOptionsSide::*handler)()) {
        connectGuarded(action, &QAction::triggered, &window, this->dialogs,
                       [this, handler] { (this->*handler)(); });
    };
    run(addCommand(cli.RadioGroupCliProto, "TlsOptionsCli", QStringLiteral("TLS Options...")),
        &TlsOptionsSide::clientOptionsClick);
    run(addCommand(srv.RadioGroupSrvProto, "TlsOptionsSrv", QStringLiteral("TLS Options...")),
        &TlsOptionsSide::serverOptionsClick);
    run(addCommand(cli.ButtonConn, "StartTlsCli", QStringLiteral("STARTTLS")),
        &TlsOptionsSide::clientStartTlsClick);
    // The menu is looked up by object name, so it has to exist before this object is made; without
    // it the server page has no STARTTLS entry, while the rest works.
    if (auto* menu = window.findChild<QMenu*>(QStringLiteral("PMSrvConn"))) {
        QAction* armed = menu->addAction(QStringLiteral("STARTTLS After Next Send"));
        armed->setObjectName(QStringLiteral("StartTlsSrv"));
        run(armed, &TlsOptionsSide::serverStartTlsClick);
    }
    // This is an assignment, not a connection: setting sentTo again elsewhere would replace it,
    // and armed clients would then never start their handshake.
    serverSide.sentTo = [this](TWSocketClient* to) { startArmed(to); };
    // The client page uses one socket object throughout, so a single connection serves every
    // upgrade; the server's clients are wired one by one in serverStartTlsClick.
    QObject::connect(&client, &TWSocket::TlsUpgraded, &window,
                     [this](quint16 error) { clientUpgraded(error); });
}

void TlsOptionsSide::clientOptionsClick()
{
    // open() returns at once, so the dialog lives on the heap and deletes itself on closing. That
    // deletion is deferred to the event loop, which lets the accepted handler still read the
    // controls.
    auto* dialog = new TlsOptionsDialog(
        readClientTlsOptions(settings.more()), tls.clientKeyPassphrase(),
        [this](const QString& caption) { return dialogs.AskOpenFileName(caption); }, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Runs on OK only, so Cancel drops a typed passphrase too. The passphrase goes to TlsSide by
    // itself because ClientTlsOptions, which is written to the settings, has no field for it.
    connectGuarded(dialog, &QDialog::accepted, &window, dialogs, [this, dialog] {
        tls.setClientKeyPassphrase(dialog->passphrase()); // memory only
        keepClientTlsOptions(settings.more(), dialog->clientOptions());
        settings.keepMore();
    });
    dialog->open();
}

void TlsOptionsSide::serverOptionsClick()
{
    auto* dialog = new TlsOptionsDialog(readServerTlsOptions(settings.more()), &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The new choices reach the server when TlsSide::prepareServerIdentity next runs: from
    // prepareServer, or when a client is armed for STARTTLS.
    connectGuarded(dialog, &QDialog::accepted, &window, dialogs, [this, dialog] {
        keepServerTlsOptions(settings.more(), dialog->serverOptions());
        settings.keepMore();
    });
    dialog->open();
}

void TlsOptionsSide::clientStartTlsClick()
{
    // TLS needs an ordered byte stream, so a UDP page is turned away with the same message as a
    // link that is down.
    if (!clientSide.isUp() || client.protocol() == Protocol::Udp) {
        dialogs.ShowMessage(QStringLiteral("Please Connect to Server over TCP!"));
        return;
    }
    if (client.TlsInfo().isTls()) {
        dialogs.ShowMessage(QStringLiteral("The link is over TLS already"));
        return;
    }
    // clientSetup() is evaluated first and throws when the certificate or key cannot be loaded;
    // StartTls is then not called, nothing is logged as started, and the plain link stays as it
    // was. It also uses up a trust given once for this address.
    client.StartTls(tls.clientSetup());
    clientPage.logEvent(LinkEventKind::TlsStarted,
                        QStringLiteral("STARTTLS: ") + linkText(client.Ends()), &client.Ends());
}

// A failed upgrade has closed the link: it is the handshake's failure, not
// the peer's close, and the certificate goes to the user as for a connect.
void TlsOptionsSide::clientUpgraded(quint16 error)
{
    // Zero means the handshake is done; the log and the link info then take their texts from the
    // socket's present TLS state.
    if (error == 0) {
        clientPage.logEvent(LinkEventKind::TlsDone, tlsText(client.TlsInfo()), &client.Ends());
        clientSide.showLinkInfo();
        return;
    }
    clientSide.upgradeFailed();
    // clientTrustAsked is the same test clientFailed makes below, so the log says TrustAsked just
    // when the trust dialog opens. All three texts go into one arg() call, so a "%2" inside the
    // target's text is not taken for a placeholder.
    clientPage.logEvent(
        tls.clientTrustAsked(error) ? LinkEventKind::TrustAsked : LinkEventKind::Failed,
        QStringLiteral("STARTTLS with %1: %2 (%3)")
            .arg(clientSide.targetText(), winSockErrorDescription(error), QString::number(error)));
    // With a certificate to decide on, this callback runs only after the user trusts it, maybe
    // much later; a link brought up meanwhile is left alone. It connects again but does not repeat
    // STARTTLS.
    tls.clientFailed(error, [this] {
        if (!clientSide.isUp()) clientSide.connectClick();
    });
    clientSide.showLinkInfo();
}

void TlsOptionsSide::serverStartTlsClick()
{
    // No selection and an entry whose client pointer is null both end as a null chosen, so one
    // check below covers them.
    const std::optional<ConnectionList::Entry> target = serverSide.connections().selected();
    TWSocketClient* chosen = target ? target->to.client.data() : nullptr;
    if (!chosen || server.protocol() == Protocol::Udp) {
        dialogs.ShowMessage(QStringLiteral("Please select a TCP client!"));
        return;
    }
    if (chosen->TlsInfo().isTls()) {
        dialogs.ShowMessage(QStringLiteral("The link is over TLS already"));
        return;
    }
    // Done before arming, so a failure leaves the client unarmed and nothing logged. It also hands
    // the server the current TLS options, including changes made since Listen.
    tls.prepareServerIdentity(); // an identity that cannot be read is told now
    // A client can be armed more than once, but is connected only the first time; otherwise each
    // further arming would add a connection, and one upgrade would be reported several times.
    if (!chosen->property("startTlsWired").toBool()) {
        chosen->setProperty("startTlsWired", true);
        QObject::connect(chosen, &TWSocketClient::TlsUpgraded, &window,
                         [this, chosen](quint16 error) { serverClientUpgraded(chosen, error); });
    }
    // Kept on the client, so that it goes with it.
    chosen->setProperty("startTlsArmed", true);
    serverPage.logEvent(
        LinkEventKind::TlsStarted,
        QStringLiteral("STARTTLS with %1 after your next send to it").arg(target->label),
        &chosen->Ends());
}

// Called through sentTo with the client just sent to. A property that was never set reads as
// false, so clients that were not armed return here.
void TlsOptionsSide::startArmed(TWSocketClient* to)
{
    if (!to || !to->property("startTlsArmed").toBool()) return;
    // Cleared before the handshake starts, so one arming starts one handshake and later sends go
    // out without another.
    to->setProperty("startTlsArmed", false);
    server.StartTls(to);
}

// A failure is told as the TLS server's failed handshakes are; the client
// is gone then.
void TlsOptionsSide::serverClientUpgraded(TWSocketClient* upgraded, quint16 error)
{
    if (error == 0) {
        serverSide.showLinkInfo(upgraded);
        serverPage.logEvent(LinkEventKind::TlsDone, serverTlsText(upgraded->TlsInfo()),
                            &upgraded->Ends());
        return;
    }
    // The peer is named from the link's ends rather than by its label in the connection list.
    serverSide.handshakeFailed(endText(upgraded->Ends().peerAddress, upgraded->Ends().peerPort),
                               error, {});
}
