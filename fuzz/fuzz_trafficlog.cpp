// A page's traffic log and its two views fed a script of receives (any
// bytes, any peer), sends (any destination and data, with or without echo),
// holds, releases and clears, held against panes built the simple way: the
// entry builders, the pane's append and add-line rules and a pending text
// while held. Both views' texts, pending texts, lines and every position's
// line are checked against a plain text holding the expected bytes.
#include "FuzzInput.h"
#include "log/LogView.h"
#include "log/TrafficLog.h"
#include "support/LogAppends.h"
#include "tests/log/referencepane_fixture.h"
#include "tests/support/PlainLines.h"
#include "tests/support/TrafficEntries.h"

#include <QString>
#include <algorithm>
#include <array>

namespace {

void check(const LogView& view, const ReferencePane& ref)
{
    FUZZ_CHECK(view.size() == ref.text.size());
    FUZZ_CHECK(view.equals(ref.text));
    FUZZ_CHECK(view.pendingText() == ref.pending);
    const PlainLines plain(ref.text);
    FUZZ_CHECK(view.lineCount() == plain.lineCount());
    FUZZ_CHECK(view.longestLine() == plain.longestLine());
    for (qint64 line = 0; line < plain.lineCount(); ++line) {
        FUZZ_CHECK(view.lineIndex(line) == plain.lineIndex(line));
        FUZZ_CHECK(view.lineLength(line) == plain.lineLength(line));
        FUZZ_CHECK(view.lineFromChar(view.lineIndex(line)) == line);
    }
    for (qint64 pos = 0; pos <= plain.size(); ++pos)
        FUZZ_CHECK(view.lineFromChar(pos) == plain.lineFromChar(pos));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    TrafficLog log(1 + (in.number<uint8_t>() & 63));
    std::array<LogView, 2> views{LogView(log, LogRendering::String),
                                 LogView(log, LogRendering::Hex)};
    std::array<ReferencePane, 2> refs;
    const std::array<QString, 3> peers{QStringLiteral("10.0.0.5"), QStringLiteral("127.0.0.1"),
                                       QStringLiteral("192.168.100.200")};

    while (!in.empty()) {
        const auto op = in.number<uint8_t>();
        switch (op % 5) {
        case 0: { // a receive
            const QString& address = peers[(op >> 3) % peers.size()];
            const auto port = in.number<quint16>();
            const QByteArray block = in.bytes();
            appendReceive(log, address, port, block);
            const ReceiveEntries entries = MakeReceiveEntries(address, port, block);
            refs[0].entry(entries.string);
            refs[1].entry(entries.hex);
            break;
        }
        case 1: { // a send
            const QByteArray destination = in.bytes();
            const QByteArray sent = in.bytes();
            const bool echo = op & 0x80;
            appendSend(log, destination, sent, echo);
            // A destination shows a NUL as the data does.
            const SendLines lines =
                MakeSendEntries(QByteArray(destination).replace('\0', '\1'), sent, echo);
            refs[0].line(lines.string);
            refs[1].line(lines.hex);
            break;
        }
        case 2:
        case 3: { // hold or release one pane
            const size_t pane = op & 1;
            if (refs[pane].held) {
                refs[pane].text += refs[pane].pending;
                refs[pane].pending.clear();
                views[pane].showLogEnd();
            }
            refs[pane].held = !refs[pane].held;
            break;
        }
        case 4: // clear the page
            for (size_t pane = 0; pane < 2; ++pane) {
                views[pane].clear();
                refs[pane].text.clear();
            }
            // Nothing any view can show is kept.
            FUZZ_CHECK(log.firstEntry() == std::min(views[0].startEntry(), views[1].startEntry()));
            break;
        }
        for (size_t pane = 0; pane < 2; ++pane)
            if (!refs[pane].held) views[pane].showLogEnd();
    }
    check(views[0], refs[0]);
    check(views[1], refs[1]);
    return 0;
}
