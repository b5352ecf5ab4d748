// The window's widths: as designed by default, or the panes and send boxes
// filling the window by the "Panes fill the window" choice, kept over a
// restart; and the two panes of a page that follow a flood ending on the
// same first line, with the hex pane's horizontal bar shown.
#include "window_fixture.h"

#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int DesignWidth = 688;

// Sends count lines of 30 bytes (hex lines far wider than the string lines)
// to 127.0.0.1:port in writes of odd sizes, then "END" in a write of its
// own (the page's last entry), and stays until stdin closes.
const char* Flood = R"(
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
data = b"".join(b"%028d\r\n" % i for i in range(int(sys.argv[2])))
i, size = 0, 1
while i < len(data):
    s.sendall(data[i:i + size])
    i += size
    size = size * 7 % 4093 + 1
s.sendall(b"END\r\n")
sys.stdin.read()
)";

struct Widths
{
    int panel;
    int sendBox;
    int groupLeft;
};

Widths widthsOf(TForm1& w, const char* side)
{
    const QByteArray s(side);
    return {control<PanePanel>(w, s == "Cli" ? "Panel1" : "Panel2")->width(),
            control<SendBox>(w, "Edit" + s + "Send")->width(),
            control<QGroupBox>(w, "GroupBox" + s + "Send")->x()};
}

// The window resized as a user drags it; the page control follows.
void resizeWindow(TForm1& w, QSize size)
{
    w.resize(size);
    QTRY_COMPARE(control<QTabWidget>(w, "PageControl")->size(), size);
}

} // namespace

class TestWindowWidth : public QObject
{
    Q_OBJECT
private slots:
    void widthsFollowTheChoice_data();
    void widthsFollowTheChoice();
    void followingPanesEndOnTheSameLine_data();
    void followingPanesEndOnTheSameLine();
};

void TestWindowWidth::widthsFollowTheChoice_data()
{
    QTest::addColumn<bool>("fill");
    QTest::newRow("as designed") << false;
    QTest::newRow("panes fill the window") << true;
}

// Wider and taller: the bottom row keeps its place from the bottom and its
// left edges either way; only with the choice do the panes, the send box
// and the send group follow the width. After a restart the choice holds,
// and turning it off puts the design widths back at once.
void TestWindowWidth::widthsFollowTheChoice()
{
    QFETCH(bool, fill);
    QTemporaryDir folder;
    const QSize wide(1000, 700);
    const int extra = fill ? wide.width() - DesignWidth : 0;
    for (int run = 0; run < 2; ++run) {
        WindowFixture f(folder.path());
        TForm1& w = f.form();
        if (fill && run == 0) control<QAction>(w, "PanesFillHex")->trigger();
        resizeWindow(w, wide);
        const int h = control<QTabWidget>(w, "PageControl")->height();
        for (const char* side : {"Cli", "Srv"}) {
            const Widths got = widthsOf(w, side);
            QCOMPARE(got.panel, 680 + extra);
            QCOMPARE(got.sendBox, 525 + extra);
            QCOMPARE(got.groupLeft, 534 + extra);
        }
        QCOMPARE(control<PanePanel>(w, "Panel1")->height(), h - 96);
        QCOMPARE(control<QPushButton>(w, "ButtonConn")->geometry(), QRect(454, h - 56, 75, 22));
        QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->geometry(), QRect(219, h - 52, 136, 21));
        // The string pane's width follows its panel's.
        QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->width(),
                 control<PanePanel>(w, "Panel2")->contentsRect().width());
        if (fill && run == 1) {
            auto* choice = control<QAction>(w, "PanesFillStr");
            control<QMenu>(w, "PMMemoStr")->aboutToShow();
            QVERIFY(choice->isChecked());
            choice->trigger();
            QCOMPARE(widthsOf(w, "Cli").panel, 680);
            QCOMPARE(widthsOf(w, "Srv").sendBox, 525);
            QCOMPARE(widthsOf(w, "Srv").groupLeft, 534);
        }
        f.endProgram();
    }
}

void TestWindowWidth::followingPanesEndOnTheSameLine_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fill");
    QTest::newRow("design size") << QSize(DesignWidth, 489) << false;
    QTest::newRow("taller, panes filling") << QSize(900, 761) << true;
    QTest::newRow("one row more") << QSize(DesignWidth, 501) << false;
}

// A flood into the server page: the hex pane has a horizontal bar the string
// pane lacks, and fewer rows for it; both still follow, show their newest
// line, and start at the same line.
void TestWindowWidth::followingPanesEndOnTheSameLine()
{
    QFETCH(QSize, size);
    QFETCH(bool, fill);
    WindowFixture f;
    TForm1& w = f.form();
    if (fill) control<QAction>(w, "PanesFillStr")->trigger();
    resizeWindow(w, size);
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    const quint16 port = freeTcpPort();
    listenServer(w, 0, port);
    QProcess peer;
    peer.start(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(Flood),
                                           QString::number(port), QStringLiteral("3000")});
    auto* str = control<TBPMemo>(w, "MemoSrvString");
    auto* hex = control<TBPMemo>(w, "MemoSrvHex");
    QTRY_VERIFY_WITH_TIMEOUT(WindowFixture::text(str).endsWith("END\r\n\r\n"), 20000);
    QTRY_VERIFY(!str->FramePending() && !hex->FramePending());
    QVERIFY(hex->horizontalScrollBar()->isVisible());
    QVERIFY(!str->horizontalScrollBar()->isVisible());
    TrafficPage& page = w.PartsForTests().serverPage;
    QVERIFY(!page.holdOf(str).held && !page.holdOf(hex).held);
    QCOMPARE(str->LineCount(), hex->LineCount());
    QVERIFY(hex->FirstVisibleLine() + hex->VisibleRows() >= hex->LineCount());
    QVERIFY(str->FirstVisibleLine() + str->VisibleRows() >= str->LineCount());
    QCOMPARE(str->FirstVisibleLine(), hex->FirstVisibleLine());
    peer.closeWriteChannel();
    QVERIFY(peer.waitForFinished(10000));
}

QTEST_MAIN(TestWindowWidth)
#include "tst_windowwidth.moc"
