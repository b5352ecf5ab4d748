// A capture opened again in a window of its own, on the real window: made
// from what a page logged of real traffic, opened through the panes' menu
// and as the program opens the files named at start, its panes read as the
// page's did (text, lines, tips with the file's times); a cut end says so,
// a file that is no capture gives the error box, and Show as Stream joins
// a TCP conversation's reads so that find finds what they cut.
#include "app/CaptureWindow.h"
#include "capture/CaptureFolder.h"
#include "capture/CaptureWriter.h"
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"
#include "panes/PaneFont.h"
#include "panes/PaneGeometry.h"
#include "tshark_fixture.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

LinkAddress loopback(quint16 port)
{
    LinkAddress a;
    a.bytes = {127, 0, 0, 1};
    a.port = port;
    return a;
}

// What a page logged, written to a capture as the page's writer keeps it.
void writeCaptureOf(const TrafficLog& log, const QString& path)
{
    CaptureWriter writer(path, "Client", log.timeMicros(log.firstEntry()));
    for (qint64 e = log.firstEntry(); e < log.endEntry(); ++e) {
        const QByteArray peer = log.peer(e);
        CaptureEntry entry{};
        entry.kind = log.kind(e);
        entry.timeMicros = log.timeMicros(e);
        entry.local = loopback(40000);
        entry.remote = loopback(5000);
        entry.peerText = peer;
        entry.bytes = log.bytes(e);
        writer.append(entry);
    }
    writer.close();
    QVERIFY2(writer.stopMessage().isEmpty(), qPrintable(writer.stopMessage()));
}

struct Piece
{
    LinkTransport transport;
    QByteArray bytes;
};

// Receives from one peer, each piece one entry, at the given time and a
// millisecond apart.
void writeReceives(const QString& path, const QList<Piece>& pieces, qint64 timeMicros)
{
    CaptureWriter writer(path, "Server", timeMicros);
    const QByteArray peer = "127.0.0.1:5000";
    for (const Piece& piece : pieces) {
        CaptureEntry entry{};
        entry.kind = EntryKind::Receive;
        entry.timeMicros = timeMicros;
        entry.transport = piece.transport;
        entry.local = loopback(6000);
        entry.remote = loopback(5000);
        entry.peerText = peer;
        entry.bytes = piece.bytes;
        writer.append(entry);
        timeMicros += 1000;
    }
}

QList<CaptureWindow*> captureWindows(TForm1& w)
{
    return w.findChildren<CaptureWindow*>();
}

// Opens the capture as the user or the start does, and waits until all of it is logged.
CaptureWindow* openCapture(WindowFixture& f, const QString& path, bool throughMenu)
{
    const int before = captureWindows(f.form()).size();
    if (throughMenu) {
        f.dialogs().openNamesToGive << path;
        control<QAction>(f.form(), "OpenCaptureStr")->trigger();
    } else {
        f.form().OpenCaptures({path});
    }
    const QList<CaptureWindow*> windows = captureWindows(f.form());
    if (windows.size() != before + 1) return nullptr;
    CaptureWindow* window = windows.last();
    if (!QTest::qWaitFor([window] { return window->loaded(); })) return nullptr;
    return window;
}

// Opens a FIFO's writing end if its reader still waits past a deadline, so
// that a window stuck opening it goes on and the test can say so.
class FifoWatch
{
public:
    explicit FifoWatch(const QString& path)
        : watcher([this, name = QFile::encodeName(path)] {
              std::unique_lock lock(mutex);
              if (wake.wait_for(lock, std::chrono::seconds(10), [this] { return done; })) return;
              released = true;
              const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) ::close(fd);
          })
    {}
    ~FifoWatch()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        wake.notify_all();
        watcher.join();
    }
    bool hadToRelease()
    {
        std::lock_guard lock(mutex);
        return released;
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    bool released = false;
    std::thread watcher;
};

bool mapped(const QString& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(path));
}

