// The boxes and dialogs the window shows the user, behind one small
// interface so that tests can answer them without a modal loop.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// The executable's file name without folder and extension, first character
// unchanged and the rest in lower case ("Orvanel").
QString appTitle();

// The error box's text: the message with "." appended unless it already ends
// with "." or a character sorting below it.
QString errorBoxText(const QString& message);

class UserDialogs
{
public:
    virtual ~UserDialogs() = default;
    // The program's own checks: caption = appTitle(), no icon, one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // A failed action: caption = appTitle(), stop icon, text = errorBoxText(message).
    virtual void ShowError(const QString& message) = 0;
    // The find dialog's not-found box: caption "Error", error icon.
    virtual void ShowFindError(const QString& text) = 0;
    // The save dialog: the chosen file name, empty when cancelled.
    virtual QString AskSaveFileName(const QString& lastName) = 0;
    // A file to open: the chosen file name, empty when cancelled.
    virtual QString AskOpenFileName(const QString& caption) = 0;
    // The open dialog for a capture, starting in folder: the chosen file,
    // empty when cancelled.
    virtual QString AskOpenCaptureName(const QString& folder) = 0;
    // The save dialog for a pcapng export, starting with the suggested name.
    virtual QString AskExportPcapngName(const QString& suggested) = 0;
    // Something the user should know that needs no answer (a capture that
    // stopped): a box that does not hold the window, caption = appTitle(),
    // warning icon.
    virtual void ShowNotice(const QString& text) = 0;
    // A folder chosen, starting at start; empty when cancelled.
    virtual QString AskFolder(const QString& start) = 0;
    // A line of text asked for under caption with label; empty when cancelled.
    virtual QString AskText(const QString& caption, const QString& label) = 0;
};

// Runs a user action; an exception ends it and shows the error box.
bool runGuarded(UserDialogs& dialogs, const std::function<void()>& action);

// The signal runs action guarded, for as long as context lives.
template <typename Sender, typename Signal>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, const QObject* context,
                                       UserDialogs& dialogs, std::function<void()> action)
{
    return QObject::connect(sender, signal, context, [&dialogs, action = std::move(action)] {
        runGuarded(dialogs, action);
    });
}

// The real boxes: QMessageBox centred on the screen, QFileDialog.
class QtUserDialogs : public UserDialogs
{
public:
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& message) override;
    void ShowFindError(const QString& text) override;
    QString AskSaveFileName(const QString& lastName) override;
    QString AskOpenFileName(const QString& caption) override;
    QString AskOpenCaptureName(const QString& folder) override;
    QString AskExportPcapngName(const QString& suggested) override;
    void ShowNotice(const QString& text) override;
    QString AskFolder(const QString& start) override;
    QString AskText(const QString& caption, const QString& label) override;
};
