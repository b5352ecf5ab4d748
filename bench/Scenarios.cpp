#include "Scenarios.h"

#include "CrowdProcess.h"
#include "Measure.h"
#include "PaneCheck.h"
#include "Peers.h"
#include "Stream.h"
#include "app/AutomationWindow.h"
#include "app/CaptureWindow.h"
#include "app/Unit1.h"
#include "app/UserDialogs.h"
#include "capture/CaptureWriter.h"
#include "log/ChunkMemory.h"
#include "log/FreshChunks.h"
#include "log/TrafficLog.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "panes/BPMemo.h"
#include "panes/FindDialog.h"
#include "panes/HoldAndFollow.h"
#include "support/LogAppends.h"
#include "support/PageReceives.h"
#include "support/TrafficEntries.h"
#include "traffic/HexText.h"
#include "widgets/RadioGroup.h"
#include "widgets/SendBox.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWindow>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr double MiB = 1024.0 * 1024.0;

// A control of the window, found by its objectName; a missing one stops the run.
template <class T> T* control(TForm1& w, const char* name)
{
    T* found = w.findChild<T*>(QLatin1String(name));
    if (!found) qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

struct BenchDialogs : UserDialogs
{
    QString saveName;
    QStringList shown;
    void ShowMessage(const QString& text) override { shown << text; }
    void ShowError(const QString& message) override { shown << message; }
    void ShowFindError(const QString& text) override { shown << text; }
    QString AskSaveFileName(const QString&) override { return saveName; }
    QString AskOpenFileName(const QString&) override { return {}; }
    QString AskOpenCaptureName(const QString&) override { return {}; }
    QString AskExportPcapngName(const QString&) override { return {}; }
    void ShowNotice(const QString& text) override { shown << text; }
    QString AskFolder(const QString&) override { return {}; }
    QString AskText(const QString&, const QString&) override { return {}; }
};

// The real window, shown offscreen, its settings file kept in a temporary
// folder.
bool panesShowTimes = false;

struct Harness
{
    QTemporaryDir folder;
    BenchDialogs* dialogs = nullptr;
    std::unique_ptr<TForm1> form;

    explicit Harness(bool capture = true, qint64 slowDiskMBps = 0)
    {
        QDir::setCurrent(folder.path());
        // The captures go to the run's folder, never the user's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + QStringLiteral("/data")));
        auto owned = std::make_unique<BenchDialogs>();
        dialogs = owned.get();
        form = std::make_unique<TForm1>(std::move(owned));
        form->PartsForTests().settingsFolders.executable = folder.path();
        if (!capture || slowDiskMBps > 0) {
            CaptureSettings off = form->Captures();
            off.enabled = false;
            form->ApplyCaptureSettings(off);
        }
        if (capture && slowDiskMBps > 0) {
            // Captures restarted with writers no faster than a slow disk.
            CaptureWriter::Limits slow;
            slow.maxWriteRate = slowDiskMBps << 20;
            form->PartsForTests().clientPage.capture().setLimits(slow);
            form->PartsForTests().serverPage.capture().setLimits(slow);
            CaptureSettings on = form->Captures();
            on.enabled = true;
            form->ApplyCaptureSettings(on);
        }
        for (const char* name : {"MemoCliString", "MemoCliHex", "MemoSrvString", "MemoSrvHex"})
            form->findChild<TBPMemo*>(QLatin1String(name))->SetShowTimes(panesShowTimes);
        form->show();
        waitUntil([this] { return form->windowHandle() && form->windowHandle()->isExposed(); },
                  5000);
        settle(50);
    }

    // Runs the event loop (sleeping while it has nothing to do) until done
    // holds, looked at every millisecond.
    static bool waitUntil(const std::function<bool()>& done, double timeoutMs)
    {
        if (done()) return true;
        QEventLoop loop;
        QTimer poll;
        const double end = nowMs() + timeoutMs;
        bool met = false;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            met = done();
            if (met || nowMs() > end) loop.quit();
        });
        poll.start(1);
        loop.exec();
        return met;
    }

    static void settle(double ms)
    {
        QEventLoop loop;
        QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// A socket bound to a free port of 127.0.0.1, and that port.
int boundToLoopback(int type, quint16* port)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

quint16 freePort(int type)
{
    quint16 port = 0;
    ::close(boundToLoopback(type, &port));
    return port;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The bare reader the window is compared with: 1024 bytes at a time, and
// with `format` both entries of every block built and dropped.
QJsonObject runReader(const ScenarioOptions& options, bool format)
{
    const qint64 total = options.megabytes * qint64(MiB);
    TcpStreamServer server(total);
    server.start();
    const double cpu0 = threadCpuMs();
    const double t0 = nowMs();
    const int fd = connectTo(server.port());
    QByteArray block(1024, Qt::Uninitialized);
    const QString address = QStringLiteral("127.0.0.1");
    qint64 received = 0;
    qint64 entryBytes = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, block.data(), 1024, 0);
        if (n <= 0) break;
        received += n;
        if (format) {
            const ReceiveEntries entries =
                MakeReceiveEntries(address, server.port(), n == 1024 ? block : block.left(n));
            entryBytes += entries.hex.size() + entries.string.size();
        }
    }
    const double elapsed = nowMs() - t0;
    const double cpu = threadCpuMs() - cpu0;
    ::close(fd);
    server.join();
    QJsonObject result{{"mbps", received / MiB / (elapsed / 1000)},
                       {"cpu_ms_per_mb", cpu / (received / MiB)},
                       {"ok", received == total}};
    if (format) result["text_bytes_per_byte"] = double(entryBytes) / double(received);
    if (received != total)
        result["why"] = QStringLiteral("received %1 of %2 bytes").arg(received).arg(total);
    return result;
}

