#include "app/PaneCommands.h"

#include "app/LogPanes.h"
#include "app/UserDialogs.h"
#include "log/LogView.h"
#include "panes/BPMemo.h"
#include "panes/FindDialog.h"
#include "panes/PaneFiles.h"
#include "panes/PaneSearch.h"
#include "traffic/Cp1251.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <functional>

namespace PaneCommands {

void openFind(LogPanes& panes, TFindDialog& dialog, bool hex)
{
    panes.setFindPos(0);
    dialog.Execute();
    dialog.SetTag(hex ? 2 : 1);
}

namespace {
// A pane looks for the text in its encoding; a text that has no bytes there
// is looked for as Windows-1251 has it, as the pane shows the bytes that
// start no character of its encoding.
QByteArray findBytes(const TBPMemo& pane, const QString& text)
{
    const EncodedText encoded = encodeText(text, pane.Encoding());
    return encoded.unencodable < 0 ? encoded.bytes : Cp1251::encode(text);
}
} // namespace

void find(LogPanes& panes, TFindDialog& dialog, UserDialogs& dialogs)
{
    TBPMemo* pane = dialog.Tag() == 1 ? panes.stringPane() : panes.hexPane();
    const QString text = dialog.FindText();
    const FindOptions options{dialog.MatchCase(), dialog.WholeWord(), !dialog.Down(),
                              pane->Encoding()};
    const FindStep step =
        findInPane(*pane, findBytes(*pane, text), options, dialog.FindNextFlag(), panes.findPos());
    dialog.SetFindNextFlag(step.findNext);
    panes.setFindPos(step.findPos);
    if (!step.found) dialogs.ShowFindError(notFoundMessage(text, step.findNext));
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
    locateIn(*panes.hexPane(), hexSelectionFor(*panes.stringPane(), *panes.hexPane()));
}

void locateInString(const LogPanes& panes)
{
    locateIn(*panes.stringPane(), stringSelectionFor(*panes.hexPane(), *panes.stringPane()));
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
    saveAs(dialogs, lastName, [&pane](const QString& name) { saveWholeText(name, pane.Model()); });
}

void saveSelected(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane)
{
    saveAs(dialogs, lastName, [&pane](const QString& name) {
        saveSelectedLines(name, pane.Model(), pane.SelStart(), pane.SelLength());
    });
}

void saveSelectedBytes(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane)
{
    saveAs(dialogs, lastName, [&pane](const QString& name) {
        // A text of the pane's own has no entries: its characters are its bytes.
        if (const LogView* view = pane.ShownView())
            saveSelectedBytes(name, *view, pane.SelStart(), pane.SelLength());
        else
            saveWholeText(name, pane.SelText());
    });
}

void saveWithTimes(UserDialogs& dialogs, QString& lastName, const TBPMemo& pane)
{
    saveAs(dialogs, lastName, [&pane](const QString& name) {
        saveTextWithTimes(
            name, pane.Model(), [&pane](qint64 line) { return pane.LineTimeText(line); },
            timeTextLength(pane.TimesStyle()));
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

QMenu* addEncodingChoice(QMenu* menu, const QString& name, std::function<LogPanes&()> panes)
{
    QMenu* choice = menu->addMenu(QStringLiteral("Encoding"));
    choice->setObjectName(name);
    choice->menuAction()->setObjectName(name);
    auto* group = new QActionGroup(choice);
    for (const TextEncoding encoding : TextEncodings) {
        QAction* action = choice->addAction(encodingName(encoding));
        action->setObjectName(name + encodingName(encoding).remove(u'-'));
        action->setCheckable(true);
        group->addAction(action);
        QObject::connect(menu, &QMenu::aboutToShow, action, [action, panes, encoding] {
            action->setChecked(panes().encoding() == encoding);
        });
        QObject::connect(action, &QAction::triggered, action,
                         [panes, encoding] { panes().setEncoding(encoding); });
    }
    return choice;
}

} // namespace PaneCommands
