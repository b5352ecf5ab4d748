#include "app/FileSend.h"

#include "app/FileSendDialogs.h"
#include "app/FormSettings.h"
#include "app/PaneMenuSet.h"
#include "app/TrafficPage.h"
#include "app/UserDialogs.h"
#include "net/Datagram.h"

#include <QWidget>
#include <exception>

namespace {

constexpr int DefaultDatagramSize = 1024;
// A stream's piece: one send entry, one read of the file.
constexpr int StreamPiece = 64 * 1024;
// More goes only while less than this waits for the system: the file is
// paced by the peer's window, not held in memory.
constexpr qint64 QueueLimit = 4 * StreamPiece;
// Per turn of the event loop, so that the window keeps answering.
constexpr int StreamPiecesPerTurn = 8;
constexpr int DatagramBytesPerTurn = 64 * 1024;
// A turn waits this long (ms) for the system to take what waits; datagrams
// go a turn's worth per interval, so a reader on this host keeps up.
constexpr int DrainWaitMs = 2;
constexpr int DatagramTurnMs = 1;

} // namespace

FileSend::FileSend(QWidget& window, const QString& side, const QString& page, TrafficPage& traffic,
                   UserDialogs& dialogs, FormSettings& settings,
                   std::function<std::optional<FileTarget>()> target)
    : QObject(&window), window(window), side(side),
      sizeKey(page + QStringLiteral("/SendFileDatagramSize")), traffic(traffic), dialogs(dialogs),
      settings(settings), target(std::move(target))
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] { turn(); });
}

FileSend::~FileSend()
{
    delete progress;
}

void FileSend::start()
{
    if (isRunning()) {
        dialogs.ShowMessage(QStringLiteral("A file is being sent already"));
        return;
    }
    std::optional<FileTarget> chosenTarget = target();
    if (!chosenTarget) return;
    const QString path = dialogs.AskOpenFileName(QStringLiteral("Send File"));
    if (path.isEmpty()) return;
    if (!chosenTarget->datagrams) {
        begin(path, *chosenTarget, StreamPiece);
        return;
    }
    const int current = int(qBound<qint64>(
        qint64(1), settings.more().number(sizeKey, DefaultDatagramSize), qint64(MaxDatagramSize)));
    auto* dialog = new DatagramSizeDialog(current, side, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connectGuarded(dialog, &QDialog::accepted, this, dialogs, [this, dialog, path] {
        const int size = dialog->chosen();
        settings.more().setNumber(sizeKey, size);
        settings.keepMore();
        // The link may have gone while the dialog was up.
        if (std::optional<FileTarget> now = target()) begin(path, *now, size);
    });
    dialog->open();
}

void FileSend::begin(const QString& path, const FileTarget& chosen, int size)
{
    if (isRunning()) return;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs.ShowError(QStringLiteral("Can't open %1: %2").arg(path, file.errorString()));
        return;
    }
    to = chosen;
    total = file.size();
    sent = 0;
    pieceSize = size;
    progress = new FileSendProgress(side, path, &window);
    connect(progress, &FileSendProgress::cancelled, this, [this] { cancel(); });
    progress->show(0, total);
    progress->QDialog::show();
    timer.start(0);
}

void FileSend::cancel()
{
    finish();
}

void FileSend::turn()
{
    const auto stopped = [this] {
        return QStringLiteral("Send File stopped: the link closed after %1 of %2 bytes")
            .arg(sent)
            .arg(total);
    };
    if (!to->alive()) return finish(stopped());
    const bool datagrams = to->datagrams;
    int budget = datagrams ? qMax(1, DatagramBytesPerTurn / pieceSize) : StreamPiecesPerTurn;
    try {
        for (; budget > 0 && sent < total; --budget) {
            if (!datagrams && to->queued() >= QueueLimit) break;
            const QByteArray piece = file.read(qMin<qint64>(pieceSize, total - sent));
            if (piece.isEmpty()) {
                // Shorter than it was: what there was has gone.
                if (file.atEnd()) break;
                dialogs.ShowError(
                    QStringLiteral("Can't read %1: %2").arg(file.fileName(), file.errorString()));
                return finish();
            }
            to->to.check(piece);
            traffic.logSend(to->to.label, to->to.ends, piece);
            to->to.send(piece);
            sent += piece.size();
        }
    } catch (const std::exception& error) { // SocketError, mostly
        if (!to->alive()) return finish(stopped());
        dialogs.ShowError(QString::fromLocal8Bit(error.what()));
        return finish();
    }
    if (sent >= total || file.atEnd()) return finish();
    progress->show(sent, total);
    timer.start(datagrams ? DatagramTurnMs : to->queued() >= QueueLimit ? DrainWaitMs : 0);
}

void FileSend::finish(const QString& notice)
{
    timer.stop();
    file.close();
    to.reset();
    if (progress) progress->deleteLater();
    progress = nullptr;
    if (!notice.isEmpty()) dialogs.ShowNotice(notice);
}

void addSendFileEntries(PaneMenuSet& menus, std::function<void()> clicked)
{
    menus.addSeparator();
    menus.addItem(QStringLiteral("SendFile"), QStringLiteral("Send File..."), std::move(clicked));
}
