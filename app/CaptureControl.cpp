// The window's side of the captures: each page's capture started with the
// window, at each Clear and when capturing is turned on (paused while it is
// off, then resumed); a lagging capture
// holds back the reads of its page's TCP links; a stopped one is told once;
// datagrams the system dropped and those not captured are counted on the
// page's tab.
#include "CaptureControl.h"

#include "BPMemo.h"
#include "CaptureFolder.h"
#include "CaptureSettingsDialog.h"
#include "Unit1.h"
#include "WSocket.h"
#include "WSocketServer.h"

#include <QDir>
#include <QFileInfo>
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
    clientPage->capture().lagChanged = [this](bool lagging) { WSocketCli->SetReadPaused(lagging); };
    serverPage->capture().lagChanged = [this](bool lagging) {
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
        page->capture().stopped = [this](const QString& notice) { showCaptureNotice(notice); };
        page->capture().folderNotice = [this](const QString& notice) {
            if (folderNoticesShown.contains(notice)) return;
            folderNoticesShown << notice;
            showCaptureNotice(notice);
        };
        // What the panes show of the lost bytes is rendered anew.
        page->capture().bytesLost = [page] {
            page->stringPane()->viewport()->update();
            page->hexPane()->viewport()->update();
        };
        page->capture().notCapturedChanged = [this] {
            if (!notCapturedShown->isActive()) notCapturedShown->start();
        };
    }
}

// Both pages' captures, then one pruning; a cause both pages meet (a folder
// that cannot be written) is told once.
void TForm1::startCaptures()
{
    QStringList notices;
    captureNoticesGathered = &notices;
    for (TrafficPage* page : {clientPage.get(), serverPage.get()}) {
        if (captureSettings.enabled)
            page->capture().start(captureSettings.folderInUse());
        else
            page->capture().stop();
    }
    captureNoticesGathered = nullptr;
    if (captureSettings.enabled) pruneCaptures();
    for (const QString& notice : notices)
        dialogs->ShowNotice(notice);
}

void TForm1::startCapture(TrafficPage& page)
{
    page.capture().start(captureSettings.folderInUse());
    pruneCaptures();
}

void TForm1::showCaptureNotice(const QString& notice)
{
    if (!captureNoticesGathered) {
        dialogs->ShowNotice(notice);
    } else if (!captureNoticesGathered->contains(notice)) {
        *captureNoticesGathered << notice;
    }
}

// Off the window thread: a folder of many captures takes a while to list.
// The live captures, ours and any other copy's, hold their locks.
void TForm1::pruneCaptures()
{
    const QString folder = captureSettings.folderInUse();
    const qint64 budget = captureSettings.budgetBytes();
    QThreadPool::globalInstance()->start([folder, budget] { CaptureFolder::prune(folder, budget); });
}

void TForm1::showNotCaptured()
{
    PageControl->setTabText(0, PageTabText(QStringLiteral("Client"), WSocketCli->DatagramsDropped(),
                                           clientPage->capture().datagramsNotCaptured()));
    PageControl->setTabText(1,
                            PageTabText(QStringLiteral("Server"), WSocketServer->DatagramsDropped(),
                                        serverPage->capture().datagramsNotCaptured()));
}

// The dialog does not hold the window; its choice applies on OK and is
// written with the settings at once.
void TForm1::CaptureSettingsClick()
{
    auto* dialog = new CaptureSettingsDialog(
        captureSettings, [this](const QString& start) { return dialogs->AskFolder(start); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        RunAction([&] {
            ApplyCaptureSettings(dialog->chosen());
            KeepMoreSettings();
        });
    });
    dialog->open();
}

// Off pauses the captures and on again resumes them, each page's file
// marking the gap its panes hold; on in another folder, or another folder,
// starts new ones; a smaller budget prunes at once. The choice is kept with
// the settings.
void TForm1::ApplyCaptureSettings(const CaptureSettings& chosen)
{
    const CaptureSettings before = captureSettings;
    captureSettings = chosen;
    captureSettings.writeTo(moreSettings);
    const QString folder = QDir(chosen.folderInUse()).absolutePath();
    if (!chosen.enabled) {
        for (TrafficPage* page : {clientPage.get(), serverPage.get()})
            page->pauseCapture();
    } else if (!before.enabled) {
        // The folder may have been changed while capturing was off.
        for (TrafficPage* page : {clientPage.get(), serverPage.get()}) {
            if (page->capture().isPaused() &&
                QFileInfo(page->capture().path()).absolutePath() == folder)
                page->resumeCapture();
            else
                startCapture(*page);
        }
    } else if (chosen.folderInUse() != before.folderInUse()) {
        startCaptures();
    } else if (chosen.budgetGiB != before.budgetGiB) {
        pruneCaptures();
    }
}
