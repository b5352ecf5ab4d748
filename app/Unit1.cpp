#include "app/Unit1.h"

#include "app/AutomationSide.h"
#include "app/CaptureControl.h"
#include "app/ClientSide.h"
#include "app/ConnectionList.h"
#include "app/ElidingLabel.h"
#include "app/FileSend.h"
#include "app/FormSettings.h"
#include "app/LinkExtras.h"
#include "app/PaneMenuSet.h"
#include "app/PaneMenus.h"
#include "app/PanesFill.h"
#include "app/ServerSide.h"
#include "app/TlsOptionsSide.h"
#include "app/TlsSide.h"
#include "app/ToolTips.h"
#include "app/UdpSide.h"
#include "app/UserDialogs.h"
#include "app/WindowIcon.h"
#include "app/WindowLayout.h"
#include "net/OrderlyClose.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "panes/BPMemo.h"
#include "widgets/PanePanel.h"
#include "widgets/RadioGroup.h"
#include "widgets/SendBox.h"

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
    placeAsDesigned(widget, QLatin1String(name));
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
    : QWidget(parent),
      dialogs(userDialogs ? std::move(userDialogs) : std::make_unique<QtUserDialogs>())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvanel"));
    setWindowIcon(orvanelIcon());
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
    settings = std::make_unique<FormSettings>(settingsFolders, cli, srv, *clientPage, *serverPage);
    tls = std::make_unique<TlsSide>(*this, *dialogs, *settings, *WSocketCli, cli, *clientPage,
                                    *WSocketServer, srv, *serverPage);
    udp = std::make_unique<UdpSide>(*this, *dialogs, *settings, *WSocketCli, cli, *WSocketServer,
                                    srv);
    client = std::make_unique<ClientSide>(*WSocketCli, cli, *clientPage, receiveBuffer, *dialogs,
                                          *tls, *udp);
    server = std::make_unique<ServerSide>(
        *this, *WSocketServer, srv, *serverPage, receiveBuffer, *dialogs, *tls, *udp,
        [this](TWSocketClient* accepted) { ClientDataAvailable(accepted); });
    tlsOptions = std::make_unique<TlsOptionsSide>(*this, *dialogs, *settings, *tls, *WSocketCli,
                                                  cli, *clientPage, *client, *WSocketServer, srv,
                                                  *serverPage, *server);
    captures =
        std::make_unique<CaptureControl>(*this, *dialogs, *settings, PageControl, *clientPage,
                                         *serverPage, *WSocketCli, *WSocketServer);
    paneMenus =
        std::make_unique<PaneMenus>(*this, *dialogs, *settings, *captures, *clientPage, *serverPage,
                                    [this]() -> TrafficPage& { return ShownPage(); });
    automation = std::make_unique<AutomationSide>(*this, *dialogs, *settings, *client,
                                                  *WSocketServer, *clientPage, *serverPage,
                                                  [this]() -> TrafficPage& { return ShownPage(); });
    clientFile = std::make_unique<FileSend>(*this, QStringLiteral("Cli"), QStringLiteral("Client"),
                                            *clientPage, *dialogs, *settings,
                                            [this] { return client->fileTarget(); });
    serverFile = std::make_unique<FileSend>(*this, QStringLiteral("Srv"), QStringLiteral("Server"),
                                            *serverPage, *dialogs, *settings,
                                            [this] { return server->fileTarget(); });
    addSendFileEntries(paneMenus->menuSet(), [this] {
        (&ShownPage() == clientPage.get() ? clientFile : serverFile)->start();
    });
    for (const bool hex : {false, true})
        addPanesFillChoice(paneMenus->menuSet().menu(hex), *settings, *dialogs,
                           [this] { arrangeAcross(); });
    setToolTips(*clientPage, *serverPage, cli, srv);
    extras = std::make_unique<LinkExtras>(*this, *dialogs, *settings, *WSocketCli, cli, *clientPage,
                                          *WSocketServer, srv, *serverPage, *server);

    setTabOrders();
    connectEvents();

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
    clientPage->splitter()->CanResize = [this](int height) { return Splitter1CanResize(height); };

    cli.EditCliAdr = place(new QLineEdit(page), "EditCliAdr");
    cli.LabelCliAdr = label(page, "LabelCliAdr", QStringLiteral("Address"), cli.EditCliAdr);
    cli.EditCliPort = place(new QLineEdit(page), "EditCliPort");
    cli.LabelCliPort = label(page, "LabelCliPort", QStringLiteral("Port"), cli.EditCliPort);
    cli.EditCliFromPort = place(new QLineEdit(QStringLiteral("0"), page), "EditCliFromPort");
    cli.LabelCliFromPort =
        label(page, "LabelCliFromPort", QStringLiteral("From Port"), cli.EditCliFromPort);
    cli.RadioGroupCliProto = place(protocolGroup(page), "RadioGroupCliProto");
    cli.ButtonConn = place(new QPushButton(QStringLiteral("Connect"), page), "ButtonConn");
}