// Two receives ("ab", "c\r") written at 2021-03-04 05:06:07.089456, opened
// through the menu.
CaptureWindow* openTimedCapture(WindowFixture& f)
{
    const QDateTime at(QDate(2021, 3, 4), QTime(5, 6, 7, 89));
    const QString path = f.folder() + QStringLiteral("/timed.orvcap");
    writeReceives(path, {{LinkTransport::Tcp, "ab"}, {LinkTransport::Tcp, "c\r"}},
                  at.toMSecsSinceEpoch() * 1000 + 456);
    return openCapture(f, path, true);
}

} // namespace

class TestCaptureWindow : public QObject
{
    Q_OBJECT

private slots:
    void readsAsThePageShowedIt_data();
    void readsAsThePageShowedIt();
    void tipsTellTheFilesTimes();
    void timesShowAndSaveTheFilesTimes();
    void menusHoldThePageItemsAndTheirOwn_data();
    void menusHoldThePageItemsAndTheirOwn();
    void timeFormatAndGoToTime();
    void cutEndIsNamedInOneLine();
    void notACaptureGivesTheErrorBox_data();
    void notACaptureGivesTheErrorBox();
    void streamJoinsReadsForFind();
    void utf8CutBetweenReadsReadsWholeInAStream();
    void exportsAsPcapng();
    void exportRefusesAnOutputNotItsOwn_data();
    void exportRefusesAnOutputNotItsOwn();
    void captureCutUnderneathShowsAsMissing();
    void exportSaysWhatItLeftOut();
};

void TestCaptureWindow::readsAsThePageShowedIt_data()
{
    QTest::addColumn<bool>("throughMenu");
    QTest::newRow("Open Capture...") << true;
    QTest::newRow("Orvanel FILE") << false;
}

// Real traffic both ways, control bytes, CR LF inside a block, a NUL and
// Cyrillic, a send with echo and one without: the capture window's panes
// hold the same text, line for line, as the page's.
void TestCaptureWindow::readsAsThePageShowedIt()
{
    QFETCH(bool, throughMenu);
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    static const char sent[] = "one\r\ntwo\x1b[0m\x00\xc6\xe5\x7f end";
    const QByteArray received(sent, sizeof sent - 1);
    link->write(received);
    QTRY_COMPARE(w.PartsForTests().clientPage.log().endEntry() > 0
                     ? w.PartsForTests().clientPage.log().bytes(0)
                     : QByteArray(),
                 received);
    auto* echo = control<QCheckBox>(w, "ChBoxCliLocEcho");
    for (const bool echoed : {true, false}) {
        echo->setChecked(echoed);
        control<SendBox>(w, "EditCliSend")->setText(QStringLiteral("ask\tme"));
        QTest::mouseClick(control<QPushButton>(w, "ButtonCliString"), Qt::LeftButton);
    }
    QCOMPARE(ReadExactly(link, 12), QByteArray("ask\tmeask\tme"));
    const TrafficPage& page = w.PartsForTests().clientPage;
    QCOMPARE(page.log().endEntry(), 3);

    const QString path = f.folder() + QStringLiteral("/page.orvcap");
    writeCaptureOf(page.log(), path);
    CaptureWindow* window = openCapture(f, path, throughMenu);
    QVERIFY(window);
    if (throughMenu)
        QCOMPARE(f.dialogs().openFoldersOffered, QStringList{CaptureFolder::defaultPath()});
    QVERIFY(window->isVisible());
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("page.orvcap (Client)")));
    QVERIFY(f.dialogs().errors.isEmpty());
    LogPanes& panes = window->panes();
    QCOMPARE(panes.stringPane()->Text(), page.stringPane()->Text());
    QCOMPARE(panes.hexPane()->Text(), page.hexPane()->Text());
    QCOMPARE(panes.stringPane()->LineCount(), page.stringPane()->LineCount());
    QCOMPARE(panes.hexPane()->LineCount(), page.hexPane()->LineCount());
    QVERIFY(panes.stringPane()->LineCount() >= 5);
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("CaptureEndNotice"))->isHidden());

    // Closing the window lets go of the capture.
    QVERIFY(mapped(path));
    QPointer<CaptureWindow> closing(window);
    window->close();
    QTRY_VERIFY(closing.isNull());
    QVERIFY(!mapped(path));
}

