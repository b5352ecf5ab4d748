// The main window's pane menus: the shared ones (PaneMenus) on the page
// shown, and what only live pages offer: clearing, opening a capture in a
// window of its own, exporting and setting up the page's capture.
#include "CaptureFolder.h"
#include "CaptureWindow.h"
#include "PaneMenus.h"
#include "PcapngExportJob.h"
#include "Unit1.h"

#include <QKeyEvent>
#include <stdexcept>

void TForm1::buildPaneMenus()
{
    paneMenus = new PaneMenus(this, *dialogs,
                              {QString(), QStringLiteral("PMMemo"), QStringLiteral("FindDialog"),
                               [this]() -> LogPanes& { return ShownPage(); },
                               [this] { ClearCliClick(); }, [this] { KeepMoreSettings(); }});
    paneMenus->addSeparator();
    paneMenus->addItem(QStringLiteral("OpenCapture"), QStringLiteral("Open Capture..."),
                       [this] { OpenCaptureClick(); });
    paneMenus->addItem(QStringLiteral("ExportPcapng"), QStringLiteral("Export as pcapng..."),
                       [this] { ExportPcapngClick(); });
    paneMenus->addItem(QStringLiteral("CaptureSettings"), QStringLiteral("Capture Settings..."),
                       [this] { CaptureSettingsClick(); });
    paneMenus->attach(*clientPage);
    paneMenus->attach(*serverPage);
}

QString TForm1::SD1FileName() const
{
    return paneMenus->lastSaveName();
}

void TForm1::FindinthisMemoCliClick(QObject* sender)
{
    paneMenus->findInThis(sender != paneMenus->findInThisItem(false));
}

void TForm1::FindDialogFind()
{
    paneMenus->find();
}

void TForm1::FindinHexMemoClick()
{
    paneMenus->locateInOther(false);
}

void TForm1::FindinStringMemoClick()
{
    paneMenus->locateInOther(true);
}

void TForm1::SavetoFileStrClick()
{
    paneMenus->saveWhole(false);
}

void TForm1::SaveSelectedtoFileStrClick()
{
    paneMenus->saveSelected(false);
}

void TForm1::CopyStrClick()
{
    paneMenus->copy(false);
}

void TForm1::SelectAllStrClick()
{
    paneMenus->selectAll(false);
}

void TForm1::SavetoFileHexClick()
{
    paneMenus->saveWhole(true);
}

void TForm1::SaveSelectedtoFileHexClick()
{
    paneMenus->saveSelected(true);
}

void TForm1::CopyHexClick()
{
    paneMenus->copy(true);
}

void TForm1::SelectAllHexClick()
{
    paneMenus->selectAll(true);
}

void TForm1::FindKeyPressed()
{
    paneMenus->findKey();
}

void TForm1::FindNextKeyPressed()
{
    paneMenus->findNextKey();
}

void TForm1::SaveKeyPressed()
{
    paneMenus->saveKey();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (!paneMenus->closeFindOnEscape(event)) QWidget::keyPressEvent(event);
}

// A held pane keeps its pending entries: emptied, it follows again and shows
// them. The record is never cleared: a new capture starts, the old one whole.
void TForm1::ClearCliClick()
{
    ShownPage().clearPanes();
    if (captureSettings.enabled)
        startCapture(ShownPage());
    else
        ShownPage().capture().stop(); // a paused capture ends with what the panes held
}

void TForm1::OpenCaptureClick()
{
    const QString path = Dialogs().AskOpenCaptureName(CaptureFolder::defaultPath());
    if (!path.isEmpty()) OpenCapture(path);
}

CaptureWindow* TForm1::OpenCapture(const QString& path)
{
    return CaptureWindow::open(path, Dialogs(), this);
}

void TForm1::OpenCaptures(const QStringList& paths)
{
    for (const QString& path : paths)
        RunAction([this, &path] { OpenCapture(path); });
}

void TForm1::ExportPcapngClick()
{
    const QString path = ShownPageCapturePath();
    if (path.isEmpty()) throw std::runtime_error("This page has no capture to export");
    ExportCaptureAsPcapng(this, Dialogs(), path);
}

// The capture the shown page is writing; empty when capturing is off.
QString TForm1::ShownPageCapturePath()
{
    return ShownPage().capture().path();
}