// Stands for a screen reader. Qt's update handler takes whatever the
// accessibility framework would send to one, and each pane's per-frame
// notice of appended text is read back through the pane's accessible text
// interface, the newest 16 KiB at most, as a reader voicing new traffic
// would. (Under the offscreen platform QAccessible::isActive() stays false,
// so the framework itself sends nothing; the reading is the client's work
// the window pays for.)
class AccessibilityClient
{
public:
    AccessibilityClient() { QAccessible::installUpdateHandler(&AccessibilityClient::take); }
    ~AccessibilityClient() { QAccessible::installUpdateHandler(nullptr); }

    void watch(TBPMemo* pane)
    {
        QObject::connect(
            pane, &TBPMemo::textInserted, pane, [this, pane](qint64 position, qint64 length) {
                ++notices;
                announced += length;
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(pane);
                const qint64 end = position + length;
                const qint64 from = std::max(position, end - (16 << 10));
                read += iface->textInterface()->text(int(from), int(end)).size();
            });
    }

    static inline qint64 frameworkEvents = 0;
    qint64 notices = 0;
    qint64 announced = 0; // characters named by the notices
    qint64 read = 0;

private:
    static void take(QAccessibleEvent*) { ++frameworkEvents; }
};

// Slice rates from (time, text length) samples: the time the text took to
// grow by each tenth of its final length.
QJsonArray sliceRates(const std::vector<std::pair<double, qint64>>& samples, double start,
                      double end, qint64 payload)
{
    QJsonArray rates;
    if (samples.empty()) return rates;
    const qint64 last = samples.back().second;
    double previous = start;
    size_t i = 0;
    for (int k = 1; k <= 10; ++k) {
        const qint64 mark = last * k / 10;
        while (i < samples.size() && samples[i].second < mark)
            ++i;
        const double at = k == 10 ? end : (i < samples.size() ? samples[i].first : end);
        const double seconds = std::max(1e-3, (at - previous) / 1000);
        rates.append(payload / 10.0 / MiB / seconds);
        previous = at;
    }
    return rates;
}

} // namespace

void setPanesShowTimes(bool on)
{
    panesShowTimes = on;
}

QJsonObject runSink(const ScenarioOptions& options)
{
    return runReader(options, false);
}

QJsonObject runFormat(const ScenarioOptions& options)
{
    return runReader(options, true);
}

QJsonObject runFreshMemory(const ScenarioOptions& options, bool ahead)
{
    const qint64 total = options.megabytes * qint64(MiB);
    const qint64 chunkSize = 2 << 20;
    const qint64 step = 256 << 10;
    const PayloadPool& pool = PayloadPool::instance();
    std::vector<ChunkMemory::Chunk> chunks;
    FreshChunks reserve(chunkSize, 2);
    const double cpu0 = threadCpuMs();
    const double process0 = processCpuMs();
    const double t0 = nowMs();
    for (qint64 done = 0; done < total; done += chunkSize) {
        chunks.push_back(ahead ? reserve.take() : ChunkMemory::allocate(chunkSize));
        char* chunk = chunks.back().get();
        for (qint64 at = 0; at < chunkSize; at += 1024) {
            if (!ahead && at % step == 0) ChunkMemory::prefault(chunks.back(), at, step);
            std::memcpy(chunk + at, pool.data() + (done + at) % (pool.size() - 1024), 1024);
        }
    }
    const double elapsed = nowMs() - t0;
    const double cpu = threadCpuMs() - cpu0;
    // With a reserve, the rest of the process's time is its thread's.
    return QJsonObject{
        {"mbps", total / MiB / (elapsed / 1000)},
        {"cpu_ms_per_mb", cpu / (total / MiB)},
        {"other_threads_cpu_ms_per_mb", (processCpuMs() - process0 - cpu) / (total / MiB)},
        {"ok", true}};
}

QJsonObject runXxd(const ScenarioOptions& options)
{
    const qint64 total = options.megabytes * qint64(MiB);
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("dump.txt"));
    const quint16 port = freePort(SOCK_STREAM);
    QProcess pipeline;
    pipeline.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("socat -u TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr STDOUT | xxd > '%2'")
             .arg(port)
             .arg(out)});
    TcpStreamClient client(port, total);
    client.start();
    pipeline.waitForFinished(-1);
    const double end = nowMs();
    client.join();
    const double elapsed = end - client.connectedAtMs();
    // xxd writes 68 characters per 16 bytes, and a padded last line.
    const qint64 full = total / 16;
    const qint64 rest = total % 16;
    const qint64 expected = full * 68 + (rest ? 68 - 16 + rest : 0);
    const qint64 size = QFileInfo(out).size();
    QJsonObject result{{"mbps", total / MiB / (elapsed / 1000)}, {"ok", size == expected}};
    if (size != expected)
        result["why"] = QStringLiteral("dump of %1 bytes, expected %2").arg(size).arg(expected);
    return result;
}