void TestCaptureWindow::tipsTellTheFilesTimes()
{
    WindowFixture f;
    CaptureWindow* window = openTimedCapture(f);
    QVERIFY(window);
    const QString prefix = QStringLiteral("recv from 127.0.0.1:5000-> ");
    QCOMPARE(tipAt(window->panes().stringPane(), 1, prefix.size() + 1),
             QStringLiteral("0x0d = 13 CR\nbyte 1 of the entry, counted from 0\n"
                            "received from 127.0.0.1:5000\n2 bytes\nat 2021-03-04 05:06:07.090"));
    // The hex pane: the item of "b", on entry 0's line.
    QCOMPARE(tipAt(window->panes().hexPane(), 0, prefix.size() + 3),
             QStringLiteral("0x62 = 98\nbyte 1 of the entry, counted from 0\n"
                            "received from 127.0.0.1:5000\n2 bytes\nat 2021-03-04 05:06:07.089"));
}

// "Show Times" and "Save with Times..." on a capture window's pane read
// the times the file holds.
void TestCaptureWindow::timesShowAndSaveTheFilesTimes()
{
    WindowFixture f;
    CaptureWindow* window = openTimedCapture(f);
    QVERIFY(window);
    TBPMemo* pane = window->panes().stringPane();
    auto* menu = window->findChild<QMenu*>(QStringLiteral("PMCapStr"));
    menu->popup(QPoint(0, 0));
    control<QAction>(f.form(), "CapShowTimesStr")->trigger();
    menu->hide();
    QVERIFY(pane->ShowTimes());
    QVERIFY(!window->panes().hexPane()->ShowTimes());
    QVERIFY(pane->TimeColumn().width() > 0);

    const QString saved = f.folder() + QStringLiteral("/times.txt");
    f.dialogs().saveNamesToGive << saved;
    control<QAction>(f.form(), "CapSaveWithTimesStr")->trigger();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             "05:06:07.089 " + pane->Line(0) + "\r\n05:06:07.090 " + pane->Line(1) + "\r\n");

    // The bytes the file holds, as the page's menu saves them.
    window->panes().hexPane()->SelectAll();
    const QString bytes = f.folder() + QStringLiteral("/bytes.bin");
    f.dialogs().saveNamesToGive << bytes;
    control<QAction>(f.form(), "CapSaveSelectedBytesHex")->trigger();
    QFile bytesFile(bytes);
    QVERIFY(bytesFile.open(QIODevice::ReadOnly));
    QCOMPARE(bytesFile.readAll(), QByteArray("abc\r"));
}

void TestCaptureWindow::menusHoldThePageItemsAndTheirOwn_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QStringList>("items"); // name=caption, or "-" for a separator
    QTest::newRow("string pane") << false
                                 << QStringList{"CapFindinHexMemo=Find in Hex Memo",
                                                "CapFindinthisMemoStr=Find in this Memo",
                                                "-",
                                                "CapSavetoFileStr=Save to File",
                                                "CapSaveSelectedtoFileStr=Save Selected to File",
                                                "CapSaveSelectedBytesStr=Save Selected Bytes...",
                                                "CapSaveWithTimesStr=Save with Times...",
                                                "-",
                                                "CapCopyStr=Copy",
                                                "CapSelectAllStr=Select All",
                                                "-",
                                                "CapShowTimesStr=Show Times",
                                                "CapEncodingStr=Encoding",
                                                "CapTimeFormatStr=Time Format",
                                                "CapGoToTimeStr=Go to Time...",
                                                "CapShowAsStream=Show as Stream",
                                                "CapExportPcapng=Export as pcapng..."};
    QTest::newRow("hex pane") << true
                              << QStringList{"CapFindinStringMemo=Find in String Memo",
                                             "CapFindinthisMemoHex=Find in this Memo",
                                             "-",
                                             "CapSavetoFileHex=Save to File",
                                             "CapSaveSelectedtoFileHex=Save Selected to File",
                                             "CapSaveSelectedBytesHex=Save Selected Bytes...",
                                             "CapSaveWithTimesHex=Save with Times...",
                                             "-",
                                             "CapCopyHex=Copy",
                                             "CapSelectAllHex=Select All",
                                             "-",
                                             "CapShowTimesHex=Show Times",
                                             "CapEncodingHex=Encoding",
                                             "CapTimeFormatHex=Time Format",
                                             "CapGoToTimeHex=Go to Time...",
                                             "CapShowAsStream=Show as Stream",
                                             "CapExportPcapng=Export as pcapng..."};
}

