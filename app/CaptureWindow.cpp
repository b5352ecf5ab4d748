#include "app/CaptureWindow.h"

#include "app/PaneMenuSet.h"
#include "app/PcapngExportJob.h"
#include "app/UserDialogs.h"
#include "app/WindowIcon.h"
#include "capture/CaptureLoad.h"
#include "capture/CaptureReader.h"
#include "capture/StreamJoin.h"
#include "panes/BPMemo.h"
#include "widgets/PanePanel.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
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
    : QWidget(parent, Qt::Window), filePath(path), dialogs(userDialogs), reader(std::move(capture)),
      cut(reader)
{
    setObjectName(QStringLiteral("CaptureWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("%1 (%2) - %3")
                       .arg(QFileInfo(path).fileName(), reader->pageName(), appTitle()));
    setWindowIcon(orvanelIcon());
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
    layout->addWidget(pair->panel(), 1);
    for (TBPMemo* pane : {pair->stringPane(), pair->hexPane()})
        connect(pane, &TBPMemo::OnVericalScroll, this,
                [this, pane](int action) { pair->verticalScroll(pane, action); });

    load = new CaptureLoad(reader, fileLog, this);
    pair->showLog(fileLog);
    deliver();
    connect(load, &CaptureLoad::logged, this, &CaptureWindow::deliver);
    connect(load, &CaptureLoad::finished, this, &CaptureWindow::loadDone);

    buildMenus();
    resize(StartSize);
    auto* cutLook = new QTimer(this);
    cutLook->setInterval(CutLookMs);
    connect(cutLook, &QTimer::timeout, this, [this] { lookForCut(); });
    cutLook->start();
}

void CaptureWindow::lookForCut()
{
    if (!cut.look()) return;
    loseCutBytes();
    endNotice->setText(reader->changedNotice() +
                       QStringLiteral(" What the panes showed of it shows as missing (\"??\")."));
    endNotice->show();
}

// Entries logged from the capture after it was cut point into it too.
void CaptureWindow::loseCutBytes()
{
    cut.loseBytes({&fileLog, streamLog.get()});
    pair->stringPane()->viewport()->update();
    pair->hexPane()->viewport()->update();
}

// The loader first: its worker reads the capture the logs point into.
CaptureWindow::~CaptureWindow()
{
    delete load;
}

void CaptureWindow::deliver()
{
    if (cut.found()) loseCutBytes();
    pair->followLog();
}

void CaptureWindow::loadDone()
{
    deliver();
    lookForCut();
    if (!cut.found()) {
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
    menus->findInThis(hex);
}

void CaptureWindow::find()
{
    menus->find();
}

void CaptureWindow::saveWhole(bool hex)
{
    menus->saveWhole(hex);
}

void CaptureWindow::saveSelected(bool hex)
{
    menus->saveSelected(hex);
}

// Named as the main window's with "Cap" before them.
void CaptureWindow::buildMenus()
{
    menus = new PaneMenuSet(this, dialogs,
                            {QStringLiteral("Cap"), QStringLiteral("PMCap"),
                             QStringLiteral("CapFindDialog"),
                             [this]() -> LogPanes& { return *pair; }, nullptr, nullptr});
    // One check mark for both menus: the view is the window's.
    showStream = new QAction(QStringLiteral("Show as Stream"), this);
    showStream->setObjectName(QStringLiteral("CapShowAsStream"));
    showStream->setCheckable(true);
    connectGuarded(showStream, &QAction::triggered, this, dialogs,
                   [this] { setShowStream(showStream->isChecked()); });
    menus->addAction(showStream);
    exportPcapng = new QAction(QStringLiteral("Export as pcapng..."), this);
    exportPcapng->setObjectName(QStringLiteral("CapExportPcapng"));
    connectGuarded(exportPcapng, &QAction::triggered, this, dialogs,
                   [this] { exportCaptureAsPcapng(this, dialogs, filePath); });
    menus->addAction(exportPcapng);
    menus->attach(*pair);
}

void CaptureWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    pair->splitInTheMiddle();
}

// Escape closes the find dialog while a pane holds its match, as in the main window.
void CaptureWindow::keyPressEvent(QKeyEvent* event)
{
    if (!menus->closeFindOnEscape(event)) QWidget::keyPressEvent(event);
}