QJsonObject runTcpFlood(const ScenarioOptions& options, bool held, bool accessible)
{
    const qint64 total = options.megabytes * qint64(MiB);
    Harness harness(options.capture, options.slowDiskMBps);
    TForm1& form = *harness.form;
    std::unique_ptr<AccessibilityClient> reader;
    if (accessible) {
        reader = std::make_unique<AccessibilityClient>();
        for (TBPMemo* pane :
             {control<TBPMemo>(form, "MemoCliString"), control<TBPMemo>(form, "MemoCliHex"),
              control<TBPMemo>(form, "MemoSrvString"), control<TBPMemo>(form, "MemoSrvHex")})
            reader->watch(pane);
    }
    TcpStreamServer server(total);
    control<QLineEdit>(form, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(form, "EditCliPort")->setText(QString::number(server.port()));
    control<RadioGroup>(form, "RadioGroupCliProto")->SetItemIndex(0);
    if (!options.replyMatch.isEmpty()) {
        ReplyRule rule;
        rule.matchText = options.replyMatch;
        rule.replyText = QStringLiteral("never");
        control<AutomationWindow>(form, "FormCliAutomation")->load(options.framing, {rule}, true);
        if (!form.PartsForTests().clientPage.replies().active())
            return {{"ok", false}, {"why", "no rule"}};
    }
    if (held) {
        ToggleHold(
            *control<TBPMemo>(form, "MemoCliString"),
            form.PartsForTests().clientPage.holdOf(form.PartsForTests().clientPage.stringPane()));
        ToggleHold(
            *control<TBPMemo>(form, "MemoCliHex"),
            form.PartsForTests().clientPage.holdOf(form.PartsForTests().clientPage.hexPane()));
    }
    // Payload arrived so far, as the page's log holds it.
    const auto stringBytes = [&] { return form.PartsForTests().clientPage.log().keptBytes(); };
    std::vector<std::pair<double, qint64>> samples;
    samples.reserve(1 << 18);
    StallProbe probe([&] { samples.emplace_back(nowMs(), stringBytes()); });

    bool closed = false;
    QObject::connect(control<TWSocket>(form, "WSocketCli"), &TWSocket::SessionClosed,
                     [&] { closed = true; });
    const qint64 baseline = residentBytes();
    resetPeakResident();
    server.start();
    probe.start();
    const double cpu0 = threadCpuMs();
    const double t0 = nowMs();
    form.ButtonConnClick();
    Harness::waitUntil([&] { return closed; }, 3600 * 1000.0);
    const double end = nowMs();
    const double cpu = threadCpuMs() - cpu0;
    samples.emplace_back(end, stringBytes());
    probe.stop();

    QJsonObject result{{"mbps", total / MiB / ((end - t0) / 1000)},
                       {"cpu_ms_per_mb", cpu / (total / MiB)},
                       {"stall_max_ms", probe.maxMs()},
                       {"stall_p99_ms", probe.percentileMs(99)},
                       {"probe_ticks", probe.ticks()}};
    const QJsonArray slices = sliceRates(samples, t0, end, total);
    result["slices_mbps"] = slices;
    if (!slices.isEmpty())
        result["last_over_first"] = slices.last().toDouble() / slices.first().toDouble();

    if (held) {
        // Release both panes as the user would, one action each, and see
        // the loop keep ticking.
        StallProbe releaseProbe;
        releaseProbe.start();
        Harness::settle(20);
        const double r0 = nowMs();
        ToggleHold(
            *control<TBPMemo>(form, "MemoCliString"),
            form.PartsForTests().clientPage.holdOf(form.PartsForTests().clientPage.stringPane()));
        const double r1 = nowMs();
        Harness::settle(20);
        const double r2 = nowMs();
        ToggleHold(
            *control<TBPMemo>(form, "MemoCliHex"),
            form.PartsForTests().clientPage.holdOf(form.PartsForTests().clientPage.hexPane()));
        control<TBPMemo>(form, "MemoCliHex")->viewport()->repaint();
        const double r3 = nowMs();
        Harness::settle(40);
        releaseProbe.stop();
        result["release_ms"] = std::max(r1 - r0, r3 - r2);
        result["release_stall_max_ms"] = releaseProbe.maxMs();
        result["stall_max_ms"] = std::max(probe.maxMs(), releaseProbe.maxMs());
    }
    Harness::settle(40);
    const qint64 peak = peakResidentBytes();
    // The window's own memory at the end: with the capture on, the bytes
    // are the capture file's pages, not the window's.
    Harness::settle(600); // the writer's last flush, then the log's move to the file
    result["rss_anon_mb"] = double(anonResidentBytes()) / MiB;
    result["peak_rss_bytes_per_byte"] = double(peak - baseline) / double(total);
    result["text_bytes_per_byte"] = double(control<TBPMemo>(form, "MemoCliString")->TextLength() +
                                           control<TBPMemo>(form, "MemoCliHex")->TextLength()) /
                                    double(total);

    if (reader) {
        result["a11y_notices"] = double(reader->notices);
        result["a11y_chars_read"] = double(reader->read);
        result["a11y_framework_events"] = double(AccessibilityClient::frameworkEvents);
    }
    const qint64 shown = control<TBPMemo>(form, "MemoCliString")->TextLength() +
                         control<TBPMemo>(form, "MemoCliHex")->TextLength();
    const bool allAnnounced = !reader || reader->announced == shown;

    PayloadChecker checker(total);
    QString why;
    bool ok = walkReceiveEntries(
        *control<TBPMemo>(form, "MemoCliHex"), *control<TBPMemo>(form, "MemoCliString"),
        [&](const QByteArray&, const QByteArray& block) {
            return checker.match(block.constData(), block.size());
        },
        &why);
    if (ok && checker.matched() != total) {
        ok = false;
        why = QStringLiteral("%1 of %2 bytes in the panes").arg(checker.matched()).arg(total);
    }
    const bool atEnd = control<TBPMemo>(form, "MemoCliHex")->ScrollPos() >=
                       control<TBPMemo>(form, "MemoCliHex")->ScrollRangeMax() - 60;
    if (ok && held && !atEnd) {
        ok = false;
        why = QStringLiteral("the released pane does not show its end");
    }
    if (ok && !allAnnounced) {
        ok = false;
        why = QStringLiteral("%1 of %2 characters announced").arg(reader->announced).arg(shown);
    }
    result["ok"] = ok;
    if (!ok) result["why"] = why;
    return result;
}

QJsonObject runUdpFlood(int datagramSize, int count)
{
    Harness harness;
    TForm1& form = *harness.form;
    const quint16 port = freePort(SOCK_DGRAM);
    control<RadioGroup>(form, "RadioGroupSrvProto")->SetItemIndex(1);
    control<QComboBox>(form, "CBoxSrvAdr")->setEditText(QStringLiteral("127.0.0.1"));
    control<QComboBox>(form, "CBoxSrvAdr")->setCurrentText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(form, "EditSrvPort")->setText(QString::number(port));
    form.ButtonSrvListClick();

    // The datagrams logged so far, published after each data-available event.
    std::atomic<qint64> reads{0};
    QObject::connect(control<TWSocketServer>(form, "WSocketServer"), &TWSocketServer::DataAvailable,
                     [&] { reads = control<TBPMemo>(form, "MemoSrvHex")->LineCount() - 1; });
    double lastChange = 0;
    qint64 lastLines = control<TBPMemo>(form, "MemoSrvHex")->LineCount();
    StallProbe probe([&] {
        const qint64 lines = control<TBPMemo>(form, "MemoSrvHex")->LineCount();
        if (lines != lastLines) lastChange = nowMs(), lastLines = lines;
    });
    const int window = std::clamp(50000 / (datagramSize + 512), 4, 64);
    UdpBlaster blaster(port, datagramSize, count, &reads, window);
    probe.start();
    const double t0 = nowMs();
    blaster.start();
    // Done when the sender has finished and nothing more arrives for 300 ms;
    // given up when nothing arrives for 3 s while the sender still sends.
    const auto quietFor = [&](double ms) { return nowMs() - std::max(lastChange, t0) > ms; };
    Harness::waitUntil(
        [&] {
            return (blaster.finishedAtMs() > 0 && nowMs() - blaster.finishedAtMs() > 300 &&
                    quietFor(300)) ||
                   quietFor(3000);
        },
        600 * 1000.0);
    const bool stuck = blaster.finishedAtMs() == 0;
    blaster.stop();
    blaster.join();
    probe.stop();
    const qint64 logged = control<TBPMemo>(form, "MemoSrvHex")->LineCount() - 1;
    const double seconds = std::max(1e-3, (std::max(lastChange, t0) - t0) / 1000);

    QString why;
    qint64 previous = -1;
    bool ok = walkReceiveEntries(
        *control<TBPMemo>(form, "MemoSrvHex"), *control<TBPMemo>(form, "MemoSrvString"),
        [&](const QByteArray&, const QByteArray& block) {
            const qint64 sequence = block.left(8).toLongLong(nullptr, 16);
            const bool good =
                sequence > previous && block == datagramFor(uint32_t(sequence), datagramSize);
            previous = sequence;
            return good;
        },
        &why);
    QJsonObject result{{"size", datagramSize},
                       {"window", window},
                       {"sent", count},
                       {"logged", logged},
                       {"lost", count - logged},
                       {"dps", logged / seconds},
                       {"mbps", logged * double(datagramSize) / MiB / seconds},
                       {"stall_max_ms", probe.maxMs()},
                       {"stall_p99_ms", probe.percentileMs(99)},
                       {"ok", ok && logged > 0 && !stuck}};
    if (stuck) why = QStringLiteral("the window stopped reading after %1 datagrams").arg(logged);
    if (!ok || stuck) result["why"] = why;
    return result;
}

// Every crowd client's 1 KB was logged whole, once, under one peer.
bool crowdEntriesLogged(TForm1& form, int count, QString* why)
{
    QHash<QByteArray, QByteArray> byPeer;
    bool ok = walkReceiveEntries(
        *control<TBPMemo>(form, "MemoSrvHex"), *control<TBPMemo>(form, "MemoSrvString"),
        [&](const QByteArray& label, const QByteArray& block) {
            byPeer[label] += block;
            return true;
        },
        why);
    QSet<int> seen;
    for (auto it = byPeer.cbegin(); ok && it != byPeer.cend(); ++it) {
        const int index = it.value().left(8).toInt(nullptr, 16);
        if (it.value() != crowdMessageFor(index) || seen.contains(index)) {
            ok = false;
            *why = QStringLiteral("the bytes of %1 are not its message")
                       .arg(QString::fromLatin1(it.key()));
        }
        seen.insert(index);
    }
    if (ok && seen.size() != count) {
        ok = false;
        *why = QStringLiteral("%1 of %2 clients logged").arg(seen.size()).arg(count);
    }
    return ok;
}

void listenOnLoopback(TForm1& form, quint16 port)
{
    control<RadioGroup>(form, "RadioGroupSrvProto")->SetItemIndex(0);
    control<QComboBox>(form, "CBoxSrvAdr")->setCurrentText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(form, "EditSrvPort")->setText(QString::number(port));
    form.ButtonSrvListClick();
}

QJsonObject runClients(int count)
{
    Harness harness;
    TForm1& form = *harness.form;
    const quint16 port = freePort(SOCK_STREAM);
    listenOnLoopback(form, port);

    StallProbe probe;
    std::atomic<qint64> accepted{0};
    QObject::connect(control<TWSocketServer>(form, "WSocketServer"), &TWSocketServer::ClientConnect,
                     [&] { ++accepted; });
    ClientCrowd crowd(port, count, &accepted);
    probe.start();
    const double t0 = nowMs();
    crowd.start();
    const bool allIn = Harness::waitUntil(
        [&] { return control<QComboBox>(form, "CBoxSrvConn")->count() == count; }, 120 * 1000.0);
    const double acceptMs = nowMs() - t0;
    const double acceptStall = probe.maxMs();
    crowd.go();
    const double t1 = nowMs();
    Harness::waitUntil([&] { return control<QComboBox>(form, "CBoxSrvConn")->count() == 0; },
                       120 * 1000.0);
    const double leaveMs = nowMs() - t1;
    probe.stop();
    crowd.join();

    QString why;
    bool ok = crowdEntriesLogged(form, count, &why);
    if (ok && (!allIn || crowd.failed())) {
        ok = false;
        why = QStringLiteral("not every client was accepted");
    }
    QJsonObject result{{"clients", count},
                       {"accept_all_ms", acceptMs},
                       {"accept_stall_max_ms", acceptStall},
                       {"leave_all_ms", leaveMs},
                       {"stall_max_ms", probe.maxMs()},
                       {"stall_p99_ms", probe.percentileMs(99)},
                       {"ok", ok}};
    if (!ok) result["why"] = why;
    return result;
}

// A crowd too large for one process's descriptors next to the window's own
// ends of it: the clients run in a process of their own. All connect and
// are listed, every hundredth is greeted through the server page (selected
// in the list, the text sent as the user sends it), then all send their
// 1 KB and leave at once.
QJsonObject runCrowd(int count)
{
    Harness harness;
    TForm1& form = *harness.form;
    const quint16 port = freePort(SOCK_STREAM);
    listenOnLoopback(form, port);
    auto* list = control<QComboBox>(form, "CBoxSrvConn");
    // The log then holds the crowd's messages alone, to be checked whole.
    control<QCheckBox>(form, "ChBoxSrvLocEcho")->setChecked(false);
    control<QCheckBox>(form, "ChBoxSrvCR")->setChecked(false);
    control<QCheckBox>(form, "ChBoxSrvLF")->setChecked(false);

    const QString sharedFile = harness.folder.filePath(QStringLiteral("crowd"));
    CrowdShared* shared = mapCrowdShared(sharedFile, true);
    if (!shared) return {{"ok", false}, {"why", QStringLiteral("no shared file")}};
    QObject::connect(control<TWSocketServer>(form, "WSocketServer"), &TWSocketServer::ClientConnect,
                     [shared] { ++shared->accepted; });
    QProcess crowd;
    crowd.setProcessChannelMode(QProcess::ForwardedChannels);
    StallProbe probe;
    probe.start();
    const double t0 = nowMs();
    crowd.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--crowd"), QString::number(port), QString::number(count), sharedFile});
    const bool allIn =
        Harness::waitUntil([&] { return list->count() == count || shared->failed; }, 300 * 1000.0);
    const double acceptMs = nowMs() - t0;
    const double acceptStall = probe.maxMs();

    const int step = 100;
    int greetings = 0;
    const int greetTick = probe.ticks();
    const double t1 = nowMs();
    for (int row = 0; allIn && row < count; row += step) {
        list->setCurrentIndex(row);
        const quint16 to = quint16(list->currentText().section(QLatin1Char(':'), -1).toUInt());
        control<SendBox>(form, "EditSrvSend")->setText(QString::fromLatin1(crowdGreetingFor(to)));
        control<QPushButton>(form, "ButtonSrvString")->click();
        ++greetings;
        QCoreApplication::processEvents(); // one send per turn, as typed
    }
    const bool greeted =
        Harness::waitUntil([&] { return shared->greeted >= greetings; }, 60 * 1000.0);
    const double greetMs = nowMs() - t1;
    const double greetStall = probe.maxMsFrom(greetTick);

    // The greetings' sends are logged (as line ends, with Loc Echo off):
    // cleared from the page, as the user clears it, before the crowd leaves.
    control<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    form.ClearCliClick();

    const int leaveTick = probe.ticks();
    shared->go = 1;
    const double t2 = nowMs();
    const bool allLeft = Harness::waitUntil([&] { return list->count() == 0; }, 300 * 1000.0);
    const double leaveMs = nowMs() - t2;
    probe.stop();
    const double leaveStall = probe.maxMsFrom(leaveTick);
    crowd.waitForFinished(60 * 1000);

    QString why;
    bool ok = crowdEntriesLogged(form, count, &why);
    if (ok && (!allIn || shared->failed || !allLeft)) {
        ok = false;
        why = QStringLiteral("%1 of %2 clients were listed, %3 failed, %4 still listed")
                  .arg(shared->connected.load())
                  .arg(count)
                  .arg(shared->failed.load())
                  .arg(list->count());
    }
    if (ok && (!greeted || shared->greeted != greetings || shared->misgreeted)) {
        ok = false;
        why = QStringLiteral("%1 of %2 greetings arrived whole, %3 wrong")
                  .arg(shared->greeted.load())
                  .arg(greetings)
                  .arg(shared->misgreeted.load());
    }
    QJsonObject result{{"clients", count},
                       {"accept_all_ms", acceptMs},
                       {"accept_stall_max_ms", acceptStall},
                       {"greetings", greetings},
                       {"greet_ms", greetMs},
                       {"greet_stall_max_ms", greetStall},
                       {"leave_all_ms", leaveMs},
                       {"leave_stall_max_ms", leaveStall},
                       {"stall_max_ms", probe.maxMs()},
                       {"stall_p99_ms", probe.percentileMs(99)},
                       {"ok", ok}};
    if (!ok) result["why"] = why;
    return result;
}

QJsonObject runPaneOps(const ScenarioOptions& options)
{
    Harness harness;
    TForm1& form = *harness.form;
    TBPMemo& hex = *control<TBPMemo>(form, "MemoCliHex");
    TBPMemo& string = *control<TBPMemo>(form, "MemoCliString");
    // Fill the page as the receive path does, until the hex pane holds the
    // size asked for; a needle goes in near the end.
    const qint64 target = options.megabytes * qint64(MiB);
    const QByteArray needle("needle-in-a-haystack:7f3a91c2");
    const QString address = QStringLiteral("127.0.0.1");
    QByteArray block(1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char('a' + i % 26);
    bool placed = false;
    while (hex.TextLength() < target) {
        const bool now = !placed && hex.TextLength() > target - target / 50;
        logReceived(form.PartsForTests().clientPage, address, 5000, now ? needle : block);
        placed = placed || now;
    }
    Harness::settle(50);
    QJsonObject result{{"pane_mb", hex.TextLength() / MiB}};
    bool ok = true;
    QStringList faults;

    // Scroll to the end from the top, and paint it.
    string.SetSelStart(0);
    hex.SetSelStart(0);
    hex.SetSelLength(0);
    Harness::settle(30);
    double t = nowMs();
    hex.ScrollToEnd();
    hex.viewport()->repaint();
    result["scroll_to_end_ms"] = nowMs() - t;
    Harness::settle(30);
    t = nowMs();
    form.repaint();
    result["paint_window_ms"] = nowMs() - t;

    // Find the needle's hex text, near the end of the hex pane.
    control<QTabWidget>(form, "PageControl")->setCurrentIndex(0);
    form.FindinthisMemoCliClick(control<QAction>(form, "FindinthisMemoHex"));
    const QByteArray hexNeedle = BytesToHexText(needle).trimmed();
    control<TFindDialog>(form, "FindDialog")
        ->findChild<QLineEdit*>()
        ->setText(QString::fromLatin1(hexNeedle));
    control<TFindDialog>(form, "FindDialog")->SetFindNextFlag(false);
    t = nowMs();
    form.FindDialogFind();
    result["find_ms"] = nowMs() - t;
    if (hex.SelText() != hexNeedle) ok = false, faults << QStringLiteral("find");

    // Locate the same bytes in the string pane.
    t = nowMs();
    form.FindinStringMemoClick();
    result["locate_ms"] = nowMs() - t;
    if (string.SelText() != needle) ok = false, faults << QStringLiteral("locate");
    control<TFindDialog>(form, "FindDialog")->hide();

    // Save the whole hex pane, against writing as many bytes straight to disk.
    const QString saved = harness.folder.filePath(QStringLiteral("saved.txt"));
    harness.dialogs->saveName = saved;
    t = nowMs();
    form.SavetoFileHexClick();
    const double saveMs = nowMs() - t;
    result["save_ms"] = saveMs;
    result["save_mbps"] = hex.TextLength() / MiB / (saveMs / 1000);
    if (QFileInfo(saved).size() != hex.TextLength()) ok = false, faults << QStringLiteral("save");
    {
        const QString plain = harness.folder.filePath(QStringLiteral("plain.bin"));
        QFile file(plain);
        file.open(QIODevice::WriteOnly);
        const QByteArray piece(1 << 20, 'x');
        t = nowMs();
        for (qint64 written = 0; written < hex.TextLength(); written += piece.size())
            file.write(piece);
        file.close();
        result["disk_mbps"] = hex.TextLength() / MiB / ((nowMs() - t) / 1000);
        QFile::remove(plain);
        QFile::remove(saved);
    }

    t = nowMs();
    form.SelectAllHexClick();
    result["select_all_ms"] = nowMs() - t;
    if (hex.SelLength() != hex.TextLength()) ok = false, faults << QStringLiteral("select all");

    // Copy a 1 MB selection from the middle.
    hex.SetSelStart(hex.TextLength() / 2);
    hex.SetSelLength(1 << 20);
    Harness::settle(20);
    t = nowMs();
    form.CopyHexClick();
    result["copy_1mb_ms"] = nowMs() - t;
    if (QGuiApplication::clipboard()->text().size() != (1 << 20))
        ok = false, faults << QStringLiteral("copy");

    result["ok"] = ok;
    if (!ok)
        result["why"] = faults.join(QStringLiteral(", ")) + QStringLiteral(" gave a wrong result");
    return result;
}

// A keystroke of the send-box script: a key, and the text it types.
struct Keystroke
{
    Qt::Key key;
    QString text;
};

// Typing at both ends of the text, a correction and moves: 10 keys that
// add 4 characters.
const Keystroke sendBoxScript[] = {
    {Qt::Key_4, QStringLiteral("4")},
    {Qt::Key_1, QStringLiteral("1")},
    {Qt::Key_Space, QStringLiteral(" ")},
    {Qt::Key_Backspace, QString()},
    {Qt::Key_Left, QString()},
    {Qt::Key_Right, QString()},
    {Qt::Key_Home, QString()},
    {Qt::Key_7, QStringLiteral("7")},
    {Qt::Key_F, QStringLiteral("f")},
    {Qt::Key_End, QString()},
};

// Mean and longest time of each keystroke into a box, repaint included,
// after the text is pasted in through the clipboard.
template <typename Box>
QJsonObject timeKeystrokes(const QFont& font, const QString& text, int keystrokes, QString* typed)
{
    QWidget window;
    window.setFont(font);
    window.resize(560, 40);
    auto* box = new Box(&window);
    box->setGeometry(2, 10, 525, 21);
    box->setMaxLength(1 << 20);
    window.show();
    Harness::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                       5000);
    QApplication::setActiveWindow(&window);
    box->setFocus();
    QGuiApplication::clipboard()->setText(text);
    Harness::settle(30);

    const auto press = [box](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& typed) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, typed);
        QApplication::sendEvent(box, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, typed);
        QApplication::sendEvent(box, &up);
        box->repaint();
    };
    double t = nowMs();
    press(Qt::Key_V, Qt::ControlModifier, QString());
    const double pasteMs = nowMs() - t;
    Harness::settle(30);
    // Wall time, and the GUI thread's CPU time: on a busy machine a
    // keystroke can wait for the processor longer than it works.
    std::vector<double> times, cpuTimes;
    for (int i = 0; i < keystrokes; ++i) {
        const Keystroke& stroke = sendBoxScript[size_t(i) % std::size(sendBoxScript)];
        t = nowMs();
        const double cpu = threadCpuMs();
        press(stroke.key, Qt::NoModifier, stroke.text);
        times.push_back(nowMs() - t);
        cpuTimes.push_back(threadCpuMs() - cpu);
        QCoreApplication::processEvents();
    }
    *typed = box->text();
    const auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (double value : values)
            sum += value;
        return sum / double(values.size());
    };
    return QJsonObject{{"paste_ms", pasteMs},
                       {"mean_ms", mean(times)},
                       {"max_ms", *std::max_element(times.begin(), times.end())},
                       {"cpu_mean_ms", mean(cpuTimes)},
                       {"cpu_max_ms", *std::max_element(cpuTimes.begin(), cpuTimes.end())}};
}

