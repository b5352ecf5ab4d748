#include "app/PaneMenuSet.h"

#include "app/LogPanes.h"
#include "app/PaneCommands.h"
#include "app/TimeCommands.h"
#include "app/UserDialogs.h"
#include "panes/BPMemo.h"
#include "panes/FindDialog.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

PaneMenuSet::PaneMenuSet(QWidget* owner, UserDialogs& userDialogs, Options chosen)
    : QObject(owner), window(owner), dialogs(userDialogs), options(std::move(chosen))
{
    stringMenu = buildMenu(false);
    hexMenu = buildMenu(true);
    dialog = new TFindDialog(window);
    dialog->setObjectName(options.findDialogName);
    connectGuarded(dialog, &TFindDialog::Find, this, dialogs, [this] { find(); });
    buildKeys();
}

QAction* PaneMenuSet::item(QMenu* menu, const QString& name, const QString& caption,
                           std::function<void()> handler)
{
    auto* action = menu->addAction(caption);
    action->setObjectName(options.itemPrefix + name);
    connectGuarded(action, &QAction::triggered, this, dialogs, std::move(handler));
    return action;
}

QMenu* PaneMenuSet::buildMenu(bool hex)
{
    const QString side = hex ? QStringLiteral("Hex") : QStringLiteral("Str");
    auto* menu = new QMenu(window);
    menu->setObjectName(options.menuName + side);
    if (hex)
        item(menu, QStringLiteral("FindinStringMemo"), QStringLiteral("Find in String Memo"),
             [this] { locateInOther(true); });
    else
        item(menu, QStringLiteral("FindinHexMemo"), QStringLiteral("Find in Hex Memo"),
             [this] { locateInOther(false); });
    (hex ? findInThisHex : findInThisStr) =
        item(menu, QStringLiteral("FindinthisMemo") + side, QStringLiteral("Find in this Memo"),
             [this, hex] { findInThis(hex); });
    menu->addSeparator();
    item(menu, QStringLiteral("SavetoFile") + side, QStringLiteral("Save to File"),
         [this, hex] { saveWhole(hex); });
    item(menu, QStringLiteral("SaveSelectedtoFile") + side, QStringLiteral("Save Selected to File"),
         [this, hex] { saveSelected(hex); });
    item(menu, QStringLiteral("SaveSelectedBytes") + side, QStringLiteral("Save Selected Bytes..."),
         [this, hex] {
             PaneCommands::saveSelectedBytes(dialogs, saveName, *options.shown().pane(hex));
         });
    item(menu, QStringLiteral("SaveWithTimes") + side, QStringLiteral("Save with Times..."),
         [this, hex] {
             PaneCommands::saveWithTimes(dialogs, saveName, *options.shown().pane(hex));
         });
    menu->addSeparator();
    item(menu, QStringLiteral("Copy") + side, QStringLiteral("Copy"), [this, hex] { copy(hex); });
    item(menu, QStringLiteral("SelectAll") + side, QStringLiteral("Select All"),
         [this, hex] { selectAll(hex); });
    if (options.clear)
        item(menu, QStringLiteral("Clear") + side, QStringLiteral("Clear"), options.clear);
    menu->addSeparator();
    // Each pair's pane keeps its own times; the encoding is the pair's.
    QList<QAction*> choices{
        PaneCommands::addShowTimes(menu, options.itemPrefix + QStringLiteral("ShowTimes") + side,
                                   [this, hex] { return options.shown().pane(hex); })};
    choices += PaneCommands::addEncodingChoice(
                   menu, options.itemPrefix + QStringLiteral("Encoding") + side,
                   [this]() -> LogPanes& { return options.shown(); })
                   ->actions();
    choices += TimeCommands::addEntries(
        menu, options.itemPrefix, side, dialogs, [this] { return &options.shown(); },
        [this, hex] { return options.shown().pane(hex); });
    // A choice is kept once it is made.
    if (options.choiceMade)
        for (QAction* choice : choices)
            connectGuarded(choice, &QAction::triggered, this, dialogs, options.choiceMade);
    return menu;
}

void PaneMenuSet::buildKeys()
{
    const auto key = [this](QKeyCombination combination, std::function<void()> handler) {
        auto* shortcut = new QShortcut(QKeySequence(combination), window);
        connectGuarded(shortcut, &QShortcut::activated, this, dialogs, std::move(handler));
    };
    key(Qt::CTRL | Qt::Key_F, [this] { findKey(); });
    key(QKeyCombination(Qt::Key_F3), [this] { findNextKey(); });
    key(Qt::CTRL | Qt::Key_S, [this] { saveKey(); });
}

void PaneMenuSet::attach(const LogPanes& panes)
{
    for (const bool hex : {false, true}) {
        TBPMemo* pane = panes.pane(hex);
        QMenu* popup = menu(hex);
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, popup,
                [popup] { popup->popup(QCursor::pos()); });
    }
}

void PaneMenuSet::addItem(const QString& name, const QString& caption,
                          std::function<void()> handler)
{
    item(stringMenu, name + QStringLiteral("Str"), caption, handler);
    item(hexMenu, name + QStringLiteral("Hex"), caption, handler);
}

void PaneMenuSet::addAction(QAction* action)
{
    stringMenu->addAction(action);
    hexMenu->addAction(action);
}

void PaneMenuSet::addSeparator()
{
    stringMenu->addSeparator();
    hexMenu->addSeparator();
}

void PaneMenuSet::findInThis(bool hex)
{
    PaneCommands::openFind(options.shown(), *dialog, hex);
}

void PaneMenuSet::find()
{
    PaneCommands::find(options.shown(), *dialog, dialogs);
}

void PaneMenuSet::locateInOther(bool fromHex)
{
    if (fromHex)
        PaneCommands::locateInString(options.shown());
    else
        PaneCommands::locateInHex(options.shown());
}

void PaneMenuSet::saveWhole(bool hex)
{
    PaneCommands::saveWhole(dialogs, saveName, *options.shown().pane(hex));
}

void PaneMenuSet::saveSelected(bool hex)
{
    PaneCommands::saveSelected(dialogs, saveName, *options.shown().pane(hex));
}

void PaneMenuSet::copy(bool hex)
{
    options.shown().pane(hex)->CopyToClipboard();
}

void PaneMenuSet::selectAll(bool hex)
{
    options.shown().pane(hex)->SelectAll();
}

TBPMemo* PaneMenuSet::keyPane() const
{
    const LogPanes& panes = options.shown();
    return window->focusWidget() == panes.hexPane() ? panes.hexPane() : panes.stringPane();
}

void PaneMenuSet::findKey()
{
    findInThis(keyPane() == options.shown().hexPane());
}

// Before anything was looked for, F3 asks what to look for.
void PaneMenuSet::findNextKey()
{
    PaneCommands::findNext(options.shown(), *dialog, keyPane() == options.shown().hexPane());
}

void PaneMenuSet::saveKey()
{
    saveWhole(keyPane() == options.shown().hexPane());
}

bool PaneMenuSet::closeFindOnEscape(const QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier ||
        !dialog->isVisible())
        return false;
    dialog->close();
    return true;
}
