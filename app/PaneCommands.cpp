#include "PaneCommands.h"

#include "BPMemo.h"
#include "Cp1251.h"
#include "FindDialog.h"
#include "LogPanes.h"
#include "PaneFiles.h"
#include "PaneSearch.h"
#include "UserDialogs.h"

#include <QAction>
#include <QMenu>
#include <functional>

namespace PaneCommands {

void openFind(LogPanes& panes, TFindDialog& dialog, bool hex)
{
    panes.findPos = 0;
    dialog.Execute();
    dialog.SetTag(hex ? 2 : 1);
}

void find(LogPanes& panes, TFindDialog& dialog, UserDialogs& dialogs)
{
    TBPMemo* pane = dialog.Tag() == 1 ? panes.stringPane : panes.hexPane;
    const QString text = dialog.FindText();
    const FindOptions options{dialog.MatchCase(), dialog.WholeWord(), !dialog.Down()};
    const FindStep step =
        FindInPane(*pane, Cp1251::encode(text), options, dialog.FindNextFlag(), panes.findPos);
    dialog.SetFindNextFlag(step.findNext);
    panes.findPos = step.findPos;
    if (!step.found) dialogs.ShowFindError(NotFoundMessage(text, step.findNext));
}

void findNext(LogPanes& panes, TFindDialog& dialog, bool hexFocused)
{
    if (dialog.Tag() == 0 || dialog.FindText().isEmpty())
        openFind(panes, dialog, hexFocused);
    else
        dialog.FindNext();
}

void locateInHex(const LogPanes& panes)
{
    LocateIn(*panes.hexPane, HexSelectionFor(*panes.stringPane, *panes.hexPane));
}

void locateInString(const LogPanes& panes)
{
    LocateIn(*panes.stringPane, StringSelectionFor(*panes.hexPane, *panes.stringPane));
}

namespace {

void saveAs(UserDialogs& dialogs, QString& lastName,
            const std::function<void(const QString&)>& write)
{
    const QString name = dialogs.AskSaveFileName(lastName);
    if (name.isEmpty()) return;
    lastName = name;
    write(name);
}

} // namespace

void saveWhole(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane)
{
    saveAs(dialogs, lastName, [&pane](const QString& name) { SaveWholeText(name, pane.Model()); });
}

void saveSelected(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane)
{
    saveAs(dialogs, lastName, [&pane](const QString& name) {
        SaveSelectedLines(name, pane.Model(), pane.SelStart(), pane.SelLength());
    });
}

void saveWithTimes(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane)
{
    saveAs(dialogs, lastName, [&pane](const QString& name) {
        SaveTextWithTimes(name, pane.Model(), [&pane](qint64 line) { return pane.LineTime(line); });
    });
}

QAction* addShowTimes(QMenu* menu, const QString& name, std::function<TBPMemo*()> pane)
{
    auto* action = menu->addAction(QStringLiteral("Show Times"));
    action->setObjectName(name);
    action->setCheckable(true);
    QObject::connect(menu, &QMenu::aboutToShow, action,
                     [action, pane] { action->setChecked(pane()->ShowTimes()); });
    QObject::connect(action, &QAction::triggered, action,
                     [pane](bool on) { pane()->SetShowTimes(on); });
    return action;
}

TBPMemo* keyPane(const LogPanes& panes, const QWidget* focus)
{
    return focus == panes.hexPane ? panes.hexPane : panes.stringPane;
}

} // namespace PaneCommands