// A capture window's menus are the page's, without what only a live page
// does (Clear, its capture), with the window's own view and export; a
// right click on each pane pops up its own.
void TestCaptureWindow::menusHoldThePageItemsAndTheirOwn()
{
    QFETCH(bool, hex);
    QFETCH(QStringList, items);
    WindowFixture f;
    CaptureWindow* window = openTimedCapture(f);
    QVERIFY(window);
    auto* popup =
        window->findChild<QMenu*>(hex ? QStringLiteral("PMCapHex") : QStringLiteral("PMCapStr"));
    QVERIFY(popup);
    QStringList shown;
    for (QAction* action : popup->actions())
        shown << (action->isSeparator() ? QStringLiteral("-")
                                        : action->objectName() + QLatin1Char('=') + action->text());
    QCOMPARE(shown, items);

    TBPMemo* pane = hex ? window->panes().hexPane() : window->panes().stringPane();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(60, 10),
                            pane->viewport()->mapToGlobal(QPoint(60, 10)));
    QApplication::sendEvent(pane->viewport(), &click);
    QTRY_VERIFY(popup->isVisible());
    popup->hide();
}

// A capture window's panes read the file's times since the previous entry
// to the microsecond, and Go to Time finds an entry in that form.
void TestCaptureWindow::timeFormatAndGoToTime()
{
    WindowFixture f;
    CaptureWindow* window = openTimedCapture(f);
    QVERIFY(window);
    auto* menu = window->findChild<QMenu*>(QStringLiteral("PMCapHex"));
    menu->popup(QPoint(0, 0));
    control<QAction>(f.form(), "CapTimeFormatHexDelta")->trigger();
    control<QAction>(f.form(), "CapTimeFormatHexUs")->trigger();
    menu->hide();
    for (TBPMemo* pane : {window->panes().stringPane(), window->panes().hexPane()}) {
        QCOMPARE(pane->LineTimeText(0), QStringLiteral("      +0.000000"));
        QCOMPARE(pane->LineTimeText(1), QStringLiteral("      +0.001000"));
    }
    TBPMemo* pane = window->panes().stringPane();
    f.dialogs().textsToGive << QStringLiteral("+0.000001");
    control<QAction>(f.form(), "CapGoToTimeStr")->trigger();
    QCOMPARE(pane->SelStart(), pane->LineIndex(1));
    QVERIFY(f.dialogs().messages.isEmpty());
}

// Bytes after the last whole record: the entries before are shown, and
// one line above the panes says what was left out.
void TestCaptureWindow::cutEndIsNamedInOneLine()
{
    WindowFixture f;
    const QString path = f.folder() + QStringLiteral("/torn.orvcap");
    writeReceives(path, {{LinkTransport::Tcp, "whole"}, {LinkTransport::Tcp, "torn away"}},
                  1'600'000'000'000'000);
    {
        QFile file(path);
        QVERIFY(file.resize(file.size() - 3));
    }
    CaptureWindow* window = openCapture(f, path, false);
    QVERIFY(window);
    QCOMPARE(window->panes().stringPane()->Text(),
             QByteArray("recv from 127.0.0.1:5000-> whole\r\n"));
    auto* notice = window->findChild<QLabel*>(QStringLiteral("CaptureEndNotice"));
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().startsWith(QStringLiteral("The capture's end was cut")),
             qPrintable(notice->text()));
    QVERIFY(!notice->text().contains(QLatin1Char('\n')));
}

