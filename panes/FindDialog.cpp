#include "panes/FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(tr("Find"));
    setModal(false);

    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("FindTextEdit"));
    auto* label = new QLabel(tr("Fi&nd what:"), this);
    label->setBuddy(textEdit);

    wholeWordBox = new QCheckBox(tr("&Whole word"), this);
    wholeWordBox->setObjectName(QStringLiteral("WholeWordBox"));
    matchCaseBox = new QCheckBox(tr("Match &case"), this);
    matchCaseBox->setObjectName(QStringLiteral("MatchCaseBox"));

    auto* direction = new QGroupBox(tr("Direction"), this);
    upButton = new QRadioButton(tr("&Up"), direction);
    upButton->setObjectName(QStringLiteral("UpButton"));
    downButton = new QRadioButton(tr("&Down"), direction);
    downButton->setObjectName(QStringLiteral("DownButton"));
    downButton->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(upButton);
    directionLayout->addWidget(downButton);

    findNextButton = new QPushButton(tr("&Find Next"), this);
    findNextButton->setObjectName(QStringLiteral("FindNextButton"));
    findNextButton->setDefault(true);
    findNextButton->setEnabled(false); // nothing to look for yet
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(textEdit, 0, 1, 1, 2);
    grid->addWidget(findNextButton, 0, 3);
    grid->addWidget(wholeWordBox, 1, 0, 1, 2);
    grid->addWidget(cancelButton, 1, 3);
    grid->addWidget(matchCaseBox, 2, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);

    connect(textEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { findNextButton->setEnabled(!text.isEmpty()); });
    // Enter in the text box presses the default button, Find Next.
    connect(findNextButton, &QPushButton::clicked, this, &TFindDialog::FindNext);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // F3 here too, as in the window; Escape closes the dialog as any dialog.
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
            &TFindDialog::FindNext);
}

QString TFindDialog::FindText() const
{
    return textEdit->text();
}

bool TFindDialog::MatchCase() const
{
    return matchCaseBox->isChecked();
}

bool TFindDialog::WholeWord() const
{
    return wholeWordBox->isChecked();
}

bool TFindDialog::Down() const
{
    return downButton->isChecked();
}

void TFindDialog::Execute()
{
    if (!isVisible()) {
        if (placed) move(lastPosition);
        show();
    }
    raise();
    activateWindow();
    textEdit->setFocus();
}

void TFindDialog::hideEvent(QHideEvent* event)
{
    // Reopened where the user left it.
    placed = true;
    lastPosition = pos();
    QDialog::hideEvent(event);
}

void TFindDialog::FindNext()
{
    if (textEdit->text().isEmpty()) return;
    findNext = true;
    emit Find();
}
