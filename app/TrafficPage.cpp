#include "TrafficPage.h"

#include "BPMemo.h"
#include "PanePanel.h"
#include "SendBox.h"
#include "SendData.h"
#include "TitleInFrameGroupBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace {

const QColor ClAqua(0x00, 0xFF, 0xFF);
const QColor ClMoneyGreen(0xC0, 0xDC, 0xC0);
// Room for the largest datagram typed as spaced hex (65,507 × "xx ") and
// then some; the line edit's own default stops at 32,767.
constexpr int SendBoxMaxLength = 1 << 20;

template <typename T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

TBPMemo* pane(const QString& name, const QString& accessibleName, const QColor& gutter)
{
    auto* memo = named(new TBPMemo, name);
    memo->setAccessibleName(accessibleName);
    memo->SetGutterSize(36);
    memo->SetGutterColor(gutter);
    return memo;
}

QCheckBox* option(const QString& caption, const QString& name, QWidget* group, int top)
{
    auto* box = named(new QCheckBox(caption, group), name);
    box->setGeometry(68, top, 72, 16);
    return box;
}

} // namespace

TrafficPage::TrafficPage(QWidget* page, const QString& side, int topPaneHeight)
{
    const auto name = [&side](const char* kind, const char* role) {
        return QLatin1String(kind) + side + QLatin1String(role);
    };
    stringPane = pane(name("Memo", "String"), QStringLiteral("String log"), ClAqua);
    hexPane = pane(name("Memo", "Hex"), QStringLiteral("Hex log"), ClMoneyGreen);
    splitter = new PaneSplitter(nullptr);
    splitter->setObjectName(side == QLatin1String("Cli") ? QStringLiteral("Splitter1")
                                                         : QStringLiteral("Splitter2"));
    panel = new PanePanel(stringPane, hexPane, splitter, page);
    panel->setObjectName(side == QLatin1String("Cli") ? QStringLiteral("Panel1")
                                                      : QStringLiteral("Panel2"));
    panel->setGeometry(0, 0, 680, 393);
    stringPane->ShowLog(log, LogRendering::String);
    hexPane->ShowLog(log, LogRendering::Hex);
    panel->SetTopHeight(topPaneHeight);
    // A held pane made tall enough for its whole text has no bar left to
    // scroll back to the end with.
    QObject::connect(stringPane, &TBPMemo::OnResize, &paneNotices,
                     [this] { FollowIfAllInView(*stringPane, stringHold); });
    QObject::connect(hexPane, &TBPMemo::OnResize, &paneNotices,
                     [this] { FollowIfAllInView(*hexPane, hexHold); });

    sendBox = named(new SendBox(page), name("Edit", "Send"));
    sendBox->setGeometry(2, 401, 525, 21);
    sendBox->setAccessibleName(QStringLiteral("Send"));
    sendBox->setMaxLength(SendBoxMaxLength);

    sendGroup =
        named(new TitleInFrameGroupBox(QStringLiteral("Send"), page), name("GroupBox", "Send"));
    sendGroup->setGeometry(534, 394, 144, 63);
    stringButton =
        named(new QPushButton(QStringLiteral("String"), sendGroup), name("Button", "String"));
    stringButton->setGeometry(9, 17, 46, 20);
    hexButton = named(new QPushButton(QStringLiteral("HEX"), sendGroup), name("Button", "Hex"));
    hexButton->setGeometry(9, 38, 46, 20);
    locEcho = option(QStringLiteral("Loc Echo"), name("ChBox", "LocEcho"), sendGroup, 12);
    sendCR = option(QStringLiteral("Send CR"), name("ChBox", "CR"), sendGroup, 27);
    sendLF = option(QStringLiteral("Send LF"), name("ChBox", "LF"), sendGroup, 43);
}

void TrafficPage::logReceived(const QString& address, quint16 port, const QByteArray& block)
{
    log.appendReceive(address, port, block);
    DeliverLogged(*hexPane, hexHold);
    DeliverLogged(*stringPane, stringHold);
}

void TrafficPage::logReceived(const PeerName& peer, const QByteArray& block)
{
    logReceived(peer.address, peer.port, block);
}

void TrafficPage::logDatagram(const QHostAddress& sender, quint16 port, const QByteArray& block)
{
    logReceived(datagramSenders.of(sender, port), block);
}

void TrafficPage::send(const QObject* button, const SendTarget& target)
{
    const QByteArray data = composeSend(button);
    target.check(data);
    logSend(target.label, data);
    target.send(data);
    sendDone(target.emptyGoes || !data.isEmpty());
}

void TrafficPage::logSend(const QByteArray& destination, const QByteArray& data)
{
    log.appendSend(destination, data, locEcho->isChecked());
    DeliverLogged(*stringPane, stringHold);
    DeliverLogged(*hexPane, hexHold);
}

QByteArray TrafficPage::composeSend(const QObject* button) const
{
    return ComposeSendData(sendBox->text(), button == hexButton, sendCR->isChecked(),
                           sendLF->isChecked());
}

void TrafficPage::sendDone(bool dataWent)
{
    if (dataWent) history.record(sendBox->text());
    sendBox->clear();
    sendBox->setFocus();
}

bool TrafficPage::sendKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const HistoryKey walk = HistoryKeyFor(key, modifiers);
    if (walk != HistoryKey::None) {
        // At either end nothing changes, and the key is still used.
        const std::optional<QString> text =
            walk == HistoryKey::Older ? history.older(sendBox->text()) : history.newer();
        if (text) sendBox->setText(*text);
        return true;
    }
    const SendKey target = SendKeyFor(key, modifiers);
    if (target == SendKey::None) return false;
    (target == SendKey::Hex ? hexButton : stringButton)->click();
    return true;
}

void TrafficPage::verticalScroll(TBPMemo* pane, int action)
{
    ApplyScrollRule(*pane, pane == stringPane ? stringHold : hexHold, action);
}

void TrafficPage::shown()
{
    FollowIfNotHeld(*stringPane, stringHold);
    FollowIfNotHeld(*hexPane, hexHold);
    sendBox->setFocus();
}

void TrafficPage::clearPanes()
{
    stringPane->Clear();
    hexPane->Clear();
    FollowIfAllInView(*stringPane, stringHold);
    FollowIfAllInView(*hexPane, hexHold);
}

void TrafficPage::arrange(int h)
{
    sendBox->move(sendBox->x(), h - 88);
    sendGroup->move(sendGroup->x(), h - 95);
    panel->resize(panel->width(), h - 96);
    panel->SetTopHeight(panel->height() / 2 - 2);
}