void TestCaptureWindow::notACaptureGivesTheErrorBox_data()
{
    QTest::addColumn<QByteArray>("content"); // "-" for no file at all
    QTest::addColumn<QString>("reason");
    QTest::newRow("garbage") << QByteArray("GIF89a and then some bytes of a picture")
                             << "is not an Orvanel capture";
    QTest::newRow("missing") << QByteArray("-") << "does not exist";
    QTest::newRow("header cut") << QByteArray("\x89ORV\r\n\x1a\n\x01\x00", 10)
                                << "header is not whole";
    QTest::newRow("a FIFO") << QByteArray("fifo") << "not a capture (not a file)";
}

void TestCaptureWindow::notACaptureGivesTheErrorBox()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    WindowFixture f;
    const QString path = f.folder() + QStringLiteral("/picture.orvcap");
    std::unique_ptr<FifoWatch> watch;
    if (content == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        watch = std::make_unique<FifoWatch>(path);
    } else if (content != "-") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(!openCapture(f, path, true));
    if (watch) QVERIFY2(!watch->hadToRelease(), "the window waited on the FIFO");
    QCOMPARE(f.dialogs().errors.size(), 1);
    QVERIFY2(f.dialogs().errors[0].contains(path), qPrintable(f.dialogs().errors[0]));
    QVERIFY2(f.dialogs().errors[0].contains(reason), qPrintable(f.dialogs().errors[0]));
    QVERIFY(captureWindows(f.form()).isEmpty());
}

// Reads cut at 1 KiB with a word across the cut: the capture as it is
// finds nothing; shown as a stream the reads are one entry and find finds
// the word there. Datagrams from the same peer stay entries of their own.
void TestCaptureWindow::streamJoinsReadsForFind()
{
    WindowFixture f;
    QByteArray stream = QByteArray(1020, 'x') + "needle" + QByteArray(1024 + 1018, 'y');
    QList<Piece> pieces;
    for (int at = 0; at < stream.size(); at += 1024)
        pieces << Piece{LinkTransport::Tcp, stream.mid(at, 1024)};
    pieces << Piece{LinkTransport::Udp, "one"} << Piece{LinkTransport::Udp, "two"};
    const QString path = f.folder() + QStringLiteral("/stream.orvcap");
    writeReceives(path, pieces, 1'600'000'000'000'000);
    CaptureWindow* window = openCapture(f, path, false);
    QVERIFY(window);
    TBPMemo* pane = window->panes().stringPane();
    QCOMPARE(pane->LineCount(), 6); // four reads, two datagrams, the empty last line

    const auto findNeedle = [&] {
        window->findInThis(false);
        auto* dialog = window->findChild<TFindDialog*>(QStringLiteral("CapFindDialog"));
        dialog->findChild<QLineEdit*>(QStringLiteral("FindTextEdit"))->setText("needle");
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("FindNextButton")),
                          Qt::LeftButton);
    };
    findNeedle();
    QCOMPARE(f.dialogs().findErrors.size(), 1);

    control<QAction>(f.form(), "CapShowAsStream")->trigger();
    QVERIFY(window->showsStream());
    QTRY_VERIFY(window->loaded());
    const QByteArray prefix = "recv from 127.0.0.1:5000-> ";
    QCOMPARE(pane->Text(), prefix + stream + "\r\n" + prefix + "one\r\n" + prefix + "two\r\n");
    findNeedle();
    QCOMPARE(f.dialogs().findErrors.size(), 1);
    QCOMPARE(pane->SelText(), QByteArray("needle"));
    QCOMPARE(pane->SelStart(), prefix.size() + 1020);

    // And back: the capture as it is.
    control<QAction>(f.form(), "CapShowAsStream")->trigger();
    QVERIFY(!window->showsStream());
    QCOMPARE(pane->LineCount(), 6);
}

