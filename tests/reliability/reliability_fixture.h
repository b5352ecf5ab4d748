// Shared by the flood and fault tests: a real window in a temporary folder
// with its boxes recorded, a wait that blocks on events (no sleeping poll,
// so thousands of waits stay fast), the size of a flood, and the reading of
// a pane's entries back into the blocks they were built from.
#pragma once

#include "Unit1.h"
#include "UserDialogs.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

struct RecordedBoxes : UserDialogs
{
    QStringList messages;
    QStringList errors;

    void ShowMessage(const QString& text) override { messages << text; }
    void ShowError(const QString& message) override { errors << ErrorBoxText(message); }
    void ShowFindError(const QString&) override {}
    QString AskSaveFileName(const QString&) override { return QString(); }
};

class Window
{
public:
    // Starts in a fresh temporary folder (or the one given) as current directory.
    explicit Window(const QString& folder = QString());
    ~Window();

    TForm1& form() { return *window; }
    RecordedBoxes& boxes() { return *recorder; }

private:
    std::unique_ptr<QTemporaryDir> temporary;
    QString previousFolder;
    RecordedBoxes* recorder;
    std::unique_ptr<TForm1> window;
};

// Runs the event loop until the condition holds; false after the time-out.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);

// Flood sizes are scaled by ORVANEL_FLOOD_PERCENT (default 100, or 10 under
// AddressSanitizer, which makes every byte many times dearer).
qint64 scaled(qint64 fullSize);

struct LoggedBlock
{
    QByteArray sender; // "address:port"
    QByteArray bytes;
};

// The receive entries of a hex pane, decoded; echo and empty lines skipped.
// Fails the test (returns what it read so far) on text not in entry form.
QList<LoggedBlock> hexPaneBlocks(const QByteArray& paneText, bool* wellFormed);

// The text that these blocks give in the hex pane and in the string pane.
QByteArray hexPaneText(const QList<LoggedBlock>& blocks);
QByteArray stringPaneText(const QList<LoggedBlock>& blocks);

// Deterministic bytes of any value.
QByteArray randomBytes(qint64 size, quint32 seed);

// A loopback port that nothing listens on, for TCP or UDP.
quint16 FreeTcpPort();
quint16 FreeUdpPort();
