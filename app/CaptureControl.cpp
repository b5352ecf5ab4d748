#include "app/CaptureControl.h"

#include "app/CaptureSettingsDialog.h"
#include "app/CaptureWindow.h"
#include "app/FormSettings.h"
#include "app/PcapngExportJob.h"
#include "app/TrafficPage.h"
#include "app/UserDialogs.h"
#include "capture/CaptureFolder.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "panes/BPMemo.h"

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <stdexcept>

namespace {

// "312 datagrams not captured" (one: "1 datagram not captured"); empty for none.
QString notCapturedText(qint64 datagrams)
{
    if (datagrams <= 0) return {};
    return datagrams == 1 ? QStringLiteral("1 datagram not captured")
                          : QStringLiteral("%1 datagrams not captured").arg(datagrams);
}

// "40 datagrams dropped by the system" (one: "1 datagram dropped by the
// system"): those the system dropped before the page could read them.
// Empty for none.
QString droppedText(qint64 datagrams)
{
    if (datagrams <= 0) return {};
    return datagrams == 1 ? QStringLiteral("1 datagram dropped by the system")
                          : QStringLiteral("%1 datagrams dropped by the system").arg(datagrams);
}

// A page's tab: its name, and after it in brackets what it lost, if anything
// ("Server (40 datagrams dropped by the system, 3 datagrams not captured)").
QString pageTabText(const QString& name, qint64 dropped, qint64 notCaptured)
{
    QStringList lost;
    for (const QString& text : {droppedText(dropped), notCapturedText(notCaptured)})
        if (!text.isEmpty()) lost << text;
    if (lost.isEmpty()) return name;
    return QStringLiteral("%1 (%2)").arg(name, lost.join(QStringLiteral(", ")));
}

} // namespace

CaptureControl::CaptureControl(QWidget& window, UserDialogs& dialogs, FormSettings& settings,
                               QTabWidget* pages, TrafficPage& clientPage, TrafficPage& serverPage,
                               TWSocket& client, TWSocketServer& server)
    : window(window), dialogs(dialogs), settings(settings), pages(pages), clientPage(clientPage),
      serverPage(serverPage), client(client), server(server)
{
    clientPage.capture().lagChanged = [this](bool lagging) { this->client.SetReadPaused(lagging); };
    serverPage.capture().lagChanged = [this](bool lagging) {
        for (int i = 0; i < this->server.ClientCount(); ++i)
            this->server.Client(i)->SetReadPaused(lagging);
    };
    notCapturedShown = new QTimer(&window);
    notCapturedShown->setSingleShot(true);
    notCapturedShown->setInterval(200);
    QObject::connect(notCapturedShown, &QTimer::timeout, &window, [this] { showNotCaptured(); });
    // The system's drops are told by the sockets, as they learn of them.
    const auto showSoon = [this] {
        if (!notCapturedShown->isActive()) notCapturedShown->start();
    };
    QObject::connect(&client, &TWSocket::DatagramsDroppedChanged, &window, showSoon);
    QObject::connect(&server, &TWSocketServer::DatagramsDroppedChanged, &window, showSoon);
    for (TrafficPage* page : {&clientPage, &serverPage}) {
        page->capture().stopped = [this](const QString& notice) { showNotice(notice); };
        page->capture().folderNotice = [this](const QString& notice) {
            if (folderNoticesShown.contains(notice)) return;
            folderNoticesShown << notice;
            showNotice(notice);
        };
        // What the panes show of the lost bytes is rendered anew.
        page->capture().bytesLost = [page] {
            page->stringPane()->viewport()->update();
            page->hexPane()->viewport()->update();
        };
        page->capture().notCapturedChanged = showSoon;
    }
}

