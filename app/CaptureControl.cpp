// The window's side of the captures: each page's capture started with the
// window, at each Clear and when capturing is turned on; a lagging capture
// holds back the reads of its page's TCP links; a stopped one is told once;
// datagrams the system dropped and those not captured are counted on the
// page's tab.
#include "CaptureControl.h"

#include "CaptureFolder.h"
#include "CaptureSettingsDialog.h"
#include "Unit1.h"
#include "WSocket.h"
#include "WSocketServer.h"

#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>

QString NotCapturedText(qint64 datagrams)
{
    if (datagrams <= 0) return {};
    return datagrams == 1 ? QStringLiteral("1 datagram not captured")
                          : QStringLiteral("%1 datagrams not captured").arg(datagrams);
}

QString DroppedText(qint64 datagrams)
{
    if (datagrams <= 0) return {};
    return datagrams == 1 ? QStringLiteral("1 datagram dropped by the system")
                          : QStringLiteral("%1 datagrams dropped by the system").arg(datagrams);
}

QString PageTabText(const QString& name, qint64 dropped, qint64 notCaptured)
{
    QStringList lost;
    for (const QString& text : {DroppedText(dropped), NotCapturedText(notCaptured)})
        if (!text.isEmpty()) lost << text;
    if (lost.isEmpty()) return name;
    return QStringLiteral("%1 (%2)").arg(name, lost.join(QStringLiteral(", ")));
}

void TForm1::connectCaptures()
{
    clientPage->capture.lagChanged = [this](bool lagging) { WSocketCli->SetReadPaused(lagging); };
    serverPage->capture.lagChanged = [this](bool lagging) {
        for (int i = 0; i < WSocketServer->ClientCount(); ++i)
            WSocketServer->Client(i)->SetReadPaused(lagging);
    };
    notCapturedShown = new QTimer(this);
    notCapturedShown->setSingleShot(true);
    notCapturedShown->setInterval(200);
    connect(notCapturedShown, &QTimer::timeout, this, [this] { showNotCaptured(); });
    // The system's drops are told by the sockets, as they learn of them.
    const auto showSoon = [this] {
        if (!notCapturedShown->isActive()) notCapturedShown->start();
    };
    connect(WSocketCli, &TWSocket::DatagramsDroppedChanged, this, showSoon);
    connect(WSocketServer, &TWSocketServer::DatagramsDroppedChanged, this, showSoon);
    for (TrafficPage* page : {clientPage.get(), serverPage.get()}) {
        page->capture.stopped = [this](const QString& notice) { dialogs->ShowNotice(notice); };
        page->capture.notCapturedChanged = [this] {
            if (!notCapturedShown->isActive()) notCapturedShown->start();
        };
    }
}

void TForm1::startCaptures()
{
    for (TrafficPage* page : {clientPage.get(), serverPage.get()}) {
        if (captureSettings.enabled)
            startCapture(*page);
        else
            page->capture.stop();
    }
}

void TForm1::startCapture(TrafficPage& page)
{
    page.capture.start(captureSettings.folderInUse());
    pruneCaptures();
}

// Off the window thread: a folder of many captures takes a while to list.
void TForm1::pruneCaptures()
{
    const QString folder = captureSettings.folderInUse();
    const qint64 budget = captureSettings.budgetBytes();
    QStringList inUse;
    for (const TrafficPage* page : {clientPage.get(), serverPage.get()})
        if (page->capture.isOn()) inUse << page->capture.path();
    QThreadPool::globalInstance()->start(
        [folder, budget, inUse] { CaptureFolder::prune(folder, budget, inUse); });
}

void TForm1::showNotCaptured()
{
    PageControl->setTabText(0, PageTabText(QStringLiteral("Client"), WSocketCli->DatagramsDropped(),
                                           clientPage->capture.datagramsNotCaptured()));
    PageControl->setTabText(1,
                            PageTabText(QStringLiteral("Server"), WSocketServer->DatagramsDropped(),
                                        serverPage->capture.datagramsNotCaptured()));
}

// The dialog does not hold the window; its choice applies on OK.
void TForm1::CaptureSettingsClick()
{
    auto* dialog = new CaptureSettingsDialog(
        captureSettings, [this](const QString& start) { return dialogs->AskFolder(start); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { RunAction([&] { ApplyCaptureSettings(dialog->chosen()); }); });
    dialog->open();
}

// Off closes the captures; on, or another folder, starts new ones; a
// smaller budget prunes at once. The choice is kept with the settings.
void TForm1::ApplyCaptureSettings(const CaptureSettings& chosen)
{
    const CaptureSettings before = captureSettings;
    captureSettings = chosen;
    captureSettings.writeTo(moreSettings);
    if (!chosen.enabled)
        startCaptures(); // stops them
    else if (!before.enabled || chosen.folderInUse() != before.folderInUse())
        startCaptures();
    else if (chosen.budgetGiB != before.budgetGiB)
        pruneCaptures();
}
