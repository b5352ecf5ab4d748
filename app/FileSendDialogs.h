// The small windows of "Send File...": the datagram size asked before a
// file goes over UDP, and the progress shown while it goes. Neither holds
// the window. Named for the page ("Cli" or "Srv").
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

class DatagramSizeDialog : public QDialog
{
    Q_OBJECT
public:
    DatagramSizeDialog(int current, const QString& side, QWidget* parent);
    int chosen() const;

private:
    QSpinBox* size;
};

class FileSendProgress : public QDialog
{
    Q_OBJECT
public:
    FileSendProgress(const QString& side, const QString& fileName, QWidget* parent);
    void show(qint64 sent, qint64 total);

signals:
    // Cancel clicked, or the window closed.
    void cancelled();

protected:
    void reject() override;

private:
    QLabel* text;
    QProgressBar* bar;
    QPushButton* cancel;
};
