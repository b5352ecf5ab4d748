// SendBox's context menu: the usual line-edit items, each enabled only when
// it would do something.
#include "widgets/SendBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>

namespace {

// Puts the shortcut after a tab, which QMenu shows in its shortcut column. This is display text
// alone: the action gets no shortcut of its own, so it does not compete with the box's key
// handling.
QAction* addItem(QMenu* menu, const QString& text, QKeySequence::StandardKey key, const char* name,
                 bool enabled)
{
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    QAction* action =
        menu->addAction(shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
    return action;
}

} // namespace

QMenu* SendBox::createStandardContextMenu()
{
    // The box is the parent, so a menu its caller has not deleted goes when the box does.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("SendBoxContextMenu"));
    // The enabled states are taken once, here; a menu kept open or reused does not follow later
    // changes.
    const bool selection = hasSelectedText();
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    // mimeData() may be null, hence the first test.
    const bool canPaste = clipboard && clipboard->hasText() && !clipboard->text().isEmpty();

    connect(addItem(menu, tr("&Undo"), QKeySequence::Undo, "edit-undo", isUndoAvailable()),
            &QAction::triggered, this, &SendBox::undo);
    connect(addItem(menu, tr("&Redo"), QKeySequence::Redo, "edit-redo", isRedoAvailable()),
            &QAction::triggered, this, &SendBox::redo);
    menu->addSeparator();
    connect(addItem(menu, tr("Cu&t"), QKeySequence::Cut, "edit-cut", selection),
            &QAction::triggered, this, &SendBox::cut);
    connect(addItem(menu, tr("&Copy"), QKeySequence::Copy, "edit-copy", selection),
            &QAction::triggered, this, &SendBox::copy);
    connect(addItem(menu, tr("&Paste"), QKeySequence::Paste, "edit-paste", canPaste),
            &QAction::triggered, this, &SendBox::paste);
    // UnknownKey gives an empty sequence, so this item shows no shortcut.
    connect(addItem(menu, tr("Delete"), QKeySequence::UnknownKey, "edit-delete", selection),
            &QAction::triggered, this, &SendBox::del);
    menu->addSeparator();
    // With 5 characters and no selection, start and end both equal the cursor and cannot be 0 and
    // 5 together, so the item stays enabled.
    const bool allSelected = model.selectionStart() == 0 && model.selectionEnd() == model.length();
    connect(addItem(menu, tr("Select All"), QKeySequence::SelectAll, "select-all",
                    !model.text().isEmpty() && !allSelected),
            &QAction::triggered, this, &SendBox::selectAll);
    return menu;
}