void TForm1::buildServerPage()
{
    QWidget* page = TabSheet2;
    serverPage =
        std::make_unique<TrafficPage>(page, QStringLiteral("Srv"), 192, QStringLiteral("Server"));
    serverPage->splitter()->CanResize = [this](int height) { return Splitter2CanResize(height); };

    srv.CBoxSrvAdr = place(new QComboBox(page), "CBoxSrvAdr");
    srv.CBoxSrvAdr->addItems({QStringLiteral("0.0.0.0"), QStringLiteral("127.0.0.1")});
    srv.CBoxSrvAdr->setCurrentIndex(0);
    srv.LabelSrvAdr = label(page, "LabelSrvAdr", QStringLiteral("Address"), srv.CBoxSrvAdr);
    srv.EditSrvPort = place(new QLineEdit(page), "EditSrvPort");
    srv.LabelSrvPort = label(page, "LabelSrvPort", QStringLiteral("Port"), srv.EditSrvPort);
    srv.CBoxSrvConn = place(new QComboBox(page), "CBoxSrvConn");
    srv.LabelSrvConn =
        place(new ElidingLabel(QStringLiteral("Server Connections"), page), "LabelSrvConn");
    srv.LabelSrvConn->setBuddy(srv.CBoxSrvConn);
    srv.CBoxSrvConn->setAccessibleName(srv.LabelSrvConn->text());
    srv.RadioGroupSrvProto = place(protocolGroup(page), "RadioGroupSrvProto");
    // The label reaches at most to the Protocol group, whose title it would cover.
    srv.LabelSrvConn->setMaximumWidth(srv.RadioGroupSrvProto->x() - srv.LabelSrvConn->x() -
                                      LabelGap);
    srv.ButtonSrvList = place(new QPushButton(QStringLiteral("Listen"), page), "ButtonSrvList");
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
    chain({clientPage->stringPane(), clientPage->hexPane(), clientPage->sendBox(),
           clientPage->stringButton(), clientPage->hexButton(), clientPage->sendCR(),
           clientPage->sendLF(), clientPage->locEcho(), cli.EditCliAdr, cli.EditCliPort,
           cli.ButtonConn, cli.RadioGroupCliProto->Item(0), cli.RadioGroupCliProto->Item(1),
           cli.RadioGroupCliProto->Item(2), cli.EditCliFromPort});
    chain({srv.RadioGroupSrvProto->Item(0), srv.RadioGroupSrvProto->Item(1),
           srv.RadioGroupSrvProto->Item(2), srv.ButtonSrvList, srv.EditSrvPort,
           serverPage->stringButton(), serverPage->hexButton(), serverPage->sendCR(),
           serverPage->sendLF(), serverPage->locEcho(), serverPage->sendBox(),
           serverPage->stringPane(), serverPage->hexPane(), srv.CBoxSrvConn, srv.CBoxSrvAdr});
}

void TForm1::connectEvents()
{
    connectGuarded(PageControl, &QTabWidget::currentChanged, this, *dialogs,
                   [this] { PageControlChange(); });
    const auto onClick = [this](QPushButton* button, std::function<void()> handler) {
        connectGuarded(button, &QPushButton::clicked, this, *dialogs, std::move(handler));
    };
    onClick(cli.ButtonConn, [this] { ButtonConnClick(); });
    onClick(clientPage->stringButton(), [this] { ButtonCliSendClick(clientPage->stringButton()); });
    onClick(clientPage->hexButton(), [this] { ButtonCliSendClick(clientPage->hexButton()); });
    onClick(srv.ButtonSrvList, [this] { ButtonSrvListClick(); });
    onClick(serverPage->stringButton(), [this] { ButtonSrvClick(serverPage->stringButton()); });
    onClick(serverPage->hexButton(), [this] { ButtonSrvClick(serverPage->hexButton()); });
    connectGuarded(cli.RadioGroupCliProto, &RadioGroup::Click, this, *dialogs,
                   [this] { RadioGroupCliProtoClick(); });
    connectGuarded(srv.RadioGroupSrvProto, &RadioGroup::Click, this, *dialogs,
                   [this] { RadioGroupSrvProtoClick(); });
    clientPage->sendBox()->installEventFilter(this);
    serverPage->sendBox()->installEventFilter(this);

    connect(clientPage->stringPane(), &TBPMemo::OnVericalScroll, this,
            &TForm1::MemoCliStringVericalScroll);
    connect(clientPage->hexPane(), &TBPMemo::OnVericalScroll, this,
            &TForm1::MemoCliHexVericalScroll);
    connect(serverPage->stringPane(), &TBPMemo::OnVericalScroll, this,
            &TForm1::MemoSrvStringVericalScroll);
    connect(serverPage->hexPane(), &TBPMemo::OnVericalScroll, this,
            &TForm1::MemoSrvHexVericalScroll);

    connectClientSocket();
    connectServerSocket();
}

