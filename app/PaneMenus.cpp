// The panes' pop-up menus: find, locate, save, copy, select all, clear.
// Both string panes share PMMemoStr and both hex panes PMMemoHex, so which
// pane pair a command acts on is decided by the page shown when it runs.
#include "BPMemo.h"
#include "Cp1251.h"
#include "FindDialog.h"
#include "PaneFiles.h"
#include "PaneSearch.h"
#include "Unit1.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTabWidget>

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
    PMMemoStr->addSeparator();
    CopyStr = item(PMMemoStr, "CopyStr", QStringLiteral("Copy"), [this] { CopyStrClick(); });
    SelectAllStr = item(PMMemoStr, "SelectAllStr", QStringLiteral("Select All"),
                        [this] { SelectAllStrClick(); });
    ClearStr = item(PMMemoStr, "ClearStr", QStringLiteral("Clear"), [this] { ClearCliClick(); });
    PMMemoStr->addSeparator();
    CaptureSettingsStr =
        item(PMMemoStr, "CaptureSettingsStr", QStringLiteral("Capture Settings..."),
             [this] { CaptureSettingsClick(); });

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
    PMMemoHex->addSeparator();
    CopyHex = item(PMMemoHex, "CopyHex", QStringLiteral("Copy"), [this] { CopyHexClick(); });
    SelectAllHex = item(PMMemoHex, "SelectAllHex", QStringLiteral("Select All"),
                        [this] { SelectAllHexClick(); });
    ClearHex = item(PMMemoHex, "ClearHex", QStringLiteral("Clear"), [this] { ClearCliClick(); });
    PMMemoHex->addSeparator();
    CaptureSettingsHex =
        item(PMMemoHex, "CaptureSettingsHex", QStringLiteral("Capture Settings..."),
             [this] { CaptureSettingsClick(); });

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
    ShownPage().findPos = 0;
    FindDialog->Execute();
    FindDialog->SetTag(sender == FindinthisMemoStr ? 1 : 2);
}

void TForm1::FindDialogFind()
{
    TrafficPage& page = ShownPage();
    TBPMemo* pane = FindDialog->Tag() == 1 ? page.stringPane : page.hexPane;
    const QString text = FindDialog->FindText();
    const FindOptions options{FindDialog->MatchCase(), FindDialog->WholeWord(),
                              !FindDialog->Down()};
    const FindStep step =
        FindInPane(*pane, Cp1251::encode(text), options, FindDialog->FindNextFlag(), page.findPos);
    FindDialog->SetFindNextFlag(step.findNext);
    page.findPos = step.findPos;
    if (!step.found) Dialogs().ShowFindError(NotFoundMessage(text, step.findNext));
}

void TForm1::FindinHexMemoClick()
{
    const TrafficPage& page = ShownPage();
    LocateIn(*page.hexPane, HexSelectionFor(*page.stringPane, *page.hexPane));
}

void TForm1::FindinStringMemoClick()
{
    const TrafficPage& page = ShownPage();
    LocateIn(*page.stringPane, StringSelectionFor(*page.hexPane, *page.stringPane));
}

namespace {

// The save dialog starts with the last name chosen; an empty answer is a cancel.
void saveAs(TForm1& w, const std::function<void(const QString&)>& write)
{
    const QString name = w.Dialogs().AskSaveFileName(w.SD1FileName);
    if (name.isEmpty()) return;
    w.SD1FileName = name;
    write(name);
}

void saveWhole(TForm1& w, const TBPMemo* pane)
{
    saveAs(w, [pane](const QString& name) { SaveWholeText(name, pane->Model()); });
}

void saveSelected(TForm1& w, const TBPMemo* pane)
{
    saveAs(w, [pane](const QString& name) {
        SaveSelectedLines(name, pane->Model(), pane->SelStart(), pane->SelLength());
    });
}

} // namespace

void TForm1::SavetoFileStrClick()
{
    saveWhole(*this, ShownPage().stringPane);
}

void TForm1::SaveSelectedtoFileStrClick()
{
    saveSelected(*this, ShownPage().stringPane);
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
    saveWhole(*this, ShownPage().hexPane);
}

void TForm1::SaveSelectedtoFileHexClick()
{
    saveSelected(*this, ShownPage().hexPane);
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
    if (captureSettings.enabled) startCapture(ShownPage());
}
