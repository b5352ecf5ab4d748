#include "app/UserDialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

QString appTitle()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

namespace {

void showBox(const QString& caption, const QString& text, QMessageBox::Icon icon)
{
    // No parent: the box is centred on the screen. Its nested event loop keeps
    // socket events (and logging) going while it is open.
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

void QtUserDialogs::ShowMessage(const QString& text)
{
    showBox(appTitle(), text, QMessageBox::NoIcon);
}

void QtUserDialogs::ShowError(const QString& message)
{
    showBox(appTitle(), errorBoxText(message), QMessageBox::Critical);
}

void QtUserDialogs::ShowFindError(const QString& text)
{
    showBox(QStringLiteral("Error"), text, QMessageBox::Critical);
}

QString QtUserDialogs::AskSaveFileName(const QString& lastName)
{
    // No filter, no default extension, no overwrite question.
    return QFileDialog::getSaveFileName(nullptr, QString(), lastName, QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtUserDialogs::AskOpenFileName(const QString& caption)
{
    return QFileDialog::getOpenFileName(
        nullptr, caption, QString(),
        QStringLiteral("PEM files (*.pem *.crt *.key);;All files (*)"));
}

QString QtUserDialogs::AskOpenCaptureName(const QString& folder)
{
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open Capture"), folder,
                                        QStringLiteral("Orvanel captures (*.orvcap)"));
}

QString QtUserDialogs::AskExportPcapngName(const QString& suggested)
{
    return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Export as pcapng"), suggested,
                                        QStringLiteral("pcapng files (*.pcapng)"));
}

bool runGuarded(UserDialogs& dialogs, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        dialogs.ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        dialogs.ShowError(QStringLiteral("Unknown error"));
    }
    return false;
}

void QtUserDialogs::ShowNotice(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, appTitle(), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

QString QtUserDialogs::AskFolder(const QString& start)
{
    return QFileDialog::getExistingDirectory(nullptr, QString(), start);
}

QString QtUserDialogs::AskText(const QString& caption, const QString& label)
{
    return QInputDialog::getText(nullptr, caption, label);
}
