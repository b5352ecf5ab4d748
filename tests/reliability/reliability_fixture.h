// Shared by the flood and fault tests: a real window in a temporary folder
// with its boxes recorded, a wait that blocks on events (no sleeping poll,
// so thousands of waits stay fast), the size of a flood, and the reading of
// a pane's entries back into the blocks they were built from.
#pragma once

#include "window_fixture.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// The window of the app tests, with its boxes recorded.
using Window = WindowFixture;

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