// The window's own encoding, chosen in either pane's menu and not kept: a
// character cut between two reads shows as its bytes, joined it reads as
// itself, for Copy and for Find.
void TestCaptureWindow::utf8CutBetweenReadsReadsWholeInAStream()
{
    WindowFixture f;
    const QString path = f.folder() + QStringLiteral("/utf8.orvcap");
    writeReceives(path, {Piece{LinkTransport::Tcp, "x\xd0"}, Piece{LinkTransport::Tcp, "\x9fy"}},
                  1'600'000'000'000'000);
    CaptureWindow* window = openCapture(f, path, false);
    QVERIFY(window);
    TBPMemo* pane = window->panes().stringPane();
    control<QAction>(f.form(), "CapEncodingHexUTF8")->trigger();
    QCOMPARE(pane->Encoding(), TextEncoding::Utf8);
    QCOMPARE(window->panes().hexPane()->Encoding(), TextEncoding::Windows1251);
    const auto copied = [&] {
        control<QAction>(f.form(), "CapSelectAllStr")->trigger();
        control<QAction>(f.form(), "CapCopyStr")->trigger();
        return QApplication::clipboard()->text();
    };
    QVERIFY(copied().contains(QStringLiteral("-> x\u0420\r\n")));

    control<QAction>(f.form(), "CapShowAsStream")->trigger();
    QTRY_VERIFY(window->loaded());
    QVERIFY2(copied().contains(QStringLiteral("-> x\u041fy\r\n")), qPrintable(copied()));
    window->findInThis(false);
    auto* dialog = window->findChild<TFindDialog*>(QStringLiteral("CapFindDialog"));
    dialog->findChild<QLineEdit*>(QStringLiteral("FindTextEdit"))
        ->setText(QStringLiteral("\u041f"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("FindNextButton")),
                      Qt::LeftButton);
    QVERIFY(f.dialogs().findErrors.isEmpty());
    QCOMPARE(pane->SelText(), QByteArray("\xd0\x9f"));
}

// Export as pcapng... writes the open capture off the window thread; a
// place that cannot be written gives the error box.
void TestCaptureWindow::exportsAsPcapng()
{
    WindowFixture f;
    const QString path = f.folder() + QStringLiteral("/export.orvcap");
    writeReceives(path, {{LinkTransport::Tcp, "hello"}, {LinkTransport::Udp, "datagram"}},
                  1'600'000'000'000'000);
    CaptureWindow* window = openCapture(f, path, true);
    QVERIFY(window);
    const QString output = f.folder() + QStringLiteral("/export.pcapng");
    f.dialogs().exportNamesToGive << output << f.folder() + QStringLiteral("/no/such/x.pcapng");
    control<QAction>(f.form(), "CapExportPcapng")->trigger();
    QTRY_VERIFY(QFile::exists(output));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QCOMPARE(written.left(4), QByteArray("\x0a\x0d\x0d\x0a")); // a section header block
    QVERIFY(written.contains("hello") && written.contains("datagram"));
    QVERIFY(f.dialogs().errors.isEmpty());
    QCOMPARE(QFile::permissions(output), QFile::permissions(path)); // private as the capture is

    control<QAction>(f.form(), "CapExportPcapng")->trigger();
    QTRY_COMPARE(f.dialogs().errors.size(), 1);
    QVERIFY2(f.dialogs().errors[0].contains(QStringLiteral("/no/such/x.pcapng")),
             qPrintable(f.dialogs().errors[0]));
}

void TestCaptureWindow::exportRefusesAnOutputNotItsOwn_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the capture itself") << false << "the capture being exported";
    QTest::newRow("a symbolic link to the capture") << true << "symbolic link";
}

// The export over the open capture (by its name or through a link) gives
// the error box and leaves the capture and the link as they were.
void TestCaptureWindow::exportRefusesAnOutputNotItsOwn()
{
    QFETCH(bool, link);
    QFETCH(QString, reason);
    WindowFixture f;
    const QString path = f.folder() + QStringLiteral("/export.orvcap");
    writeReceives(path, {{LinkTransport::Tcp, "hello"}}, 1'600'000'000'000'000);
    QFile capture(path);
    QVERIFY(capture.open(QIODevice::ReadOnly));
    const QByteArray before = capture.readAll();
    capture.close();
    CaptureWindow* window = openCapture(f, path, true);
    QVERIFY(window);
    QString output = path;
    if (link) {
        output = f.folder() + QStringLiteral("/export.pcapng");
        QVERIFY(QFile::link(path, output));
    }
    f.dialogs().exportNamesToGive << output;
    control<QAction>(f.form(), "CapExportPcapng")->trigger();
    QTRY_COMPARE(f.dialogs().errors.size(), 1);
    QVERIFY2(f.dialogs().errors[0].contains(output) && f.dialogs().errors[0].contains(reason),
             qPrintable(f.dialogs().errors[0]));
    QVERIFY(capture.open(QIODevice::ReadOnly));
    QVERIFY(capture.readAll() == before);
    if (link) QCOMPARE(QFileInfo(output).symLinkTarget(), path);
}

// The open capture truncated by another program: the window goes on, says
// so once above the panes, and the hex pane shows the lost bytes as "??".
void TestCaptureWindow::captureCutUnderneathShowsAsMissing()
{
    WindowFixture f;
    const QString path = f.folder() + QStringLiteral("/cut.orvcap");
    writeReceives(path, {{LinkTransport::Tcp, "one\r\ntwo"}, {LinkTransport::Udp, "three"}},
                  1'600'000'000'000'000);
    CaptureWindow* window = openCapture(f, path, true);
    QVERIFY(window);
    TBPMemo* hex = window->panes().hexPane();
    QVERIFY(WindowFixture::text(hex).contains("-> 6f 6e 65 0d 0a \r\n74 77 6f \r\n"));

    QCOMPARE(::truncate(QFile::encodeName(path).constData(), 0), 0);
    QTest::mouseClick(hex->viewport(), Qt::LeftButton);
    hex->grab();
    window->panes().stringPane()->grab();
    auto* notice = window->findChild<QLabel*>(QStringLiteral("CaptureEndNotice"));
    QTRY_VERIFY(notice->isVisible());
    QVERIFY2(notice->text().contains(path) && notice->text().contains(QStringLiteral("cut")),
             qPrintable(notice->text()));
    // The pair of "one\r\ntwo" now last: the entry keeps its two lines.
    const QByteArray shown = WindowFixture::text(hex);
    QVERIFY2(shown.contains("-> " + QByteArray("?? ").repeated(8) + "\r\n\r\n") &&
                 shown.contains("-> ?? ?? ?? ?? ?? \r\n") && !shown.contains("00 "),
             shown.constData());
    QVERIFY(f.dialogs().errors.isEmpty());
}

// An entry with no packet form (here an end of a family no writer of ours
// makes) is left out, and the export says so and how many, as the command
// line does; the rest is exported.
void TestCaptureWindow::exportSaysWhatItLeftOut()
{
    WindowFixture f;
    const QString path = f.folder() + QStringLiteral("/odd.orvcap");
    {
        CaptureWriter writer(path, "Server", 1'600'000'000'000'000);
        for (const char* bytes : {"first", "odd", "last"}) {
            CaptureEntry entry{};
            entry.kind = EntryKind::Receive;
            entry.timeMicros = 1'600'000'000'000'000;
            entry.transport = LinkTransport::Udp;
            entry.local = loopback(6000);
            entry.remote = loopback(5000);
            if (QByteArray(bytes) == "odd") entry.remote.family = 5;
            entry.peerText = "127.0.0.1:5000";
            entry.bytes = QByteArrayView(bytes);
            writer.append(entry);
        }
    }
    QVERIFY(openCapture(f, path, true));
    const QString output = f.folder() + QStringLiteral("/odd.pcapng");
    f.dialogs().exportNamesToGive << output;
    control<QAction>(f.form(), "CapExportPcapng")->trigger();
    QTRY_COMPARE(f.dialogs().notices,
                 QStringList(path + QStringLiteral(": 1 of 3 entries left out: an entry's address "
                                                   "is neither IPv4 nor IPv6")));
    QVERIFY(f.dialogs().errors.isEmpty());
    QCOMPARE(Tshark(output, {QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                             QStringLiteral("data.data")}),
             QByteArray("6669727374\n6c617374\n"));
}

QTEST_MAIN(TestCaptureWindow)
#include "tst_capturewindow.moc"
