// The boxes and dialogs the window shows the user, behind one small
// interface so that tests can answer them without a modal loop.
#pragma once

#include <QString>

class QWidget;

// The executable's file name without folder and extension, first character
// unchanged and the rest in lower case ("Orvanel").
QString AppTitle();

// The error box's text: the message with "." appended unless it already ends
// with "." or a character sorting below it.
QString ErrorBoxText(const QString& message);

class UserDialogs
{
public:
    virtual ~UserDialogs() = default;
    // The program's own checks: caption = AppTitle(), no icon, one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // A failed action: caption = AppTitle(), stop icon, text = ErrorBoxText(message).
    virtual void ShowError(const QString& message) = 0;
    // The find dialog's not-found box: caption "Error", error icon.
    virtual void ShowFindError(const QString& text) = 0;
    // The save dialog: the chosen file name, empty when cancelled.
    virtual QString AskSaveFileName(const QString& lastName) = 0;
    // Something the user should know that needs no answer (a capture that
    // stopped): a box that does not hold the window, caption = AppTitle(),
    // warning icon.
    virtual void ShowNotice(const QString& text) = 0;
    // A folder chosen, starting at start; empty when cancelled.
    virtual QString AskFolder(const QString& start) = 0;
};

// The real boxes: QMessageBox centred on the screen, QFileDialog.
class QtUserDialogs : public UserDialogs
{
public:
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& message) override;
    void ShowFindError(const QString& text) override;
    QString AskSaveFileName(const QString& lastName) override;
    void ShowNotice(const QString& text) override;
    QString AskFolder(const QString& start) override;
};
