// Commands beside the designed controls, reached from their context menus:
// the half-close ("Send End of Stream") on the Connect button and on the
// server's connection list, "Send to All" on that list, and "Trusted
// Certificates..." on the client page's protocol group.
#include "ConnectionList.h"
#include "ElidingLabel.h"
#include "RadioGroup.h"
#include "TrustedCertificatesDialog.h"
#include "Unit1.h"
#include "WSocket.h"
#include "WSocketServer.h"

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

} // namespace

void TForm1::buildLinkExtras()
{
    PMCliConn = new QMenu(this);
    PMCliConn->setObjectName(QStringLiteral("PMCliConn"));
    EndOfStreamCli = command(PMCliConn, "EndOfStreamCli", QStringLiteral("Send End of Stream"));
    PMCliConn->addAction(EndOfStreamCli);
    connect(EndOfStreamCli, &QAction::triggered, this,
            [this] { RunAction([this] { EndOfStreamCliClick(); }); });
    ButtonConn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ButtonConn, &QWidget::customContextMenuRequested, PMCliConn, [this] {
        EndOfStreamCli->setEnabled(clientLink->isUp() && WSocketCli->protocol() == Protocol::Tcp &&
                                   !WSocketCli->SendingEnded());
        PMCliConn->popup(QCursor::pos());
    });

    PMSrvConn->addSeparator();
    EndOfStreamSrv = command(PMSrvConn, "EndOfStreamSrv", QStringLiteral("Send End of Stream"));
    PMSrvConn->addAction(EndOfStreamSrv);
    connect(EndOfStreamSrv, &QAction::triggered, this,
            [this] { RunAction([this] { EndOfStreamSrvClick(); }); });
    SendToAllSrv = command(PMSrvConn, "SendToAllSrv", QStringLiteral("Send to All"));
    SendToAllSrv->setCheckable(true);
    PMSrvConn->addAction(SendToAllSrv);
    connect(SendToAllSrv, &QAction::triggered, this,
            [this](bool on) { RunAction([this, on] { SendToAllSrvClick(on); }); });
    connect(PMSrvConn, &QMenu::aboutToShow, this, [this] {
        const std::optional<ConnectionList::Entry> target = connections->selected();
        TWSocketClient* client = target ? target->to.client.data() : nullptr;
        EndOfStreamSrv->setEnabled(client && client->IsConnected() &&
                                   WSocketServer->protocol() == Protocol::Tcp &&
                                   !client->SendingEnded());
        SendToAllSrv->setChecked(SendsToAll());
    });

    TrustedCertificates = command(RadioGroupCliProto, "TrustedCertificatesCli",
                                  QStringLiteral("Trusted Certificates..."));
    RadioGroupCliProto->addAction(TrustedCertificates);
    RadioGroupCliProto->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(TrustedCertificates, &QAction::triggered, this,
            [this] { RunAction([this] { TrustedCertificatesClick(); }); });
}

// Marked before the FIN goes: the peer's answer, logged after, follows it.
void TForm1::EndOfStreamCliClick()
{
    if (!clientLink->isUp()) {
        dialogs->ShowMessage(QStringLiteral("Please Connect to Server!"));
        return;
    }
    if (WSocketCli->SendingEnded()) return;
    const LinkEnds ends = WSocketCli->Ends();
    WSocketCli->SendEndOfStream();
    clientPage->logEvent(LinkEventKind::EndOfStreamSent, ends);
}

void TForm1::EndOfStreamSrvClick()
{
    const std::optional<ConnectionList::Entry> target = connections->selected();
    if (!target || !target->to.client) {
        dialogs->ShowMessage(QStringLiteral("Please select %1!").arg(LabelSrvConn->text()));
        return;
    }
    TWSocketClient* client = target->to.client;
    if (client->SendingEnded()) return;
    client->SendEndOfStream();
    serverPage->logEvent(LinkEventKind::EndOfStreamSent, client->Ends());
}

bool TForm1::SendsToAll() const
{
    return moreSettings.flag(SendToAllKey, false);
}

void TForm1::SendToAllSrvClick(bool on)
{
    moreSettings.setFlag(SendToAllKey, on);
    showSendToAll();
    KeepMoreSettings();
}

// A send that goes to every destination says so where the user sends from.
void TForm1::showSendToAll()
{
    const bool all = SendsToAll();
    SendToAllSrv->setChecked(all);
    serverPage->sendGroup->setTitle(all ? QStringLiteral("Send to All") : QStringLiteral("Send"));
    serverPage->sendGroup->setAccessibleName(serverPage->sendGroup->title());
}

void TForm1::TrustedCertificatesClick()
{
    auto* dialog = new TrustedCertificatesDialog(
        tlsFolder(), [this](const QString& why) { dialogs->ShowError(why); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}
