#include "Unit1.h"

#include "BPMemo.h"
#include "ElidingLabel.h"
#include "OrderlyClose.h"
#include "PanePanel.h"
#include "RadioGroup.h"
#include "UserDialogs.h"
#include "WSocket.h"
#include "WSocketServer.h"
#include "WindowIcon.h"
#include "WindowLayout.h"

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
// Between a label and the group box beside it.
constexpr int LabelGap = 4;
// How long the window's close waits at most for TLS links to end in order.
constexpr int ClosingLinksMs = 2000;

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

template <typename T> T* place(T* widget, const char* name)
{
    PlaceAsDesigned(widget, QLatin1String(name));
    return widget;
}

// A label that also names its control for screen readers.
QLabel* label(QWidget* page, const char* name, const QString& text, QWidget* control)
{
    auto* l = place(new QLabel(text, page), name);
    l->setBuddy(control);
    control->setAccessibleName(text);
    return l;
}

// "TCP", "UDP" or "TLS", TCP selected.
RadioGroup* protocolGroup(QWidget* page)
{
    auto* group =
        new RadioGroup(QStringLiteral("Protocol"),
                       {QStringLiteral("TCP"), QStringLiteral("UDP"), QStringLiteral("TLS")}, page);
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
    buildConnectionMenu();
    buildPaneKeys();
    buildAutomation();
    setToolTips();
    buildTlsMenu();

    setTabOrders();
    connectEvents();
    connectCaptures();

    resize(DesignClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    RunAction([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::buildClientPage()
{
    QWidget* page = TabSheet1;
    clientPage =
        std::make_unique<TrafficPage>(page, QStringLiteral("Cli"), 193, QStringLiteral("Client"));
    clientPage->splitter->CanResize = [this](int height) { return Splitter1CanResize(height); };

    EditCliAdr = place(new QLineEdit(page), "EditCliAdr");
    LabelCliAdr = label(page, "LabelCliAdr", QStringLiteral("Address"), EditCliAdr);
    EditCliPort = place(new QLineEdit(page), "EditCliPort");
    LabelCliPort = label(page, "LabelCliPort", QStringLiteral("Port"), EditCliPort);
    EditCliFromPort = place(new QLineEdit(QStringLiteral("0"), page), "EditCliFromPort");
    LabelCliFromPort =
        label(page, "LabelCliFromPort", QStringLiteral("From Port"), EditCliFromPort);
    RadioGroupCliProto = place(protocolGroup(page), "RadioGroupCliProto");
    ButtonConn = place(new QPushButton(QStringLiteral("Connect"), page), "ButtonConn");
    clientLink = std::make_unique<LinkState>(
        ButtonConn, RadioGroupCliProto, QStringLiteral("Connect"), QStringLiteral("Disconnect"));
}

void TForm1::buildServerPage()
{
    QWidget* page = TabSheet2;
    serverPage =
        std::make_unique<TrafficPage>(page, QStringLiteral("Srv"), 192, QStringLiteral("Server"));
    serverPage->splitter->CanResize = [this](int height) { return Splitter2CanResize(height); };

    CBoxSrvAdr = place(new QComboBox(page), "CBoxSrvAdr");
    CBoxSrvAdr->addItems({QStringLiteral("0.0.0.0"), QStringLiteral("127.0.0.1")});
    CBoxSrvAdr->setCurrentIndex(0);
    LabelSrvAdr = label(page, "LabelSrvAdr", QStringLiteral("Address"), CBoxSrvAdr);
    EditSrvPort = place(new QLineEdit(page), "EditSrvPort");
    LabelSrvPort = label(page, "LabelSrvPort", QStringLiteral("Port"), EditSrvPort);
    CBoxSrvConn = place(new QComboBox(page), "CBoxSrvConn");
    connections = std::make_unique<ConnectionList>(CBoxSrvConn);
    LabelSrvConn =
        place(new ElidingLabel(QStringLiteral("Server Connections"), page), "LabelSrvConn");
    LabelSrvConn->setBuddy(CBoxSrvConn);
    CBoxSrvConn->setAccessibleName(LabelSrvConn->text());
    RadioGroupSrvProto = place(protocolGroup(page), "RadioGroupSrvProto");
    // The label reaches at most to the Protocol group, whose title it would cover.
    LabelSrvConn->setMaximumWidth(RadioGroupSrvProto->x() - LabelSrvConn->x() - LabelGap);
    ButtonSrvList = place(new QPushButton(QStringLiteral("Listen"), page), "ButtonSrvList");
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
    chain({clientPage->stringPane, clientPage->hexPane, clientPage->sendBox,
           clientPage->stringButton, clientPage->hexButton, clientPage->sendCR, clientPage->sendLF,
           clientPage->locEcho, EditCliAdr, EditCliPort, ButtonConn, RadioGroupCliProto->Item(0),
           RadioGroupCliProto->Item(1), RadioGroupCliProto->Item(2), EditCliFromPort});
    chain({RadioGroupSrvProto->Item(0), RadioGroupSrvProto->Item(1), RadioGroupSrvProto->Item(2),
           ButtonSrvList, EditSrvPort, serverPage->stringButton, serverPage->hexButton,
           serverPage->sendCR, serverPage->sendLF, serverPage->locEcho, serverPage->sendBox,
           serverPage->stringPane, serverPage->hexPane, CBoxSrvConn, CBoxSrvAdr});
}

void TForm1::connectEvents()
{
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this] { RunAction([this] { PageControlChange(); }); });
    const auto onClick = [this](QPushButton* button, std::function<void()> handler) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunAction(handler); });
    };
    onClick(ButtonConn, [this] { ButtonConnClick(); });
    onClick(clientPage->stringButton, [this] { ButtonCliSendClick(clientPage->stringButton); });
    onClick(clientPage->hexButton, [this] { ButtonCliSendClick(clientPage->hexButton); });
    onClick(ButtonSrvList, [this] { ButtonSrvListClick(); });
    onClick(serverPage->stringButton, [this] { ButtonSrvClick(serverPage->stringButton); });
    onClick(serverPage->hexButton, [this] { ButtonSrvClick(serverPage->hexButton); });
    connect(RadioGroupCliProto, &RadioGroup::Click, this,
            [this] { RunAction([this] { RadioGroupCliProtoClick(); }); });
    connect(RadioGroupSrvProto, &RadioGroup::Click, this,
            [this] { RunAction([this] { RadioGroupSrvProtoClick(); }); });
    clientPage->sendBox->installEventFilter(this);
    serverPage->sendBox->installEventFilter(this);

    connect(clientPage->stringPane, &TBPMemo::OnVericalScroll, this,
            &TForm1::MemoCliStringVericalScroll);
    connect(clientPage->hexPane, &TBPMemo::OnVericalScroll, this, &TForm1::MemoCliHexVericalScroll);
    connect(serverPage->stringPane, &TBPMemo::OnVericalScroll, this,
            &TForm1::MemoSrvStringVericalScroll);
    connect(serverPage->hexPane, &TBPMemo::OnVericalScroll, this, &TForm1::MemoSrvHexVericalScroll);

    connectClientSocket();
    connectServerSocket();
}

