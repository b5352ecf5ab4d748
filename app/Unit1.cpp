#include "Unit1.h"

#include "BPMemo.h"
#include "PanePanel.h"
#include "RadioGroup.h"
#include "UserDialogs.h"
#include "WSocket.h"
#include "WSocketServer.h"
#include "WindowIcon.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace {

const QSize DesignClientSize(688, 489);

// Chosen once per process, like the panes' font.
const QFont& windowFont()
{
    static const QFont font = [] {
        QFont chosen = QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))
                           ? QFont(QStringLiteral("MS Sans Serif"))
                           : QApplication::font();
        chosen.setPixelSize(11);
        return chosen;
    }();
    return font;
}

template <typename T>
T* place(T* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label that also names its control for screen readers.
QLabel* label(QWidget* page, const char* name, const QString& text, int left, int top,
              QWidget* control)
{
    auto* l = new QLabel(text, page);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    l->adjustSize();
    l->setBuddy(control);
    control->setAccessibleName(text);
    return l;
}

// "TCP" or "UDP", TCP selected.
RadioGroup* protocolGroup(QWidget* page)
{
    auto* group = new RadioGroup(QStringLiteral("Protocol"),
                                 {QStringLiteral("TCP"), QStringLiteral("UDP")}, page);
    group->SetItemIndex(0);
    return group;
}

} // namespace

