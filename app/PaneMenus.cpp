// The panes' pop-up menus: find, locate, save, copy, select all, clear,
// and opening a capture in a window of its own.
// Both string panes share PMMemoStr and both hex panes PMMemoHex, so which
// pane pair a command acts on is decided by the page shown when it runs.
#include "BPMemo.h"
#include "CaptureFolder.h"
#include "CaptureWindow.h"
#include "FindDialog.h"
#include "PaneCommands.h"
#include "PcapngExportJob.h"
#include "Unit1.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTabWidget>
#include <stdexcept>

void TForm1::buildPaneMenus()
{
    const auto item = [this](QMenu* menu, const char* name, const QString& caption,
                             std::function<void()> handler) {
        auto* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { RunAction(handler); });
        return action;
    };

    PMMemoStr = new QMenu(this);
    PMMemoStr->setObjectName(QStringLiteral("PMMemoStr"));
    FindinHexMemo = item(PMMemoStr, "FindinHexMemo", QStringLiteral("Find in Hex Memo"),
                         [this] { FindinHexMemoClick(); });
    FindinthisMemoStr = item(PMMemoStr, "FindinthisMemoStr", QStringLiteral("Find in this Memo"),
                             [this] { FindinthisMemoCliClick(FindinthisMemoStr); });
    PMMemoStr->addSeparator();
    SavetoFileStr = item(PMMemoStr, "SavetoFileStr", QStringLiteral("Save to File"),
                         [this] { SavetoFileStrClick(); });
    SaveSelectedtoFileStr =
        item(PMMemoStr, "SaveSelectedtoFileStr", QStringLiteral("Save Selected to File"),
             [this] { SaveSelectedtoFileStrClick(); });
    item(PMMemoStr, "SaveSelectedBytesStr", QStringLiteral("Save Selected Bytes..."), [this] {
        PaneCommands::saveSelectedBytes(Dialogs(), SD1FileName, *ShownPage().stringPane);
    });
    item(PMMemoStr, "SaveWithTimesStr", QStringLiteral("Save with Times..."), [this] {
        PaneCommands::saveWithTimes(Dialogs(), SD1FileName, *ShownPage().stringPane);
    });
    PMMemoStr->addSeparator();
    CopyStr = item(PMMemoStr, "CopyStr", QStringLiteral("Copy"), [this] { CopyStrClick(); });
    SelectAllStr = item(PMMemoStr, "SelectAllStr", QStringLiteral("Select All"),
                        [this] { SelectAllStrClick(); });
    ClearStr = item(PMMemoStr, "ClearStr", QStringLiteral("Clear"), [this] { ClearCliClick(); });

    PMMemoHex = new QMenu(this);
    PMMemoHex->setObjectName(QStringLiteral("PMMemoHex"));
    FindinStringMemo = item(PMMemoHex, "FindinStringMemo", QStringLiteral("Find in String Memo"),
                            [this] { FindinStringMemoClick(); });
    FindinthisMemoHex = item(PMMemoHex, "FindinthisMemoHex", QStringLiteral("Find in this Memo"),
                             [this] { FindinthisMemoCliClick(FindinthisMemoHex); });
    PMMemoHex->addSeparator();
    SavetoFileHex = item(PMMemoHex, "SavetoFileHex", QStringLiteral("Save to File"),
                         [this] { SavetoFileHexClick(); });
    SaveSelectedtoFileHex =
        item(PMMemoHex, "SaveSelectedtoFileHex", QStringLiteral("Save Selected to File"),
             [this] { SaveSelectedtoFileHexClick(); });
    item(PMMemoHex, "SaveSelectedBytesHex", QStringLiteral("Save Selected Bytes..."), [this] {
        PaneCommands::saveSelectedBytes(Dialogs(), SD1FileName, *ShownPage().hexPane);
    });
    item(PMMemoHex, "SaveWithTimesHex", QStringLiteral("Save with Times..."), [this] {
        PaneCommands::saveWithTimes(Dialogs(), SD1FileName, *ShownPage().hexPane);
    });
    PMMemoHex->addSeparator();
    CopyHex = item(PMMemoHex, "CopyHex", QStringLiteral("Copy"), [this] { CopyHexClick(); });
    SelectAllHex = item(PMMemoHex, "SelectAllHex", QStringLiteral("Select All"),
                        [this] { SelectAllHexClick(); });
    ClearHex = item(PMMemoHex, "ClearHex", QStringLiteral("Clear"), [this] { ClearCliClick(); });
    // Each page's pane keeps its own choice; the menu shows the shown page's.
    // A choice is kept with the settings once it is made.
    const auto keptOnceMade = [this](QAction* choice) {
        connect(choice, &QAction::triggered, this,
                [this] { RunAction([this] { KeepMoreSettings(); }); });
    };
    PMMemoStr->addSeparator();
    keptOnceMade(PaneCommands::addShowTimes(PMMemoStr, QStringLiteral("ShowTimesStr"),
                                            [this] { return ShownPage().stringPane; }));
    PMMemoHex->addSeparator();
    keptOnceMade(PaneCommands::addShowTimes(PMMemoHex, QStringLiteral("ShowTimesHex"),
                                            [this] { return ShownPage().hexPane; }));
    // The page's choice, kept by its string pane: the hex pane shows none.
    for (QMenu* menu : {PMMemoStr, PMMemoHex}) {
        const QMenu* encodings = PaneCommands::addEncodingChoice(
            menu, menu == PMMemoStr ? QStringLiteral("EncodingStr") : QStringLiteral("EncodingHex"),
            [this] { return ShownPage().stringPane; });
        for (QAction* encoding : encodings->actions())
            keptOnceMade(encoding);
    }
    for (QMenu* menu : {PMMemoStr, PMMemoHex}) {
        const bool str = menu == PMMemoStr;
        menu->addSeparator();
        item(menu, str ? "OpenCaptureStr" : "OpenCaptureHex", QStringLiteral("Open Capture..."),
             [this] { OpenCaptureClick(); });
        item(menu, str ? "ExportPcapngStr" : "ExportPcapngHex",
             QStringLiteral("Export as pcapng..."), [this] { ExportPcapngClick(); });
        (str ? CaptureSettingsStr : CaptureSettingsHex) =
            item(menu, str ? "CaptureSettingsStr" : "CaptureSettingsHex",
                 QStringLiteral("Capture Settings..."), [this] { CaptureSettingsClick(); });
    }

    const auto attach = [this](TBPMemo* pane, QMenu* menu) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, menu,
                [menu] { menu->popup(QCursor::pos()); });
    };
    attach(clientPage->stringPane, PMMemoStr);
    attach(serverPage->stringPane, PMMemoStr);
    attach(clientPage->hexPane, PMMemoHex);
    attach(serverPage->hexPane, PMMemoHex);

    FindDialog = new TFindDialog(this);
    connect(FindDialog, &TFindDialog::Find, this,
            [this] { RunAction([this] { FindDialogFind(); }); });
}

