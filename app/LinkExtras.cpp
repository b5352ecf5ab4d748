/*
 * Adds menu commands to the client's connect button, its protocol group and the server's
 * connection menu, and carries them out. Whether a command is enabled is worked out as its menu
 * opens, from the link's state at that moment, and the handlers check again because the link may
 * change while the menu is up. Send to All has one source, a flag in the settings, from which
 * showSendToAll() updates the server side, the menu mark and the group's title.
 */
#include "app/LinkExtras.h"

#include "app/ConnectionList.h"
#include "app/ElidingLabel.h"
#include "app/FormSettings.h"
#include "app/ServerSide.h"
#include "app/TrafficPage.h"
#include "app/TrustedCertificatesDialog.h"
#include "app/UserDialogs.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "widgets/RadioGroup.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>

namespace {

const QString SendToAllKey = QStringLiteral("Server/SendToAll");

QAction* command(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

bool connected(const ClientControls& cli)
{
    // The button's caption is the connection state here: a changed or translated caption would
    // make the client count as disconnected.
    return cli.ButtonConn->text() == QLatin1String("Disconnect");
}

} // namespace

// The menu handlers capture this object, so it must live as long as the actions can be triggered.
LinkExtras::LinkExtras(QWidget& window, UserDialogs& dialogs, FormSettings& settings,
                       TWSocket& client, const ClientControls& cli, TrafficPage& clientPage,
                       TWSocketServer& server, const ServerControls& srv, TrafficPage& serverPage,
                       ServerSide& serverSide)
    : window(window), dialogs(dialogs), settings(settings), client(client), cli(cli),
      clientPage(clientPage), server(server), srv(srv), serverPage(serverPage),
      serverSide(serverSide)
{
    buildClientMenu(cli);
    buildServerMenu();
}

void LinkExtras::buildClientMenu(const ClientControls& cli)
{
    PMCliConn = new QMenu(&window);
    PMCliConn->setObjectName(QStringLiteral("PMCliConn"));
    EndOfStreamCli = command(PMCliConn, "EndOfStreamCli", QStringLiteral("Send End of Stream"));
    PMCliConn->addAction(EndOfStreamCli);
    connectGuarded(EndOfStreamCli, &QAction::triggered, &window, dialogs,
                   [this] { endOfStreamClientClick(); });
    cli.ButtonConn->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(cli.ButtonConn, &QWidget::customContextMenuRequested, PMCliConn, [this] {
        // this->cli is the member; the plain name would mean the function's parameter, which the
        // lambda does not capture.
        EndOfStreamCli->setEnabled(connected(this->cli) && client.protocol() == Protocol::Tcp &&
                                   !client.SendingEnded());
        PMCliConn->popup(QCursor::pos());
    });

    QAction* trusted = command(cli.RadioGroupCliProto, "TrustedCertificatesCli",
                               QStringLiteral("Trusted Certificates..."));
    cli.RadioGroupCliProto->addAction(trusted);
    cli.RadioGroupCliProto->setContextMenuPolicy(Qt::ActionsContextMenu);
    connectGuarded(trusted, &QAction::triggered, &window, dialogs,
                   [this] { trustedCertificatesClick(); });
}

void LinkExtras::buildServerMenu()
{
    // The menu must already exist under the window with this object name when the constructor
    // runs: findChild() gives null otherwise, and the next line uses the result at once.
    auto* menu = window.findChild<QMenu*>(QStringLiteral("PMSrvConn"));
    menu->addSeparator();
    EndOfStreamSrv = command(menu, "EndOfStreamSrv", QStringLiteral("Send End of Stream"));
    menu->addAction(EndOfStreamSrv);
    connectGuarded(EndOfStreamSrv, &QAction::triggered, &window, dialogs,
                   [this] { endOfStreamServerClick(); });
    SendToAllSrv = command(menu, "SendToAllSrv", QStringLiteral("Send to All"));
    SendToAllSrv->setCheckable(true);
    menu->addAction(SendToAllSrv);
    // Connected to triggered, which setChecked() does not emit, so showSendToAll() can set the
    // mark without coming back here.
    connectGuarded(SendToAllSrv, &QAction::triggered, &window, dialogs,
                   [this] { sendToAllClick(SendToAllSrv->isChecked()); });
    QObject::connect(menu, &QMenu::aboutToShow, &window, [this] {
        const std::optional<ConnectionList::Entry> target = serverSide.connections().selected();
        // Null both when nothing is selected and when the selected entry has no living client, as
        // with a UDP peer.
        TWSocketClient* chosen = target ? target->to.client.data() : nullptr;
        EndOfStreamSrv->setEnabled(chosen && chosen->IsConnected() &&
                                   server.protocol() == Protocol::Tcp && !chosen->SendingEnded());
        SendToAllSrv->setChecked(sendsToAll());
    });
}

// Needs the settings loaded first, as the flag is read from them.
void LinkExtras::loadChoices()
{
    showSendToAll();
}

// Marked before the FIN goes: the peer's answer, logged after, follows it.
void LinkExtras::endOfStreamClientClick()
{
    if (!connected(cli)) {
        dialogs.ShowMessage(QStringLiteral("Please Connect to Server!"));
        return;
    }
    // A second request is dropped quietly, so the end of the stream is sent and logged once.
    if (client.SendingEnded()) return;
    const LinkEnds ends = client.Ends();
    client.SendEndOfStream();
    clientPage.logEvent(LinkEventKind::EndOfStreamSent, ends);
}

void LinkExtras::endOfStreamServerClick()
{
    const std::optional<ConnectionList::Entry> target = serverSide.connections().selected();
    // An entry can be selected without a client behind it, so both are tested.
    if (!target || !target->to.client) {
        dialogs.ShowMessage(QStringLiteral("Please select %1!").arg(srv.LabelSrvConn->text()));
        return;
    }
    TWSocketClient* chosen = target->to.client;
    if (chosen->SendingEnded()) return;
    chosen->SendEndOfStream();
    serverPage.logEvent(LinkEventKind::EndOfStreamSent, chosen->Ends());
}

bool LinkExtras::sendsToAll() const
{
    return settings.more().flag(SendToAllKey, false);
}

// keepMore() comes last because it can throw: by then the flag is set and shown, and the choice
// holds for this run even if it could not be written.
void LinkExtras::sendToAllClick(bool on)
{
    settings.more().setFlag(SendToAllKey, on);
    showSendToAll();
    settings.keepMore();
}

// A send that goes to every destination says so where the user sends from.
void LinkExtras::showSendToAll()
{
    const bool all = sendsToAll();
    serverSide.setSendToAll(all);
    SendToAllSrv->setChecked(all);
    serverPage.sendGroup()->setTitle(all ? QStringLiteral("Send to All") : QStringLiteral("Send"));
    // The accessible name is copied from the title, so a screen reader announces the same
    // destination as the window shows.
    serverPage.sendGroup()->setAccessibleName(serverPage.sendGroup()->title());
}

void LinkExtras::trustedCertificatesClick()
{
    // open() returns at once, so the dialog lives on the heap and deletes itself when closed. Its
    // error callback uses this object, which must outlast it.
    auto* dialog = new TrustedCertificatesDialog(
        settings.folder(), [this](const QString& why) { dialogs.ShowError(why); }, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}