TForm1::TForm1(std::unique_ptr<UserDialogs> userDialogs, QWidget* parent,
               const SettingsFolders& settingsFolders)
    : QWidget(parent), ExecutableFolder(settingsFolders.executable),
      UserConfigFolder(settingsFolders.userConfig),
      dialogs(userDialogs ? std::move(userDialogs) : std::make_unique<QtUserDialogs>())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvanel"));
    setWindowIcon(OrvanelIcon());
    setFont(windowFont());
    setAutoFillBackground(true);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setAccessibleName(QStringLiteral("Pages"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl->addTab(TabSheet1, QStringLiteral("Client"));
    PageControl->addTab(TabSheet2, QStringLiteral("Server"));

    buildClientPage();
    buildServerPage();

    WSocketCli = new TWSocket(this);
    WSocketCli->setObjectName(QStringLiteral("WSocketCli"));
    WSocketServer = new TWSocketServer(this);
    WSocketServer->setObjectName(QStringLiteral("WSocketServer"));
    buildPaneMenus();
    buildPaneKeys();
    setToolTips();

    setTabOrders();
    connectEvents();

    resize(DesignClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    RunAction([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

// The page's shared controls keep the names the rest of the window uses.
void TForm1::takeNamedControls(const TrafficPage& page, const QString& side)
{
    const bool client = side == QLatin1String("Cli");
    (client ? Panel1 : Panel2) = page.panel;
    (client ? MemoCliString : MemoSrvString) = page.stringPane;
    (client ? Splitter1 : Splitter2) = page.splitter;
    (client ? MemoCliHex : MemoSrvHex) = page.hexPane;
    (client ? EditCliSend : EditSrvSend) = page.sendBox;
    (client ? GroupBoxCliSend : GroupBoxSrvSend) = page.sendGroup;
    (client ? ButtonCliString : ButtonSrvString) = page.stringButton;
    (client ? ButtonCliHex : ButtonSrvHex) = page.hexButton;
    (client ? ChBoxCliLocEcho : ChBoxSrvLocEcho) = page.locEcho;
    (client ? ChBoxCliCR : ChBoxSrvCR) = page.sendCR;
    (client ? ChBoxCliLF : ChBoxSrvLF) = page.sendLF;
}

void TForm1::buildClientPage()
{
    QWidget* page = TabSheet1;
    clientPage = std::make_unique<TrafficPage>(page, QStringLiteral("Cli"), 193);
    takeNamedControls(*clientPage, QStringLiteral("Cli"));
    Splitter1->CanResize = [this](int height) { return Splitter1CanResize(height); };

    EditCliAdr = place(new QLineEdit(page), "EditCliAdr", 1, 434, 95, 21);
    LabelCliAdr = label(page, "LabelCliAdr", QStringLiteral("Address"), 101, 438, EditCliAdr);
    EditCliPort = place(new QLineEdit(page), "EditCliPort", 147, 434, 41, 21);
    LabelCliPort = label(page, "LabelCliPort", QStringLiteral("Port"), 193, 438, EditCliPort);
    EditCliFromPort =
        place(new QLineEdit(QStringLiteral("0"), page), "EditCliFromPort", 227, 434, 41, 21);
    LabelCliFromPort =
        label(page, "LabelCliFromPort", QStringLiteral("From Port"), 274, 438, EditCliFromPort);
    RadioGroupCliProto = place(protocolGroup(page), "RadioGroupCliProto", 335, 425, 105, 32);
    ButtonConn =
        place(new QPushButton(QStringLiteral("Connect"), page), "ButtonConn", 454, 433, 75, 22);
    clientLink = std::make_unique<LinkState>(
        ButtonConn, RadioGroupCliProto, QStringLiteral("Connect"), QStringLiteral("Disconnect"));
}

void TForm1::buildServerPage()
{
    QWidget* page = TabSheet2;
    serverPage = std::make_unique<TrafficPage>(page, QStringLiteral("Srv"), 192);
    takeNamedControls(*serverPage, QStringLiteral("Srv"));
    Splitter2->CanResize = [this](int height) { return Splitter2CanResize(height); };

    CBoxSrvAdr = place(new QComboBox(page), "CBoxSrvAdr", 3, 437, 109, 21);
    CBoxSrvAdr->addItems({QStringLiteral("0.0.0.0"), QStringLiteral("127.0.0.1")});
    CBoxSrvAdr->setCurrentIndex(0);
    LabelSrvAdr = label(page, "LabelSrvAdr", QStringLiteral("Address"), 33, 423, CBoxSrvAdr);
    EditSrvPort = place(new QLineEdit(page), "EditSrvPort", 140, 437, 41, 21);
    LabelSrvPort = label(page, "LabelSrvPort", QStringLiteral("Port"), 151, 423, EditSrvPort);
    CBoxSrvConn = place(new QComboBox(page), "CBoxSrvConn", 219, 437, 136, 21);
    connections = std::make_unique<ConnectionList>(CBoxSrvConn);
    LabelSrvConn =
        label(page, "LabelSrvConn", QStringLiteral("Server Connections"), 236, 423, CBoxSrvConn);
    RadioGroupSrvProto = place(protocolGroup(page), "RadioGroupSrvProto", 368, 426, 105, 32);
    ButtonSrvList =
        place(new QPushButton(QStringLiteral("Listen"), page), "ButtonSrvList", 480, 434, 50, 22);
    serverLink = std::make_unique<LinkState>(ButtonSrvList, RadioGroupSrvProto,
                                             QStringLiteral("Listen"), QStringLiteral("Close"));
}

void TForm1::setTabOrders()
{
    const auto chain = [](std::initializer_list<QWidget*> widgets) {
        QWidget* previous = nullptr;
        for (QWidget* widget : widgets) {
            if (previous) setTabOrder(previous, widget);
            previous = widget;
        }
    };
    chain({MemoCliString, MemoCliHex, EditCliSend, ButtonCliString, ButtonCliHex, ChBoxCliCR,
           ChBoxCliLF, ChBoxCliLocEcho, EditCliAdr, EditCliPort, ButtonConn,
           RadioGroupCliProto->Item(0), RadioGroupCliProto->Item(1), EditCliFromPort});
    chain({RadioGroupSrvProto->Item(0), RadioGroupSrvProto->Item(1), ButtonSrvList, EditSrvPort,
           ButtonSrvString, ButtonSrvHex, ChBoxSrvCR, ChBoxSrvLF, ChBoxSrvLocEcho, EditSrvSend,
           MemoSrvString, MemoSrvHex, CBoxSrvConn, CBoxSrvAdr});
}

void TForm1::connectEvents()
{
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this] { RunAction([this] { PageControlChange(); }); });
    const auto onClick = [this](QPushButton* button, std::function<void()> handler) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunAction(handler); });
    };
    onClick(ButtonConn, [this] { ButtonConnClick(); });
    onClick(ButtonCliString, [this] { ButtonCliSendClick(ButtonCliString); });
    onClick(ButtonCliHex, [this] { ButtonCliSendClick(ButtonCliHex); });
    onClick(ButtonSrvList, [this] { ButtonSrvListClick(); });
    onClick(ButtonSrvString, [this] { ButtonSrvClick(ButtonSrvString); });
    onClick(ButtonSrvHex, [this] { ButtonSrvClick(ButtonSrvHex); });
    connect(RadioGroupCliProto, &RadioGroup::Click, this,
            [this] { RunAction([this] { RadioGroupCliProtoClick(); }); });
    connect(RadioGroupSrvProto, &RadioGroup::Click, this,
            [this] { RunAction([this] { RadioGroupSrvProtoClick(); }); });
    EditCliSend->installEventFilter(this);
    EditSrvSend->installEventFilter(this);

    connect(MemoCliString, &TBPMemo::OnVericalScroll, this, &TForm1::MemoCliStringVericalScroll);
    connect(MemoCliHex, &TBPMemo::OnVericalScroll, this, &TForm1::MemoCliHexVericalScroll);
    connect(MemoSrvString, &TBPMemo::OnVericalScroll, this, &TForm1::MemoSrvStringVericalScroll);
    connect(MemoSrvHex, &TBPMemo::OnVericalScroll, this, &TForm1::MemoSrvHexVericalScroll);

    connectClientSocket();
    connectServerSocket();
}

