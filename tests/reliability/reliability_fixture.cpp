#include "reliability_fixture.h"

#include "support/TrafficEntries.h"
#include "traffic/HexText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>
#include <cstring>

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // processEvents leaves deleteLater deletions made at this loop level pending, so they are
        // sent here; otherwise such objects would stay alive through a long wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

qint64 scaled(qint64 fullSize)
{
#if defined(__SANITIZE_ADDRESS__)
    int percent = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    int percent = 10;
#else
    int percent = 100;
#endif
#else
    int percent = 100;
#endif
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("ORVANEL_FLOOD_PERCENT", &ok);
    if (ok && asked > 0) percent = asked;
    // The lower bound keeps a small size from vanishing: 5 at 10 percent gives 50 / 100 = 0,
    // returned as 1.
    return std::max<qint64>(1, fullSize * percent / 100);
}

static int nibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

QList<LoggedBlock> hexPaneBlocks(const QByteArray& text, bool* wellFormed)
{
    static const QByteArrayView recv = "recv from ";
    const QByteArrayView all(text);
    // Past the end this gives a NUL, which is neither a digit nor part of a line end, so the
    // look-ahead needs no length checks.
    auto at = [&](qsizetype i) { return i < all.size() ? all[i] : '\0'; };
    auto lineEndAt = [&](qsizetype i) { return at(i) == '\r' && at(i + 1) == '\n'; };
    QList<LoggedBlock> blocks;
    *wellFormed = false;
    qsizetype pos = 0;
    while (pos < all.size()) {
        if (lineEndAt(pos)) { // the empty line of a send without echo
            pos += 2;
            continue;
        }
        if (!all.sliced(pos).startsWith(recv)) return blocks;
        const qsizetype arrow = text.indexOf("-> ", pos);
        if (arrow < 0) return blocks;
        LoggedBlock block;
        block.sender = text.mid(pos + recv.size(), arrow - pos - recv.size());
        pos = arrow + 3;
        // Items "xx " run to the entry's CR LF; a "0d 0a " item has one more after it.
        while (nibble(at(pos)) >= 0 && nibble(at(pos + 1)) >= 0 && at(pos + 2) == ' ') {
            block.bytes.append(char(nibble(at(pos)) * 16 + nibble(at(pos + 1))));
            pos += 3;
            // In 61 0d 0a CR LF 62 CR LF the first line end is consumed here and the second ends
            // the entry.
            if (block.bytes.endsWith("\r\n") && lineEndAt(pos)) pos += 2;
        }
        if (!lineEndAt(pos) || block.bytes.isEmpty()) return blocks;
        pos += 2;
        blocks << block;
    }
    *wellFormed = true;
    return blocks;
}

static QPair<QString, quint16> split(const QByteArray& sender)
{
    const qsizetype colon = sender.lastIndexOf(':');
    return {QString::fromLatin1(sender.left(colon)), quint16(sender.mid(colon + 1).toUInt())};
}

QByteArray hexPaneText(const QList<LoggedBlock>& blocks)
{
    QByteArray text;
    for (const LoggedBlock& b : blocks) {
        const auto [address, port] = split(b.sender);
        text += MakeReceiveEntries(address, port, b.bytes).hex;
    }
    return text;
}

QByteArray stringPaneText(const QList<LoggedBlock>& blocks)
{
    QByteArray text;
    for (const LoggedBlock& b : blocks) {
        const auto [address, port] = split(b.sender);
        text += MakeReceiveEntries(address, port, b.bytes).string;
    }
    return text;
}

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 i = 0;
    // Ten bytes take two whole words here and two single draws below.
    for (; i + 4 <= size; i += 4) {
        const quint32 word = random.generate();
        std::memcpy(bytes.data() + i, &word, 4);
    }
    for (; i < size; ++i)
        bytes[i] = char(random.generate());
    return bytes;
}
