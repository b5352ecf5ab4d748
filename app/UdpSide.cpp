// The UDP choices of both pages ("UDP Options..." in each Protocol group's
// menu) and the client page's local address, the drop-down beside From
// Port. All are kept in the more settings and read at each Connect and
// Listen; the dialog's choice applies at once to the socket that is open.
#include "RadioGroup.h"
#include "UdpOptionsDialog.h"
#include "UdpSettings.h"
#include "Unit1.h"
#include "WSocket.h"
#include "WSocketServer.h"
#include "WindowLayout.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {
const QString ClientPageKey = QStringLiteral("Client");
const QString ServerPageKey = QStringLiteral("Server");
const QString AnyAddressText = QStringLiteral("Any address");
} // namespace

void TForm1::buildUdpControls()
{
    ButtonCliFromAdr = new QToolButton(TabSheet1);
    PlaceAsDesigned(ButtonCliFromAdr, QStringLiteral("ButtonCliFromAdr"));
    ButtonCliFromAdr->setArrowType(Qt::DownArrow);
    ButtonCliFromAdr->setAutoRaise(true);
    ButtonCliFromAdr->setPopupMode(QToolButton::InstantPopup);
    ButtonCliFromAdr->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // Right after the label as the font draws it, up to the Protocol group.
    const int left = qMax(ButtonCliFromAdr->x(), LabelCliFromPort->geometry().right() + 1);
    ButtonCliFromAdr->setGeometry(left, ButtonCliFromAdr->y(),
                                  qMax(8, RadioGroupCliProto->x() - 1 - left),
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
    for (const QString& address : LocalIPList())
        add(address, address);
    connect(choices, &QActionGroup::triggered, this, [this](QAction* chosen) {
        showClientLocalAddress(chosen->data().toString());
        RunAction([this, chosen] {
            moreSettings.setValue(ClientLocalAddressKey, chosen->data().toString());
            KeepMoreSettings();
        });
    });
    showClientLocalAddress({});

    const auto optionsAction = [this](RadioGroup* group, const char* name, bool client) {
        auto* action = new QAction(QStringLiteral("UDP Options..."), group);
        action->setObjectName(QLatin1String(name));
        group->addAction(action);
        group->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(action, &QAction::triggered, this,
                [this, client] { RunAction([this, client] { UdpOptionsClick(client); }); });
        return action;
    };
    UdpOptionsCli = optionsAction(RadioGroupCliProto, "UdpOptionsCli", true);
    UdpOptionsSrv = optionsAction(RadioGroupSrvProto, "UdpOptionsSrv", false);
}

QString TForm1::ClientLocalAddress() const
{
    return ButtonCliFromAdr->property("address").toString();
}

// The choice in the button's tip and accessible description; one the host
// no longer has stays listed, to be seen and changed.
void TForm1::showClientLocalAddress(const QString& address)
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

void TForm1::loadUdpChoices()
{
    showClientLocalAddress(moreSettings.value(ClientLocalAddressKey));
}

void TForm1::prepareClientUdp()
{
    WSocketCli->SetLocalAddr(ClientLocalAddress());
    WSocketCli->SetUdpOptions(readUdpOptions(moreSettings, ClientPageKey));
}

void TForm1::prepareServerUdp()
{
    WSocketServer->SetUdpOptions(readUdpOptions(moreSettings, ServerPageKey));
}

// The dialog does not hold the window. On OK the choice is kept first, so
// that one the open socket refuses (a group the interface cannot join) is
// still the user's for the next Connect or Listen, and then applied.
void TForm1::UdpOptionsClick(bool clientPage)
{
    const QString page = clientPage ? ClientPageKey : ServerPageKey;
    auto* dialog = new UdpOptionsDialog(readUdpOptions(moreSettings, page),
                                        clientPage ? QStringLiteral("Cli") : QStringLiteral("Srv"),
                                        clientPage, multicastInterfaces(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, clientPage, page] {
        RunAction([&] {
            const UdpOptions chosen = dialog->chosen();
            writeUdpOptions(moreSettings, page, chosen);
            KeepMoreSettings();
            if (clientPage)
                WSocketCli->SetUdpOptions(chosen);
            else
                WSocketServer->SetUdpOptions(chosen);
        });
    });
    dialog->open();
}