void CaptureControl::startAll()
{
    const CaptureSettings& chosen = settings.captures();
    QStringList notices;
    noticesGathered = &notices;
    for (TrafficPage* page : {&clientPage, &serverPage}) {
        if (chosen.enabled)
            page->capture().start(chosen.folderInUse());
        else
            page->capture().stop();
    }
    noticesGathered = nullptr;
    if (chosen.enabled) prune();
    for (const QString& notice : notices)
        dialogs.ShowNotice(notice);
}

// The record is never cleared: a new capture starts, the old one whole.
void CaptureControl::startAnew(TrafficPage& page)
{
    if (settings.captures().enabled)
        start(page);
    else
        page.capture().stop(); // a paused capture ends with what the panes held
}

void CaptureControl::start(TrafficPage& page)
{
    page.capture().start(settings.captures().folderInUse());
    prune();
}

void CaptureControl::showNotice(const QString& notice)
{
    if (!noticesGathered) {
        dialogs.ShowNotice(notice);
    } else if (!noticesGathered->contains(notice)) {
        *noticesGathered << notice;
    }
}

// Off the window thread: a folder of many captures takes a while to list.
// The live captures, ours and any other copy's, hold their locks.
void CaptureControl::prune()
{
    const QString folder = settings.captures().folderInUse();
    const qint64 budget = settings.captures().budgetBytes();
    QThreadPool::globalInstance()->start(
        [folder, budget] { CaptureFolder::prune(folder, budget); });
}

void CaptureControl::showNotCaptured()
{
    pages->setTabText(0, pageTabText(QStringLiteral("Client"), client.DatagramsDropped(),
                                     clientPage.capture().datagramsNotCaptured()));
    pages->setTabText(1, pageTabText(QStringLiteral("Server"), server.DatagramsDropped(),
                                     serverPage.capture().datagramsNotCaptured()));
}

// The dialog does not hold the window; its choice applies on OK and is
// written with the settings at once.
void CaptureControl::settingsClick()
{
    auto* dialog = new CaptureSettingsDialog(
        settings.captures(), [this](const QString& start) { return dialogs.AskFolder(start); },
        &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, &window, [this, dialog] {
        runGuarded(dialogs, [&] {
            apply(dialog->chosen());
            settings.keepMore();
        });
    });
    dialog->open();
}

// Off pauses the captures and on again resumes them, each page's file
// marking the gap its panes hold; on in another folder, or another folder,
// starts new ones; a smaller budget prunes at once. The choice is kept with
// the settings.
void CaptureControl::apply(const CaptureSettings& chosen)
{
    const CaptureSettings before = settings.captures();
    settings.setCaptures(chosen);
    const QString folder = QDir(chosen.folderInUse()).absolutePath();
    if (!chosen.enabled) {
        for (TrafficPage* page : {&clientPage, &serverPage})
            page->pauseCapture();
    } else if (!before.enabled) {
        // The folder may have been changed while capturing was off.
        for (TrafficPage* page : {&clientPage, &serverPage}) {
            if (page->capture().isPaused() &&
                QFileInfo(page->capture().path()).absolutePath() == folder)
                page->resumeCapture();
            else
                start(*page);
        }
    } else if (chosen.folderInUse() != before.folderInUse()) {
        startAll();
    } else if (chosen.budgetGiB != before.budgetGiB) {
        prune();
    }
}

void CaptureControl::openClick()
{
    const QString path = dialogs.AskOpenCaptureName(CaptureFolder::defaultPath());
    if (!path.isEmpty()) open(path);
}

CaptureWindow* CaptureControl::open(const QString& path)
{
    return CaptureWindow::open(path, dialogs, &window);
}

void CaptureControl::openAll(const QStringList& paths)
{
    for (const QString& path : paths)
        runGuarded(dialogs, [this, &path] { open(path); });
}

// The capture the page is writing; none when capturing is off.
void CaptureControl::exportPcapng(const TrafficPage& page)
{
    const QString path = page.capture().path();
    if (path.isEmpty()) throw std::runtime_error("This page has no capture to export");
    exportCaptureAsPcapng(&window, dialogs, path);
}
