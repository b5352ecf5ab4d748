#include "CaptureWindow.h"

#include "BPMemo.h"
#include "CaptureLoad.h"
#include "CaptureReader.h"
#include "FindDialog.h"
#include "PaneCommands.h"
#include "PanePanel.h"
#include "PcapngExportJob.h"
#include "StreamJoin.h"
#include "TimeCommands.h"
#include "UserDialogs.h"
#include "WindowIcon.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QSize StartSize(688, 489);

LogPanes::Names paneNames()
{
    return {QStringLiteral("MemoCapString"), QStringLiteral("MemoCapHex"),
            QStringLiteral("SplitterCap"), QStringLiteral("PanelCap")};
}

} // namespace

CaptureWindow* CaptureWindow::open(const QString& path, UserDialogs& dialogs, QWidget* parent)
{
    auto reader = std::make_shared<CaptureReader>(path);
    if (!reader->isOpen()) {
        dialogs.ShowError(reader->error());
        return nullptr;
    }
    auto* window = new CaptureWindow(std::move(reader), path, dialogs, parent);
    window->show();
    return window;
}

CaptureWindow::CaptureWindow(std::shared_ptr<CaptureReader> capture, const QString& path,
                             UserDialogs& userDialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), filePath(path), dialogs(userDialogs), reader(std::move(capture))
{
    setObjectName(QStringLiteral("CaptureWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("%1 (%2) - %3")
                       .arg(QFileInfo(path).fileName(), reader->pageName(), AppTitle()));
    setWindowIcon(OrvanelIcon());
    if (parent) setFont(parent->font());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    endNotice = new QLabel(this);
    endNotice->setObjectName(QStringLiteral("CaptureEndNotice"));
    endNotice->setContentsMargins(4, 2, 4, 2);
    endNotice->hide();
    layout->addWidget(endNotice);
    pair = std::make_unique<LogPanes>(this, paneNames());
    layout->addWidget(pair->panel, 1);
    connect(pair->stringPane, &TBPMemo::OnVericalScroll, this,
            [this](int action) { pair->verticalScroll(pair->stringPane, action); });
    connect(pair->hexPane, &TBPMemo::OnVericalScroll, this,
            [this](int action) { pair->verticalScroll(pair->hexPane, action); });

    load = new CaptureLoad(reader, fileLog, this);
    pair->showLog(fileLog);
    deliver();
    connect(load, &CaptureLoad::logged, this, &CaptureWindow::deliver);
    connect(load, &CaptureLoad::finished, this, &CaptureWindow::loadDone);

    findDialog = new TFindDialog(this);
    findDialog->setObjectName(QStringLiteral("CapFindDialog"));
    connect(findDialog, &TFindDialog::Find, this, [this] { run([this] { find(); }); });
    buildMenus();
    buildKeys();
    resize(StartSize);
    auto* cutLook = new QTimer(this);
    cutLook->setInterval(CutLookMs);
    connect(cutLook, &QTimer::timeout, this, [this] { lookForCut(); });
    cutLook->start();
}

void CaptureWindow::lookForCut()
{
    if (cut || !reader->changed()) return;
    cut = true;
    loseCutBytes();
    endNotice->setText(reader->changedNotice() +
                       QStringLiteral(" What the panes showed of it shows as missing (\"??\")."));
    endNotice->show();
}

// Entries logged from the capture after it was cut point into it too.
void CaptureWindow::loseCutBytes()
{
    fileLog.loseBytesOf(reader);
    if (streamLog) streamLog->loseBytesOf(reader);
    pair->stringPane->viewport()->update();
    pair->hexPane->viewport()->update();
}

// The loader first: its worker reads the capture the logs point into.
CaptureWindow::~CaptureWindow()
{
    delete load;
}

bool CaptureWindow::run(const std::function<void()>& action)
{
    return RunGuarded(dialogs, action);
}

void CaptureWindow::deliver()
{
    if (cut) loseCutBytes();
    if (!pair->stringHold.held) pair->stringPane->FollowLog();
    if (!pair->hexHold.held) pair->hexPane->FollowLog();
}

void CaptureWindow::loadDone()
{
    deliver();
    lookForCut();
    if (!cut) {
        const QString notice = reader->endNotice();
        endNotice->setText(notice);
        endNotice->setVisible(!notice.isEmpty());
    }
    loadTold = true;
    emit loadFinished();
}

void CaptureWindow::setShowStream(bool on)
{
    if (on == showsStream()) return;
    loadTold = false; // the load tells its end again
    if (on) {
        streamLog = std::make_unique<TrafficLog>();
        join = std::make_unique<StreamJoin>(*streamLog, reader, reader->fileSize(),
                                            QFileInfo(filePath).absolutePath());
        load->setExtraFeed(join.get());
        pair->showLog(*streamLog);
    } else {
        load->setExtraFeed(nullptr);
        pair->showLog(fileLog);
        join.reset();
        streamLog.reset();
    }
    showStream->setChecked(on);
    deliver();
}

void CaptureWindow::findInThis(bool hex)
{
    PaneCommands::openFind(*pair, *findDialog, hex);
}

void CaptureWindow::find()
{
    PaneCommands::find(*pair, *findDialog, dialogs);
}

void CaptureWindow::saveWhole(bool hex)
{
    PaneCommands::saveWhole(dialogs, saveName, hex ? *pair->hexPane : *pair->stringPane);
}

void CaptureWindow::saveSelected(bool hex)
{
    PaneCommands::saveSelected(dialogs, saveName, hex ? *pair->hexPane : *pair->stringPane);
}

void CaptureWindow::buildMenus()
{
    const auto item = [this](QMenu* menu, const char* name, const QString& caption,
                             std::function<void()> handler) {
        auto* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { run(handler); });
        return action;
    };
    // Named as the main window's items with "Cap" before them.
    const auto menuFor = [&](bool hex) {
        auto* menu = new QMenu(this);
        menu->setObjectName(hex ? QStringLiteral("PMCapHex") : QStringLiteral("PMCapStr"));
        const char* const other = hex ? "CapFindinStringMemo" : "CapFindinHexMemo";
        item(menu, other, hex ? QStringLiteral("Find in String Memo") : QStringLiteral("Find in Hex Memo"),
             [this, hex] {
                 hex ? PaneCommands::locateInString(*pair) : PaneCommands::locateInHex(*pair);
             });
        item(menu, hex ? "CapFindinthisMemoHex" : "CapFindinthisMemoStr",
             QStringLiteral("Find in this Memo"), [this, hex] { findInThis(hex); });
        menu->addSeparator();
        item(menu, hex ? "CapSavetoFileHex" : "CapSavetoFileStr", QStringLiteral("Save to File"),
             [this, hex] { saveWhole(hex); });
        item(menu, hex ? "CapSaveSelectedtoFileHex" : "CapSaveSelectedtoFileStr",
             QStringLiteral("Save Selected to File"), [this, hex] { saveSelected(hex); });
        item(menu, hex ? "CapSaveSelectedBytesHex" : "CapSaveSelectedBytesStr",
             QStringLiteral("Save Selected Bytes..."), [this, hex] {
                 PaneCommands::saveSelectedBytes(dialogs, saveName,
                                                 hex ? *pair->hexPane : *pair->stringPane);
             });
        item(menu, hex ? "CapSaveWithTimesHex" : "CapSaveWithTimesStr",
             QStringLiteral("Save with Times..."), [this, hex] {
                 PaneCommands::saveWithTimes(dialogs, saveName,
                                             hex ? *pair->hexPane : *pair->stringPane);
             });
        menu->addSeparator();
        item(menu, hex ? "CapCopyHex" : "CapCopyStr", QStringLiteral("Copy"),
             [this, hex] { (hex ? pair->hexPane : pair->stringPane)->CopyToClipboard(); });
        item(menu, hex ? "CapSelectAllHex" : "CapSelectAllStr", QStringLiteral("Select All"),
             [this, hex] { (hex ? pair->hexPane : pair->stringPane)->SelectAll(); });
        menu->addSeparator();
        PaneCommands::addShowTimes(
            menu, hex ? QStringLiteral("CapShowTimesHex") : QStringLiteral("CapShowTimesStr"),
            [this, hex] { return hex ? pair->hexPane : pair->stringPane; });
        PaneCommands::addEncodingChoice(
            menu, hex ? QStringLiteral("CapEncodingHex") : QStringLiteral("CapEncodingStr"),
            [this] { return pair->stringPane; });
        TimeCommands::addEntries(
            menu, hex ? QStringLiteral("CapHex") : QStringLiteral("CapStr"), dialogs,
            [this] { return pair.get(); },
            [this, hex] { return hex ? pair->hexPane : pair->stringPane; });
        return menu;
    };
    stringMenu = menuFor(false);
    hexMenu = menuFor(true);
    // One check mark for both menus: the view is the window's.
    showStream = new QAction(QStringLiteral("Show as Stream"), this);
    showStream->setObjectName(QStringLiteral("CapShowAsStream"));
    showStream->setCheckable(true);
    connect(showStream, &QAction::triggered, this,
            [this](bool on) { run([this, on] { setShowStream(on); }); });
    stringMenu->addAction(showStream);
    hexMenu->addAction(showStream);
    exportPcapng = new QAction(QStringLiteral("Export as pcapng..."), this);
    exportPcapng->setObjectName(QStringLiteral("CapExportPcapng"));
    connect(exportPcapng, &QAction::triggered, this,
            [this] { run([this] { ExportCaptureAsPcapng(this, dialogs, filePath); }); });
    stringMenu->addAction(exportPcapng);
    hexMenu->addAction(exportPcapng);

    const auto attach = [this](TBPMemo* pane, QMenu* menu) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, menu,
                [menu] { menu->popup(QCursor::pos()); });
    };
    attach(pair->stringPane, stringMenu);
    attach(pair->hexPane, hexMenu);
}

TBPMemo* CaptureWindow::keyPane() const
{
    return PaneCommands::keyPane(*pair, focusWidget());
}

void CaptureWindow::buildKeys()
{
    const auto key = [this](QKeyCombination combination, std::function<void()> handler) {
        auto* shortcut = new QShortcut(QKeySequence(combination), this);
        connect(shortcut, &QShortcut::activated, this, [this, handler] { run(handler); });
    };
    key(Qt::CTRL | Qt::Key_F, [this] { findInThis(keyPane() == pair->hexPane); });
    key(QKeyCombination(Qt::Key_F3),
        [this] { PaneCommands::findNext(*pair, *findDialog, keyPane() == pair->hexPane); });
    key(Qt::CTRL | Qt::Key_S, [this] { saveWhole(keyPane() == pair->hexPane); });
}

void CaptureWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    pair->splitInTheMiddle();
}

// Escape closes the find dialog while a pane holds its match, as in the main window.
void CaptureWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        findDialog->isVisible()) {
        findDialog->close();
        return;
    }
    QWidget::keyPressEvent(event);
}
