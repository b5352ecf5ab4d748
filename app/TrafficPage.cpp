#include "TrafficPage.h"

#include "BPMemo.h"
#include "CaptureLinks.h"
#include "EntryTimes.h"
#include "LinkEventTexts.h"
#include "PanePanel.h"
#include "SendBox.h"
#include "SendData.h"
#include "TitleInFrameGroupBox.h"
#include "WindowLayout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

// Room for the largest datagram typed as spaced hex (65,507 × "xx ") and
// then some; the line edit's own default stops at 32,767.
constexpr int SendBoxMaxLength = 1 << 20;

template <typename T> T* placed(T* widget, const QString& name)
{
    PlaceAsDesigned(widget, name);
    return widget;
}

QCheckBox* option(const QString& caption, const QString& name, QWidget* group)
{
    return placed(new QCheckBox(caption, group), name);
}

LogPanes::Names paneNames(const QString& side)
{
    const bool client = side == QLatin1String("Cli");
    return {QLatin1String("Memo") + side + QLatin1String("String"),
            QLatin1String("Memo") + side + QLatin1String("Hex"),
            client ? QStringLiteral("Splitter1") : QStringLiteral("Splitter2"),
            client ? QStringLiteral("Panel1") : QStringLiteral("Panel2")};
}

} // namespace

TrafficPage::TrafficPage(QWidget* page, const QString& side, int topPaneHeight,
                         const QString& captureName)
    : LogPanes(page, paneNames(side)), capture(captureName, log)
{
    const auto name = [&side](const char* kind, const char* role) {
        return QLatin1String(kind) + side + QLatin1String(role);
    };
    PlaceAsDesigned(panel, panel->objectName());
    stringPane->ShowLog(log, LogRendering::String);
    hexPane->ShowLog(log, LogRendering::Hex);
    panel->SetTopHeight(topPaneHeight);

    sendBox = placed(new SendBox(page), name("Edit", "Send"));
    sendBox->setAccessibleName(QStringLiteral("Send"));
    sendBox->setMaxLength(SendBoxMaxLength);

    sendGroup =
        placed(new TitleInFrameGroupBox(QStringLiteral("Send"), page), name("GroupBox", "Send"));
    stringButton =
        placed(new QPushButton(QStringLiteral("String"), sendGroup), name("Button", "String"));
    hexButton = placed(new QPushButton(QStringLiteral("HEX"), sendGroup), name("Button", "Hex"));
    locEcho = option(QStringLiteral("Loc Echo"), name("ChBox", "LocEcho"), sendGroup);
    sendCR = option(QStringLiteral("Send CR"), name("ChBox", "CR"), sendGroup);
    sendLF = option(QStringLiteral("Send LF"), name("ChBox", "LF"), sendGroup);
}

void TrafficPage::logReceived(const QString& address, quint16 port, const QByteArray& block)
{
    LinkEnds ends;
    ends.peerAddress = QHostAddress(address);
    ends.peerPort = port;
    ends.localOpened = false;
    logReceived(peerNameOf(address, port, 0), ends, block);
}

void TrafficPage::logReceived(const PeerName& peer, const LinkEnds& ends, const QByteArray& block)
{
    const qint64 time = nowMicros();
    log.appendEntry(EntryKind::Receive, peer.text, block, time);
    deliverReceived();
    if (capture.isOn()) logged(peer.text, ends, EntryKind::Receive, block, time);
}

void TrafficPage::deliverReceived()
{
    DeliverLogged(*hexPane, hexHold);
    DeliverLogged(*stringPane, stringHold);
}

void TrafficPage::logDatagram(const QHostAddress& local, quint16 localPort,
                              const QHostAddress& sender, quint16 port, const QByteArray& block)
{
    const qint64 time = nowMicros();
    const PeerName& peer = datagramSenders.of(sender, port);
    log.appendEntry(EntryKind::Receive, peer.text, block, time);
    deliverReceived();
    if (!capture.isOn()) return;
    const CaptureLink link{
        {LinkTransport::Udp, captureAddressOf(local, localPort), captureAddressOf(sender, port)}};
    capture.appendDatagram(link, peer.text, time, block, log.endEntry() - 1);
}

void TrafficPage::logged(const PeerText& peer, const LinkEnds& ends, EntryKind kind,
                         const QByteArray& bytes, qint64 timeMicros)
{
    if (ends.serial == 0 || ends.serial != capturedLink.serial) capturedLink = captureLinkOf(ends);
    capture.append(capturedLink, peer, kind, timeMicros, bytes, log.endEntry() - 1);
}

void TrafficPage::logEvent(LinkEventKind kind, const QString& text, const LinkEnds* ends)
{
    const qint64 time = nowMicros();
    log.appendEvent(kind, text, time);
    stringPane->EventsChanged();
    hexPane->EventsChanged();
    LinkEvent event{log.endEntry(), time, kind, text};
    if (ends) {
        event.hasLink = true;
        event.link = captureLinkOf(*ends);
    }
    capture.appendEvent(event);
}

void TrafficPage::logEvent(LinkEventKind kind, const LinkEnds& ends)
{
    logEvent(kind, linkText(ends), &ends);
}

void TrafficPage::pauseCapture()
{
    if (!capture.isOn()) return;
    logEvent(LinkEventKind::CapturePaused, QString());
    capture.pause();
}

void TrafficPage::resumeCapture()
{
    if (!capture.isPaused()) return;
    capture.resume();
    logEvent(LinkEventKind::CaptureResumed, QString());
}

void TrafficPage::send(const QObject* button, const SendTarget& target)
{
    const QByteArray data = composeSend(button);
    target.check(data);
    logSend(target.label, target.ends, data);
    target.send(data);
    const bool dataWent = target.emptyGoes || !data.isEmpty();
    if (sendingTemplate && dataWent) templates.sent();
    sendDone(dataWent);
}

void TrafficPage::logSend(const QByteArray& destination, const LinkEnds& ends,
                          const QByteArray& data)
{
    const qint64 time = nowMicros();
    const EntryKind kind = locEcho->isChecked() ? EntryKind::SendEcho : EntryKind::SendLine;
    // The destination the user named: its text tells, not the link.
    const PeerText named{destination};
    log.appendEntry(kind, named, data, time);
    DeliverLogged(*stringPane, stringHold);
    DeliverLogged(*hexPane, hexHold);
    if (capture.isOn()) logged(named, ends, kind, data, time);
}

QByteArray TrafficPage::composeSend(const QObject* button) const
{
    if (sendingTemplate) return templates.compose(*sendBox, stringPane->Encoding());
    return ComposeSendData(sendBox->text(), button == hexButton, sendCR->isChecked(),
                           sendLF->isChecked(), stringPane->Encoding());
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
    // A template goes where a string would, checked and logged the same way.
    const QScopedValueRollback asTemplate(sendingTemplate, target == SendKey::Template);
    (target == SendKey::Hex ? hexButton : stringButton)->click();
    return true;
}

void TrafficPage::shown()
{
    FollowIfNotHeld(*stringPane, stringHold);
    FollowIfNotHeld(*hexPane, hexHold);
    sendBox->setFocus();
}