// Each event runs under the socket's own guard, which closes it when a
// handler throws.
void TForm1::connectClientSocket()
{
    connect(WSocketCli, &TWSocket::SessionConnected, this, &TForm1::WSocketCliSessionConnected);
    connect(WSocketCli, &TWSocket::SessionClosed, this, &TForm1::WSocketCliSessionClosed);
    connect(WSocketCli, &TWSocket::DataAvailable, this, &TForm1::WSocketCliDataAvailable);
    connect(WSocketCli, &TWSocket::TlsHandshakeStarted, this,
            &TForm1::WSocketCliTlsHandshakeStarted);
}

// Each event runs under the component's own guard, which closes the client
// (or the bound socket) when a handler throws.
void TForm1::connectServerSocket()
{
    connect(WSocketServer, &TWSocketServer::ClientConnect, this,
            &TForm1::WSocketServerClientConnect);
    connect(WSocketServer, &TWSocketServer::ClientDisconnect, this,
            &TForm1::WSocketServerClientDisconnect);
    connect(WSocketServer, &TWSocketServer::DataAvailable, this,
            &TForm1::WSocketServerDataAvailable);
    connect(WSocketServer, &TWSocketServer::ClientHandshakeStarted, this,
            &TForm1::WSocketServerClientHandshakeStarted);
    connect(WSocketServer, &TWSocketServer::ClientHandshakeFailed, this,
            &TForm1::WSocketServerClientHandshakeFailed);
}

bool TForm1::RunAction(const std::function<void()>& action)
{
    return runGuarded(*dialogs, action);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == clientPage->sendBox() || watched == serverPage->sendBox())) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        RunAction([&] {
            consumed = watched == clientPage->sendBox()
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
        page->holdOf(page->stringPane()).reset();
        page->holdOf(page->hexPane()).reset();
    }
    WSocketServer->SetBanner(QByteArray());
    PageControl->setCurrentIndex(0);
    addHostAddresses();
    LoadSettings();
    extras->loadChoices();
    automation->load();
    captures->startAll();
}