QJsonObject runSendBox(int keystrokes)
{
    // The largest datagram, as spaced hex: 196,521 characters.
    QByteArray bytes(65507, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 256);
    const QString hex = QString::fromLatin1(BytesToHexText(bytes));

    // Both boxes alone in a window of their own, in the main window's font.
    Harness harness;
    TForm1& form = *harness.form;
    QString sendBoxText, lineEditText;
    const QJsonObject sendBox = timeKeystrokes<SendBox>(form.font(), hex, keystrokes, &sendBoxText);
    const QJsonObject lineEdit =
        timeKeystrokes<QLineEdit>(form.font(), hex, keystrokes, &lineEditText);
    QJsonObject result{{"characters", int(hex.size())},
                       {"keystrokes", keystrokes},
                       {"paste_ms", sendBox["paste_ms"]},
                       {"key_mean_ms", sendBox["mean_ms"]},
                       {"key_max_ms", sendBox["max_ms"]},
                       {"key_cpu_mean_ms", sendBox["cpu_mean_ms"]},
                       {"key_cpu_max_ms", sendBox["cpu_max_ms"]},
                       {"lineedit_paste_ms", lineEdit["paste_ms"]},
                       {"lineedit_key_mean_ms", lineEdit["mean_ms"]},
                       {"lineedit_key_max_ms", lineEdit["max_ms"]},
                       {"lineedit_key_cpu_max_ms", lineEdit["cpu_max_ms"]}};
    QStringList faults;
    if (sendBoxText != lineEditText)
        faults << QStringLiteral("the send box and the line edit ended with different texts");
    if (sendBoxText.size() != hex.size() + keystrokes / 10 * 4)
        faults << QStringLiteral("the send box holds %1 characters").arg(sendBoxText.size());

    // Alt+Enter with the box that full, through the window to a UDP peer,
    // the window repainted; the datagram must arrive whole.
    QApplication::setActiveWindow(&form);
    quint16 peerPort = 0;
    const int peer = boundToLoopback(SOCK_DGRAM, &peerPort);
    control<RadioGroup>(form, "RadioGroupCliProto")->SetItemIndex(1);
    control<QLineEdit>(form, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(form, "EditCliPort")->setText(QString::number(peerPort));
    form.ButtonConnClick();
    std::vector<double> sends;
    QByteArray received(65536, Qt::Uninitialized);
    for (int i = 0; i < 20 && faults.isEmpty(); ++i) {
        control<SendBox>(form, "EditCliSend")->setText(hex);
        control<SendBox>(form, "EditCliSend")->setFocus();
        Harness::settle(10);
        const double t = nowMs();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
        QApplication::sendEvent(control<SendBox>(form, "EditCliSend"), &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::AltModifier);
        QApplication::sendEvent(control<SendBox>(form, "EditCliSend"), &up);
        form.repaint();
        sends.push_back(nowMs() - t);
        // The client page sends UDP in datagrams of at most 1460 bytes.
        QByteArray arrived;
        for (;;) {
            const ssize_t got = ::recv(peer, received.data(), received.size(), MSG_DONTWAIT);
            if (got <= 0) break;
            arrived += received.left(int(got));
        }
        if (arrived != bytes || !control<SendBox>(form, "EditCliSend")->text().isEmpty())
            faults << QStringLiteral("send %1 arrived as %2 bytes").arg(i).arg(arrived.size());
    }
    ::close(peer);
    double sum = 0;
    for (double time : sends)
        sum += time;
    result["enter_mean_ms"] = sum / double(sends.size());
    result["enter_max_ms"] = *std::max_element(sends.begin(), sends.end());
    result["ok"] = faults.isEmpty();
    if (!faults.isEmpty()) result["why"] = faults.join(QStringLiteral("; "));
    return result;
}

void showForStartup(bool minimal)
{
    std::unique_ptr<QWidget> window;
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    if (minimal) {
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
    } else {
        auto form = std::make_unique<TForm1>(std::make_unique<BenchDialogs>());
        form->PartsForTests().settingsFolders.executable = folder.path();
        window = std::move(form);
    }
    window->show();
    Harness::waitUntil(
        [&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10000);
    window->repaint();
}

// The worst case for painting: a pane full of random bytes, every cell a
// different character and many of them control pictures.
QJsonObject runPanePaint(int paints)
{
    QWidget window;
    window.resize(1420, 420);
    TrafficLog log;
    auto* string = new TBPMemo(&window);
    auto* hex = new TBPMemo(&window);
    string->setGeometry(0, 0, 700, 400);
    hex->setGeometry(710, 0, 700, 400);
    string->ShowLog(log, LogRendering::String);
    hex->ShowLog(log, LogRendering::Hex);
    string->SetShowTimes(panesShowTimes);
    hex->SetShowTimes(panesShowTimes);
    std::mt19937 random(12345);
    QByteArray block(1024, Qt::Uninitialized);
    for (int i = 0; i < 200; ++i) {
        for (char& byte : block)
            byte = char(random() % 10 == 0 ? (random() % 33 == 32 ? 0x7F : random() % 32)
                                           : random() % 256);
        // With times, a link event before every entry: a mark on every
        // entry's line, the gutter's worst case.
        if (panesShowTimes)
            log.appendEvent(LinkEventKind::ClientJoined,
                            QStringLiteral("127.0.0.1:5000 -> 127.0.0.1:%1").arg(40000 + i));
        appendReceive(log, QStringLiteral("127.0.0.1"), 5000, block);
    }
    string->FollowLog();
    hex->FollowLog();
    window.show();
    Harness::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                       5000);
    QApplication::setActiveWindow(&window);
    Harness::settle(30);

    const auto medianPaint = [paints](TBPMemo* pane, QWidget* part = nullptr) {
        std::vector<double> times;
        for (int i = 0; i < paints; ++i) {
            const double t = nowMs();
            (part ? part : pane->viewport())->repaint();
            times.push_back(nowMs() - t);
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    QJsonObject result{{"paints", paints}};
    // The gutter: line numbers, and the times and marks when they show.
    result["gutter_ms"] =
        medianPaint(string, string->findChild<QWidget*>(QStringLiteral("GutterBox")));
    result["string_ms"] = medianPaint(string);
    result["hex_ms"] = medianPaint(hex);
    string->SetColor(QColor(0xC0, 0xC0, 0xC0));
    result["held_ms"] = medianPaint(string);
    string->SetColor(Qt::white);
    string->setFocus();
    string->SelectAll();
    Harness::settle(10);
    result["selected_ms"] = medianPaint(string);
    result["ok"] = string->hasFocus();
    if (!string->hasFocus()) result["why"] = QStringLiteral("the pane did not take the focus");
    return result;
}

QJsonObject runMakeCapture(const QString& path, qint64 mb)
{
    QFile::remove(path);
    const qint64 start = qint64(1'766'000'000) * 1'000'000;
    CaptureWriter writer(path, "Client", start);
    CaptureEntry entry{};
    entry.transport = LinkTransport::Tcp;
    entry.local.bytes = {127, 0, 0, 1};
    entry.local.port = 40000;
    entry.remote.bytes = {127, 0, 0, 1};
    entry.remote.port = 5000;
    const QByteArray peer = "127.0.0.1:5000";
    entry.peerText = peer;
    // Text lines and binary blocks, as a device's traffic mixes them.
    QByteArray text;
    for (int line = 0; text.size() < 1024; ++line)
        text += QByteArray("line ") + QByteArray::number(line) + " of a device's answer\r\n";
    text.truncate(1024);
    QByteArray binary(1024, '\0');
    std::mt19937 random(7);
    for (char& c : binary)
        c = char(random());
    const QByteArray command = "status?\r\n";
    const qint64 total = mb << 20;
    qint64 written = 0;
    for (qint64 i = 0; written < total; ++i) {
        const bool send = i % 16 == 0;
        entry.kind = send ? EntryKind::SendEcho : EntryKind::Receive;
        entry.bytes = send ? command : (i % 3 == 0 ? binary : text);
        entry.timeMicros = start + i * 10;
        writer.append(entry);
        written += entry.bytes.size();
        while (writer.lagging())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.close();
    return QJsonObject{{"ok", writer.stopMessage().isEmpty()},
                       {"why", writer.stopMessage()},
                       {"file_mb", double(QFileInfo(path).size()) / MiB}};
}

QJsonObject runCaptureOpen(const QString& path)
{
    Harness harness;
    TForm1& form = *harness.form;
    form.OpenCaptures({path});
    CaptureWindow* window = form.findChild<CaptureWindow*>();
    if (!window) return QJsonObject{{"ok", false}, {"why", "no capture window"}};
    TBPMemo* pane = window->panes().stringPane();
    Harness::waitUntil(
        [&] {
            return window->windowHandle() && window->windowHandle()->isExposed() &&
                   !pane->FramePending() && !pane->Line(0).isEmpty();
        },
        60000);
    std::printf("SHOWN\n");
    std::fflush(stdout);
    const double t0 = nowMs();
    const bool loaded = Harness::waitUntil([&] { return window->loaded(); }, 600000);
    const double loadMs = nowMs() - t0;
    Harness::settle(200);
    return QJsonObject{{"ok", loaded},
                       {"why", loaded ? QString() : QStringLiteral("the capture did not load")},
                       {"rest_loaded_ms", loadMs},
                       {"lines", double(pane->LineCount())},
                       {"rss_anon_mb", double(anonResidentBytes()) / MiB}};
}
