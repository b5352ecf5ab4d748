// The UDP choices of both pages ("UDP Options..." in each Protocol group's
// menu) and the client page's local address, the drop-down beside From
// Port. All are kept in the more settings and read at each Connect and
// Listen; the dialog's choice applies at once to the socket that is open.
#include "app/UdpSide.h"

#include "app/FormSettings.h"
#include "app/UdpOptionsDialog.h"
#include "app/UdpSettings.h"
#include "app/UserDialogs.h"
#include "app/WindowLayout.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "widgets/RadioGroup.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {
const QString ClientPageKey = QStringLiteral("Client");
const QString ServerPageKey = QStringLiteral("Server");
const QString AnyAddressText = QStringLiteral("Any address");
} // namespace

UdpSide::UdpSide(QWidget& window, UserDialogs& dialogs, FormSettings& settings, TWSocket& client,
                 const ClientControls& cli, TWSocketServer& server, const ServerControls& srv)
    : window(window), dialogs(dialogs), settings(settings), client(client), server(server)
{
    buildLocalAddress(cli);
    addOptionsAction(cli.RadioGroupCliProto, "UdpOptionsCli", true);
    addOptionsAction(srv.RadioGroupSrvProto, "UdpOptionsSrv", false);
}

void UdpSide::buildLocalAddress(const ClientControls& cli)
{
    ButtonCliFromAdr = new QToolButton(cli.EditCliFromPort->parentWidget());
    placeAsDesigned(ButtonCliFromAdr, QStringLiteral("ButtonCliFromAdr"));
    ButtonCliFromAdr->setArrowType(Qt::DownArrow);
    ButtonCliFromAdr->setAutoRaise(true);
    ButtonCliFromAdr->setPopupMode(QToolButton::InstantPopup);
    ButtonCliFromAdr->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // Right after the label as the font draws it, up to the Protocol group.
    const int left = qMax(ButtonCliFromAdr->x(), cli.LabelCliFromPort->geometry().right() + 1);
    ButtonCliFromAdr->setGeometry(left, ButtonCliFromAdr->y(),
                                  qMax(8, cli.RadioGroupCliProto->x() - 1 - left),
                                  ButtonCliFromAdr->height());
    ButtonCliFromAdr->setAccessibleName(QStringLiteral("From Address"));
    auto* menu = new QMenu(ButtonCliFromAdr);
    menu->setObjectName(QStringLiteral("PMCliFromAdr"));
    ButtonCliFromAdr->setMenu(menu);
    auto* choices = new QActionGroup(menu);
    const auto add = [menu, choices](const QString& text, const QString& address) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setData(address);
        choices->addAction(action);
        return action;
    };
    add(AnyAddressText, {})->setChecked(true);
    for (const QString& address : localIPList())
        add(address, address);
    QObject::connect(choices, &QActionGroup::triggered, &window, [this](QAction* chosen) {
        showClientLocalAddress(chosen->data().toString());
        runGuarded(dialogs, [this, chosen] {
            settings.more().setValue(ClientLocalAddressKey, chosen->data().toString());
            settings.keepMore();
        });
    });
    showClientLocalAddress({});
}

QAction* UdpSide::addOptionsAction(RadioGroup* group, const char* name, bool clientPage)
{
    auto* action = new QAction(QStringLiteral("UDP Options..."), group);
    action->setObjectName(QLatin1String(name));
    group->addAction(action);
    group->setContextMenuPolicy(Qt::ActionsContextMenu);
    connectGuarded(action, &QAction::triggered, &window, dialogs,
                   [this, clientPage] { optionsClick(clientPage); });
    return action;
}

QString UdpSide::clientLocalAddress() const
{
    return ButtonCliFromAdr->property("address").toString();
}

// The choice in the button's tip and accessible description; one the host
// no longer has stays listed, to be seen and changed.
void UdpSide::showClientLocalAddress(const QString& address)
{
    QMenu* menu = ButtonCliFromAdr->menu();
    QAction* match = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toString() == address) match = action;
    if (!match) {
        match = menu->addAction(address);
        match->setCheckable(true);
        match->setData(address);
        menu->actions().first()->actionGroup()->addAction(match);
    }
    match->setChecked(true);
    ButtonCliFromAdr->setProperty("address", address);
    const QString shown = address.isEmpty() ? AnyAddressText : address;
    ButtonCliFromAdr->setToolTip(QStringLiteral("Local address to connect from: ") + shown);
    ButtonCliFromAdr->setAccessibleDescription(shown);
}

void UdpSide::loadChoices()
{
    showClientLocalAddress(settings.more().value(ClientLocalAddressKey));
}

void UdpSide::prepareClient()
{
    client.SetLocalAddr(clientLocalAddress());
    client.SetUdpOptions(readUdpOptions(settings.more(), ClientPageKey));
}

void UdpSide::prepareServer()
{
    server.SetUdpOptions(readUdpOptions(settings.more(), ServerPageKey));
}

// The dialog does not hold the window. On OK the choice is kept first, so
// that one the open socket refuses (a group the interface cannot join) is
// still the user's for the next Connect or Listen, and then applied.
void UdpSide::optionsClick(bool clientPage)
{
    const QString page = clientPage ? ClientPageKey : ServerPageKey;
    auto* dialog = new UdpOptionsDialog(readUdpOptions(settings.more(), page),
                                        clientPage ? QStringLiteral("Cli") : QStringLiteral("Srv"),
                                        clientPage, multicastInterfaces(), &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connectGuarded(dialog, &QDialog::accepted, &window, dialogs, [this, dialog, clientPage, page] {
        const UdpOptions chosen = dialog->chosen();
        writeUdpOptions(settings.more(), page, chosen);
        settings.keepMore();
        if (clientPage)
            client.SetUdpOptions(chosen);
        else
            server.SetUdpOptions(chosen);
    });
    dialog->open();
}