// The host's own addresses after the two designed ones, each once: its IPv4
// addresses, then "::" (every address, IPv6 and IPv4 alike) and its IPv6 ones.
void TForm1::addHostAddresses()
{
    const QStringList found = localIPList();
    const auto add = [this](const QString& address) {
        if (srv.CBoxSrvAdr->findText(address, Qt::MatchExactly) < 0)
            srv.CBoxSrvAdr->addItem(address);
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
    clientPage->sendBox()->setFocus();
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
    arrangeFromBottom(*this, PageControl->height());
    arrangeAcross();
    clientPage->splitInTheMiddle();
    serverPage->splitInTheMiddle();
}

void TForm1::arrangeAcross()
{
    const bool fill = settings && panesFillWindow(*settings);
    ::arrangeAcross(*this, fill ? PageControl->width() - DesignClientSize.width() : 0);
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

TForm1::Parts TForm1::PartsForTests()
{
    return {*clientPage,           *serverPage,         ShownPage(),
            server->connections(), settings->folders(), paneMenus->lastSaveName()};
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
    clientPage->verticalScroll(clientPage->stringPane(), action);
}

void TForm1::MemoCliHexVericalScroll(int action)
{
    clientPage->verticalScroll(clientPage->hexPane(), action);
}

void TForm1::MemoSrvStringVericalScroll(int action)
{
    serverPage->verticalScroll(serverPage->stringPane(), action);
}

void TForm1::MemoSrvHexVericalScroll(int action)
{
    serverPage->verticalScroll(serverPage->hexPane(), action);
}

// The client side's handlers

void TForm1::ButtonConnClick()
{
    client->connectClick();
}

void TForm1::WSocketCliSessionConnected(quint16 error)
{
    client->sessionConnected(error);
}

void TForm1::WSocketCliSessionClosed(quint16)
{
    client->sessionClosed(closing);
}

void TForm1::WSocketCliTlsHandshakeStarted()
{
    client->tlsHandshakeStarted();
}

void TForm1::RadioGroupCliProtoClick() {}

void TForm1::ButtonCliSendClick(QObject* sender)
{
    client->sendClick(sender);
}

bool TForm1::EditCliSendKeyDown(int key, Qt::KeyboardModifiers shift)
{
    return clientPage->sendKeyDown(key, shift);
}

void TForm1::WSocketCliDataAvailable(quint16)
{
    client->dataAvailable();
}

// The server side's handlers

void TForm1::ButtonSrvListClick()
{
    server->listenClick();
}

void TForm1::WSocketServerClientConnect(TWSocketClient* client, quint16)
{
    server->clientConnected(client);
}

void TForm1::WSocketServerClientDisconnect(TWSocketClient* client, quint16)
{
    server->clientDisconnected(client);
}

void TForm1::RadioGroupSrvProtoClick()
{
    server->protocolClick();
}

void TForm1::ButtonSrvClick(QObject* sender)
{
    server->sendClick(sender);
}

bool TForm1::EditSrvSendKeyDown(int key, Qt::KeyboardModifiers shift)
{
    return serverPage->sendKeyDown(key, shift);
}

void TForm1::ClientDataAvailable(TWSocketClient* client)
{
    server->clientDataAvailable(client);
}

void TForm1::WSocketServerDataAvailable(quint16)
{
    server->datagramAvailable();
}

void TForm1::WSocketServerClientHandshakeStarted(const LinkEnds& ends)
{
    server->handshakeStarted(ends);
}

void TForm1::WSocketServerClientHandshakeFailed(const QString& peer, int code, const QString& alert)
{
    server->handshakeFailed(peer, code, alert);
}

void TForm1::CloseConnectionClick()
{
    server->closeConnectionClick();
}

void TForm1::CloseAllConnectionsClick()
{
    server->closeAllConnectionsClick();
}

// TLS

void TForm1::TlsCertificateClick()
{
    tls->certificateClick();
}

void TForm1::SelfSignedCertificateClick()
{
    tls->selfSignedCertificateClick();
}

// The pane menus and keys

void TForm1::FindinthisMemoCliClick(QObject* sender)
{
    paneMenus->findInThis(sender);
}

void TForm1::FindDialogFind()
{
    paneMenus->findDialogFind();
}

void TForm1::FindinHexMemoClick()
{
    paneMenus->findInHex();
}

void TForm1::FindinStringMemoClick()
{
    paneMenus->findInString();
}

void TForm1::SavetoFileStrClick()
{
    paneMenus->save(PaneMenus::Pane::String);
}

void TForm1::SaveSelectedtoFileStrClick()
{
    paneMenus->saveSelected(PaneMenus::Pane::String);
}

void TForm1::CopyStrClick()
{
    paneMenus->copy(PaneMenus::Pane::String);
}

void TForm1::SelectAllStrClick()
{
    paneMenus->selectAll(PaneMenus::Pane::String);
}

void TForm1::SavetoFileHexClick()
{
    paneMenus->save(PaneMenus::Pane::Hex);
}

void TForm1::SaveSelectedtoFileHexClick()
{
    paneMenus->saveSelected(PaneMenus::Pane::Hex);
}

void TForm1::CopyHexClick()
{
    paneMenus->copy(PaneMenus::Pane::Hex);
}

void TForm1::SelectAllHexClick()
{
    paneMenus->selectAll(PaneMenus::Pane::Hex);
}

void TForm1::ClearCliClick()
{
    paneMenus->clear();
}

void TForm1::FindKeyPressed()
{
    paneMenus->findKeyPressed();
}

void TForm1::FindNextKeyPressed()
{
    paneMenus->findNextKeyPressed();
}

void TForm1::SaveKeyPressed()
{
    paneMenus->saveKeyPressed();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (!paneMenus->escapePressed(*event)) QWidget::keyPressEvent(event);
}

// Captures

void TForm1::OpenCaptureClick()
{
    captures->openClick();
}

CaptureWindow* TForm1::OpenCapture(const QString& path)
{
    return captures->open(path);
}

void TForm1::OpenCaptures(const QStringList& paths)
{
    captures->openAll(paths);
}

void TForm1::ExportPcapngClick()
{
    captures->exportPcapng(ShownPage());
}

void TForm1::CaptureSettingsClick()
{
    captures->settingsClick();
}

void TForm1::ApplyCaptureSettings(const CaptureSettings& chosen)
{
    captures->apply(chosen);
}

const CaptureSettings& TForm1::Captures() const
{
    return settings->captures();
}

// Settings

void TForm1::LoadSettings()
{
    settings->load();
    udp->loadChoices();
    arrangeAcross();
}

void TForm1::SaveSettings()
{
    settings->save();
}

void TForm1::KeepMoreSettings()
{
    settings->keepMore();
}
