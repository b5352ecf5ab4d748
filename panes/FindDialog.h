// TFindDialog: the panes' modeless find dialog. It only collects what to
// look for; the window does the searching when Find() is raised.
#pragma once

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    bool MatchCase() const;
    bool WholeWord() const;
    bool Down() const;

    // Set on every press of Find Next; the window clears it to start over.
    bool FindNextFlag() const { return findNext; }
    void SetFindNextFlag(bool on) { findNext = on; }

    // Which menu opened the search: 1 string panes, 2 hex panes.
    int Tag() const { return tag; }
    void SetTag(int value) { tag = value; }

    // Shows the dialog modeless, or only brings it to the front when open.
    void Execute();
    // What pressing Find Next does, for F3; nothing while there is no text.
    void FindNext();

signals:
    void Find();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QLineEdit* textEdit;
    QCheckBox* matchCaseBox;
    QCheckBox* wholeWordBox;
    QRadioButton* upButton;
    QRadioButton* downButton;
    QPushButton* findNextButton;
    QPushButton* cancelButton;
    bool findNext = false;
    int tag = 0;
    bool placed = false;
    QPoint lastPosition;
};
