// "Send File..." of one page: the file's bytes to the page's link, read and
// sent a piece at a time from the event loop. Over TCP and TLS a piece goes
// only while little of what was handed over still waits for the system, so
// the peer's window paces the file and it is never read whole; over UDP
// each piece is one datagram of the size the user chose. Each piece is
// logged as a send. The link closing stops it, and the user is told.
#pragma once

#include "app/FileTarget.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class FileSendProgress;
class FormSettings;
class PaneMenuSet;
class QWidget;
class TrafficPage;
class UserDialogs;

class FileSend : public QObject
{
public:
    // side: "Cli" or "Srv"; page: "Client" or "Server", where the datagram
    // size is kept. target: the page's link, empty (the user told why)
    // when there is none.
    FileSend(QWidget& window, const QString& side, const QString& page, TrafficPage& traffic,
             UserDialogs& dialogs, FormSettings& settings,
             std::function<std::optional<FileTarget>()> target);
    ~FileSend() override;

    // The menu entry: asks for the file (and over UDP the datagram size),
    // then starts.
    void start();
    bool isRunning() const { return file.isOpen(); }
    // Stops after the piece already handed over; nothing more is read.
    void cancel();

private:
    void begin(const QString& path, const FileTarget& to, int pieceSize);
    void turn();
    void finish(const QString& notice = {});

    QWidget& window;
    QString side;
    QString sizeKey;
    TrafficPage& traffic;
    UserDialogs& dialogs;
    FormSettings& settings;
    std::function<std::optional<FileTarget>()> target;
    std::optional<FileTarget> to;
    QFile file;
    qint64 total = 0;
    qint64 sent = 0;
    int pieceSize = 0;
    QTimer timer;
    QPointer<FileSendProgress> progress;
};

// Adds "Send File..." (SendFileStr, SendFileHex) at the end of the panes'
// menus; clicked runs for the page shown.
void addSendFileEntries(PaneMenuSet& menus, std::function<void()> clicked);
