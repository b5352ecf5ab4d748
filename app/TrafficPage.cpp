#include "app/TrafficPage.h"

#include "app/CaptureLinks.h"
#include "app/LinkEventTexts.h"
#include "app/SendData.h"
#include "app/WindowLayout.h"
#include "log/EntryTimes.h"
#include "panes/BPMemo.h"
#include "widgets/PanePanel.h"
#include "widgets/SendBox.h"
#include "widgets/TitleInFrameGroupBox.h"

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
    placeAsDesigned(widget, name);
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
    : LogPanes(page, paneNames(side)), pageCapture(captureName, trafficLog)
{
    const auto name = [&side](const char* kind, const char* role) {
        return QLatin1String(kind) + side + QLatin1String(role);
    };
    placeAsDesigned(panel(), panel()->objectName());
    followsLog = true;
    stringPane()->ShowLog(trafficLog, LogRendering::String);
    hexPane()->ShowLog(trafficLog, LogRendering::Hex);
    panel()->SetTopHeight(topPaneHeight);

    box = placed(new SendBox(page), name("Edit", "Send"));
    box->setAccessibleName(QStringLiteral("Send"));
    box->setMaxLength(SendBoxMaxLength);

    group =
        placed(new TitleInFrameGroupBox(QStringLiteral("Send"), page), name("GroupBox", "Send"));
    stringSend = placed(new QPushButton(QStringLiteral("String"), group), name("Button", "String"));
    hexSend = placed(new QPushButton(QStringLiteral("HEX"), group), name("Button", "Hex"));
    echoBox = option(QStringLiteral("Loc Echo"), name("ChBox", "LocEcho"), group);
    crBox = option(QStringLiteral("Send CR"), name("ChBox", "CR"), group);
    lfBox = option(QStringLiteral("Send LF"), name("ChBox", "LF"), group);
}

void TrafficPage::logReceived(const PeerName& peer, const LinkEnds& ends, const QByteArray& block)
{
    const qint64 time = nowMicros();
    trafficLog.appendEntry(EntryKind::Receive, peer.text, block, time);
    deliverReceived();
    if (pageCapture.isOn()) logged(peer.text, ends, EntryKind::Receive, block, time);
}

void TrafficPage::deliverReceived()
{
    deliverLogged(*hexPane(), holdOf(hexPane()));
    deliverLogged(*stringPane(), holdOf(stringPane()));
    lineUpSoon();
}

void TrafficPage::logDatagram(const QHostAddress& local, quint16 localPort,
                              const QHostAddress& sender, quint16 port, const QByteArray& block)
{
    const qint64 time = nowMicros();
    const PeerName& peer = datagramSenders.of(sender, port);
    trafficLog.appendEntry(EntryKind::Receive, peer.text, block, time);
    deliverReceived();
    if (!pageCapture.isOn()) return;
    const CaptureLink link{
        {LinkTransport::Udp, captureAddressOf(local, localPort), captureAddressOf(sender, port)}};
    pageCapture.appendDatagram(link, peer.text, time, block, trafficLog.endEntry() - 1);
}

void TrafficPage::logged(const PeerText& peer, const LinkEnds& ends, EntryKind kind,
                         const QByteArray& bytes, qint64 timeMicros)
{
    if (ends.serial == 0 || ends.serial != capturedLink.serial) capturedLink = captureLinkOf(ends);
    pageCapture.append(capturedLink, peer, kind, timeMicros, bytes, trafficLog.endEntry() - 1);
}

void TrafficPage::logEvent(LinkEventKind kind, const QString& text, const LinkEnds* ends)
{
    const qint64 time = nowMicros();
    trafficLog.appendEvent(kind, text, time);
    stringPane()->EventsChanged();
    hexPane()->EventsChanged();
    LinkEvent event{trafficLog.endEntry(), time, kind, text};
    if (ends) {
        event.hasLink = true;
        event.link = captureLinkOf(*ends);
    }
    pageCapture.appendEvent(event);
}

void TrafficPage::logEvent(LinkEventKind kind, const LinkEnds& ends)
{
    logEvent(kind, linkText(ends), &ends);
}

void TrafficPage::pauseCapture()
{
    if (!pageCapture.isOn()) return;
    logEvent(LinkEventKind::CapturePaused, QString());
    pageCapture.pause();
}

void TrafficPage::resumeCapture()
{
    if (!pageCapture.isPaused()) return;
    pageCapture.resume();
    logEvent(LinkEventKind::CaptureResumed, QString());
}

void TrafficPage::send(const QObject* button, const SendTarget& target)
{
    send(button, std::vector<SendTarget>{target});
}

void TrafficPage::send(const QObject* button, const std::vector<SendTarget>& targets)
{
    const QByteArray data = composeSend(button);
    for (const SendTarget& target : targets)
        target.check(data);
    bool dataWent = false;
    for (const SendTarget& target : targets) {
        logSend(target.label, target.ends, data);
        target.send(data);
        dataWent = dataWent || target.emptyGoes || !data.isEmpty();
    }
    if (sendingTemplate && dataWent) templates.sent();
    sendDone(dataWent);
}

void TrafficPage::logSend(const QByteArray& destination, const LinkEnds& ends,
                          const QByteArray& data)
{
    const qint64 time = nowMicros();
    const EntryKind kind = echoBox->isChecked() ? EntryKind::SendEcho : EntryKind::SendLine;
    // The destination the user named: its text tells, not the link.
    const PeerText named{destination};
    trafficLog.appendEntry(kind, named, data, time);
    deliverLogged(*stringPane(), holdOf(stringPane()));
    deliverLogged(*hexPane(), holdOf(hexPane()));
    lineUpSoon();
    if (pageCapture.isOn()) logged(named, ends, kind, data, time);
}

QByteArray TrafficPage::composeSend(const QObject* button) const
{
    if (sendingTemplate) return templates.compose(*box, encoding());
    return composeSendData(box->text(), button == hexSend, crBox->isChecked(), lfBox->isChecked(),
                           encoding());
}

void TrafficPage::sendDone(bool dataWent)
{
    if (dataWent) history.record(box->text());
    box->clear();
    box->setFocus();
}

bool TrafficPage::sendKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const HistoryKey walk = historyKeyFor(key, modifiers);
    if (walk != HistoryKey::None) {
        // At either end nothing changes, and the key is still used.
        const std::optional<QString> text =
            walk == HistoryKey::Older ? history.older(box->text()) : history.newer();
        if (text) box->setText(*text);
        return true;
    }
    const SendKey target = sendKeyFor(key, modifiers);
    if (target == SendKey::None) return false;
    // A template goes where a string would, checked and logged the same way.
    const QScopedValueRollback asTemplate(sendingTemplate, target == SendKey::Template);
    (target == SendKey::Hex ? hexSend : stringSend)->click();
    return true;
}

void TrafficPage::shown()
{
    followIfNotHeld(*stringPane(), holdOf(stringPane()));
    followIfNotHeld(*hexPane(), holdOf(hexPane()));
    lineUpSoon();
    box->setFocus();
}