bool TForm1::RunAction(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        dialogs->ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        dialogs->ShowError(QStringLiteral("Unknown error"));
    }
    return false;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == EditCliSend || watched == EditSrvSend)) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        RunAction([&] {
            consumed = watched == EditCliSend ? EditCliSendKeyDown(key->key(), key->modifiers())
                                              : EditSrvSendKeyDown(key->key(), key->modifiers());
        });
        return consumed;
    }
    return QWidget::eventFilter(watched, event);
}

// Start-up, in order: hold states cleared, no greeting for accepted clients,
// the client page, the host's own addresses, then the settings file.
void TForm1::FormCreate()
{
    for (TrafficPage* page : {clientPage.get(), serverPage.get()}) {
        page->stringHold.reset();
        page->hexHold.reset();
    }
    WSocketServer->SetBanner(QByteArray());
    PageControl->setCurrentIndex(0);
    CBoxSrvAdr->addItems(LocalIPList());
    LoadSettings();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activatedOnce) {
        activatedOnce = true;
        RunAction([this] { FormActivate(); });
    }
}

void TForm1::FormActivate()
{
    EditCliSend->setFocus();
}

bool TForm1::FormCanResize(int newOuterWidth, int newOuterHeight) const
{
    return newOuterHeight > 400 && newOuterWidth > 500;
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize outer = size() + (frameGeometry().size() - geometry().size());
    if (!FormCanResize(outer.width(), outer.height()) && lastAcceptedSize.isValid()) {
        // A refused size is refused as a whole: back to the previous one.
        const QSize previous = lastAcceptedSize;
        QTimer::singleShot(0, this, [this, previous] { resize(previous); });
        return;
    }
    lastAcceptedSize = size();
    PageControl->setGeometry(rect());
    RunAction([this] { FormResize(); });
}

void TForm1::FormResize()
{
    // The bottom controls keep their distance from the bottom of the page
    // control; the panels take the rest and both splitters go back to the middle.
    const int h = PageControl->height();
    clientPage->arrange(h);
    serverPage->arrange(h);
    const auto top = [h](QWidget* widget, int offset) { widget->move(widget->x(), h - offset); };
    for (QWidget* widget :
         {static_cast<QWidget*>(EditCliAdr), static_cast<QWidget*>(EditCliPort),
          static_cast<QWidget*>(EditCliFromPort), static_cast<QWidget*>(ButtonSrvList)})
        top(widget, 55);
    top(RadioGroupCliProto, 64);
    top(RadioGroupSrvProto, 63);
    top(ButtonConn, 56);
    for (QWidget* widget : {static_cast<QWidget*>(CBoxSrvAdr), static_cast<QWidget*>(EditSrvPort),
                            static_cast<QWidget*>(CBoxSrvConn)})
        top(widget, 52);
    for (QWidget* widget : {LabelCliAdr, LabelCliPort, LabelCliFromPort})
        top(widget, 51);
    for (QWidget* widget : {LabelSrvAdr, LabelSrvPort, LabelSrvConn})
        top(widget, 66);
}

bool TForm1::Splitter1CanResize(int newTopHeight) const
{
    return newTopHeight > PaneSplitter::MinSize;
}

bool TForm1::Splitter2CanResize(int newTopHeight) const
{
    return newTopHeight > PaneSplitter::MinSize;
}

TrafficPage& TForm1::ShownPage()
{
    return PageControl->currentIndex() == 1 ? *serverPage : *clientPage;
}

void TForm1::PageControlChange()
{
    ShownPage().shown();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// Shut-down: the settings first, then the client socket and the listening
// socket. A settings file that cannot be written is reported, but does not
// keep the window open.
void TForm1::FormClose()
{
    if (closing) return;
    closing = true;
    RunAction([this] { SaveSettings(); });
    RunAction([this] { WSocketCli->Close(); });
    RunAction([this] { WSocketServer->Close(); });
}

void TForm1::MemoCliStringVericalScroll(int action)
{
    clientPage->verticalScroll(MemoCliString, action);
}

void TForm1::MemoCliHexVericalScroll(int action)
{
    clientPage->verticalScroll(MemoCliHex, action);
}

void TForm1::MemoSrvStringVericalScroll(int action)
{
    serverPage->verticalScroll(MemoSrvString, action);
}

void TForm1::MemoSrvHexVericalScroll(int action)
{
    serverPage->verticalScroll(MemoSrvHex, action);
}

Protocol TForm1::chosenProtocol(RadioGroup* group)
{
    if (group->ItemIndex() < 0) group->SetItemIndex(0);
    return group->ItemIndex() == 0 ? Protocol::Tcp : Protocol::Udp;
}
