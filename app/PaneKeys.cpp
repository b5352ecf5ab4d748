// The desktop's keys for the pane commands: Ctrl+F opens find, F3 finds the
// next match, Ctrl+S saves, each for the pane with the focus; Escape closes
// the find dialog while a pane holds its match.
#include "BPMemo.h"
#include "FindDialog.h"
#include "PaneCommands.h"
#include "Unit1.h"

#include <QKeyEvent>
#include <QShortcut>

void TForm1::buildPaneKeys()
{
    const auto key = [this](QKeyCombination combination, std::function<void()> handler) {
        auto* shortcut = new QShortcut(QKeySequence(combination), this);
        connect(shortcut, &QShortcut::activated, this, [this, handler] { RunAction(handler); });
    };
    key(Qt::CTRL | Qt::Key_F, [this] { FindKeyPressed(); });
    key(QKeyCombination(Qt::Key_F3), [this] { FindNextKeyPressed(); });
    key(Qt::CTRL | Qt::Key_S, [this] { SaveKeyPressed(); });
}

TBPMemo* TForm1::activePane()
{
    return PaneCommands::keyPane(ShownPage(), focusWidget());
}

void TForm1::FindKeyPressed()
{
    FindinthisMemoCliClick(activePane() == ShownPage().hexPane ? FindinthisMemoHex
                                                               : FindinthisMemoStr);
}

// Before anything was looked for, F3 asks what to look for.
void TForm1::FindNextKeyPressed()
{
    PaneCommands::findNext(ShownPage(), *FindDialog, activePane() == ShownPage().hexPane);
}

void TForm1::SaveKeyPressed()
{
    if (activePane() == ShownPage().hexPane)
        SavetoFileHexClick();
    else
        SavetoFileStrClick();
}

// Find gives the match's pane the focus and leaves the dialog open: Escape
// there closes it, as it would in the dialog. Keys a control uses never get here.
void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        FindDialog->isVisible()) {
        FindDialog->close();
        return;
    }
    QWidget::keyPressEvent(event);
}