bool TForm1::RunAction(const std::function<void()>& action)
{
    return RunGuarded(*dialogs, action);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == clientPage->sendBox || watched == serverPage->sendBox)) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        RunAction([&] {
            consumed = watched == clientPage->sendBox
                           ? EditCliSendKeyDown(key->key(), key->modifiers())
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
    addHostAddresses();
    LoadSettings();
    loadAutomation();
    startCaptures();
}

// The host's own addresses after the two designed ones, each once: its IPv4
// addresses, then "::" (every address, IPv6 and IPv4 alike) and its IPv6 ones.
void TForm1::addHostAddresses()
{
    const QStringList found = LocalIPList();
    const auto add = [this](const QString& address) {
        if (CBoxSrvAdr->findText(address, Qt::MatchExactly) < 0) CBoxSrvAdr->addItem(address);
    };
    for (const QString& address : found)
        if (!address.contains(u':')) add(address);
    add(QStringLiteral("::"));
    for (const QString& address : found)
        if (address.contains(u':')) add(address);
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
    clientPage->sendBox->setFocus();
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
    ArrangeFromBottom(*this, PageControl->height());
    clientPage->splitInTheMiddle();
    serverPage->splitInTheMiddle();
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
// keep the window open. TLS links end with their close alert, the server's
// clients too, before the program goes (a plain TCP client is reset by the
// program's end).
void TForm1::FormClose()
{
    if (closing) return;
    closing = true;
    RunAction([this] { SaveSettings(); });
    RunAction([this] { WSocketCli->Close(); });
    RunAction([this] { WSocketServer->Close(); });
    if (WSocketServer->protocol() == Protocol::Tls)
        for (int i = 0; i < WSocketServer->ClientCount(); ++i)
            WSocketServer->Client(i)->Close();
    OrderlyClose::finishAll(ClosingLinksMs);
}

void TForm1::MemoCliStringVericalScroll(int action)
{
    clientPage->verticalScroll(clientPage->stringPane, action);
}

void TForm1::MemoCliHexVericalScroll(int action)
{
    clientPage->verticalScroll(clientPage->hexPane, action);
}

void TForm1::MemoSrvStringVericalScroll(int action)
{
    serverPage->verticalScroll(serverPage->stringPane, action);
}

void TForm1::MemoSrvHexVericalScroll(int action)
{
    serverPage->verticalScroll(serverPage->hexPane, action);
}

Protocol TForm1::chosenProtocol(RadioGroup* group)
{
    if (group->ItemIndex() < 0) group->SetItemIndex(0);
    static constexpr Protocol Items[] = {Protocol::Tcp, Protocol::Udp, Protocol::Tls};
    return Items[group->ItemIndex()];
}