void TForm1::FindinthisMemoCliClick(QObject* sender)
{
    PaneCommands::openFind(ShownPage(), *FindDialog, sender != FindinthisMemoStr);
}

void TForm1::FindDialogFind()
{
    PaneCommands::find(ShownPage(), *FindDialog, Dialogs());
}

void TForm1::FindinHexMemoClick()
{
    PaneCommands::locateInHex(ShownPage());
}

void TForm1::FindinStringMemoClick()
{
    PaneCommands::locateInString(ShownPage());
}

void TForm1::SavetoFileStrClick()
{
    PaneCommands::saveWhole(Dialogs(), SD1FileName, *ShownPage().stringPane);
}

void TForm1::SaveSelectedtoFileStrClick()
{
    PaneCommands::saveSelected(Dialogs(), SD1FileName, *ShownPage().stringPane);
}

void TForm1::CopyStrClick()
{
    ShownPage().stringPane->CopyToClipboard();
}

void TForm1::SelectAllStrClick()
{
    ShownPage().stringPane->SelectAll();
}

void TForm1::SavetoFileHexClick()
{
    PaneCommands::saveWhole(Dialogs(), SD1FileName, *ShownPage().hexPane);
}

void TForm1::SaveSelectedtoFileHexClick()
{
    PaneCommands::saveSelected(Dialogs(), SD1FileName, *ShownPage().hexPane);
}

void TForm1::CopyHexClick()
{
    ShownPage().hexPane->CopyToClipboard();
}

void TForm1::SelectAllHexClick()
{
    ShownPage().hexPane->SelectAll();
}

// A held pane keeps its pending entries: emptied, it follows again and shows
// them. The record is never cleared: a new capture starts, the old one whole.
void TForm1::ClearCliClick()
{
    ShownPage().clearPanes();
    if (captureSettings.enabled)
        startCapture(ShownPage());
    else
        ShownPage().capture.stop(); // a paused capture ends with what the panes held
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
    for (const QString& path : paths) RunAction([this, &path] { OpenCapture(path); });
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
    return ShownPage().capture.path();
}
