#include "window_fixture.h"

#include "panes/BPMemo.h"
#include "panes/PaneFont.h"
#include "panes/PaneGeometry.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

WindowFixture::WindowFixture(const QString& folder, const QString& programFolder)
    : previousFolder(QDir::currentPath())
{
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        workFolder = temporary->path();
    } else {
        workFolder = folder;
    }
    QDir::setCurrent(workFolder);
    // The window's captures go to the test's folder, never the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(workFolder + QStringLiteral("/data")));
    auto dialogs = std::make_unique<RecordedDialogs>();
    recorder = dialogs.get();
    // No user configuration folder: nothing outside the test's folders is read or written.
    const QString program = programFolder.isEmpty() ? workFolder : programFolder;
    window =
        std::make_unique<TForm1>(std::move(dialogs), nullptr, SettingsFolders{program, QString()});
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("the window was never shown");
}

WindowFixture::~WindowFixture()
{
    window.reset();
    QDir::setCurrent(previousFolder);
}

void WindowFixture::endProgram()
{
    window->close();
    window.reset();
}

QByteArray WindowFixture::text(TBPMemo* pane)
{
    return pane->Text();
}

QTcpSocket* ConnectClientPage(TForm1& w, QTcpServer& server)
{
    if (!server.isListening() && !server.listen(QHostAddress::LocalHost, 0)) return nullptr;
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(server.serverPort()));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    if (!server.waitForNewConnection(5000)) return nullptr;
    QTcpSocket* link = server.nextPendingConnection();
    const bool shown = QTest::qWaitFor([&] {
        return control<QPushButton>(w, "ButtonConn")->text() == QLatin1String("Disconnect");
    });
    return shown ? link : nullptr;
}

QByteArray ReadExactly(QTcpSocket* link, int count)
{
    QByteArray got;
    // What came is the answer, short or not: the caller compares it.
    (void)QTest::qWaitFor(
        [&] {
            got += link->readAll();
            return got.size() >= count;
        },
        5000);
    return got;
}

void ClickPaneScrollBar(TBPMemo* pane, QStyle::SubControl part)
{
    // The pane brings its scroll bars up to date once per frame; a bar that
    // appears is laid out by a posted request.
    QScrollBar* bar = pane->verticalScrollBar();
    if (!QTest::qWaitFor([&] { return !pane->FramePending() && bar->isVisible(); }))
        qWarning("the pane's scroll bar never showed");
    QCoreApplication::sendPostedEvents();
    QTest::mouseClick(bar, Qt::LeftButton, {}, ScrollBarPart(bar, part).center());
}

bool SelectionPainted(TBPMemo* pane)
{
    if (pane->SelLength() == 0) return false;
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(pane)->textInterface();
    const QImage view = pane->viewport()->grab().toImage();
    const QRgb highlight = pane->palette().color(QPalette::Highlight).rgb();
    for (qint64 pos = pane->SelStart(); pos < pane->SelStart() + pane->SelLength(); ++pos) {
        const QRect global = text->characterRect(int(pos));
        const QRect cell(pane->viewport()->mapFromGlobal(global.topLeft()), global.size());
        if (!view.rect().contains(cell)) return false;
        bool lit = false;
        for (int y = cell.top(); y <= cell.bottom() && !lit; ++y)
            for (int x = cell.left(); x <= cell.right() && !lit; ++x)
                lit = view.pixel(x, y) == highlight;
        if (!lit) return false;
    }
    return true;
}

void listenUdp(TForm1& w, quint16 port)
{
    listenServer(w, 1, port);
}

void listenServer(TForm1& w, int protocol, quint16 port)
{
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(protocol);
    auto* address = control<QComboBox>(w, "CBoxSrvAdr");
    address->setCurrentIndex(address->findText(QStringLiteral("127.0.0.1")));
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
}

// A right click on the Server Connections list, then a click on the
// entry of its menu, as a user picks it.
void pickFromConnectionMenu(TForm1& w, const char* entry)
{
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10),
                            list->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(list, &click);
    auto* menu = control<QMenu>(w, "PMSrvConn");
    QTRY_VERIFY(menu->isVisible());
    QAction* action = w.findChild<QAction*>(QLatin1String(entry));
    QVERIFY(action && action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTRY_VERIFY(!menu->isVisible());
}

namespace {

QString tipOf(QWidget* widget, QPoint at)
{
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    // A tip hidden just now may still be on screen for a moment.
    if (!event.isAccepted() || !QToolTip::isVisible()) return QString();
    // Rich text is read as the tip's label reads it.
    const QString text = QToolTip::text();
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument shown;
    shown.setHtml(text);
    return shown.toPlainText();
}

QPoint markCenter(TBPMemo* pane, qint64 line)
{
    const QRect column = pane->MarkColumn();
    return {column.left() + column.width() / 2,
            column.top() + int(line) * pane->FontHeight() + pane->FontHeight() / 2};
}

} // namespace

QString tipAt(TBPMemo* pane, qint64 line, qint64 column)
{
    const CellSize cell = cellMetricsFor(pane->font()).size;
    return tipOf(pane->viewport(),
                 QPoint(PaneGeometry::TextMargin + int(column) * cell.width + cell.width / 2,
                        int(line) * cell.height + cell.height / 2));
}

QString markTipAt(TBPMemo* pane, qint64 line)
{
    QWidget* gutter = pane->findChild<QWidget*>(QStringLiteral("GutterBox"));
    return tipOf(gutter, gutter->mapFrom(pane, markCenter(pane, line)));
}

QColor markColorAt(TBPMemo* pane, qint64 line)
{
    return pane->grab().toImage().pixelColor(markCenter(pane, line));
}
