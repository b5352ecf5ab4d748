#include "Unit1.h"

#include "BPMemo.h"
#include "PanePanel.h"
#include "RadioGroup.h"
#include "UserDialogs.h"
#include "WSocket.h"
#include "WSocketServer.h"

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
// Room for the largest datagram typed as spaced hex (65,507 × "xx ") and
// then some; the line edit's own default stops at 32,767.
constexpr int SendBoxMaxLength = 1 << 20;
const QColor ClAqua(0x00, 0xFF, 0xFF);
const QColor ClMoneyGreen(0xC0, 0xDC, 0xC0);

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

TBPMemo* pane(const char* name, const QColor& gutter)
{
    auto* memo = new TBPMemo;
    memo->setObjectName(QLatin1String(name));
    memo->setAccessibleName(QLatin1String(name).endsWith(QLatin1String("Hex"))
                                ? QStringLiteral("Hex log")
                                : QStringLiteral("String log"));
    memo->SetGutterSize(36);
    memo->SetGutterColor(gutter);
    return memo;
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
    MemoCliString = pane("MemoCliString", ClAqua);
    MemoCliHex = pane("MemoCliHex", ClMoneyGreen);
    Splitter1 = new PaneSplitter(nullptr);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->CanResize = [this](int height) { return Splitter1CanResize(height); };
    Panel1 =
        place(new PanePanel(MemoCliString, MemoCliHex, Splitter1, page), "Panel1", 0, 0, 680, 393);
    Panel1->SetTopHeight(193);

    EditCliSend = place(new SendBox(page), "EditCliSend", 2, 401, 525, 21);
    EditCliSend->setAccessibleName(QStringLiteral("Send"));
    EditCliSend->setMaxLength(SendBoxMaxLength);
    buildSendGroup(page, GroupBoxCliSend, ButtonCliString, ButtonCliHex, ChBoxCliLocEcho,
                   ChBoxCliCR, ChBoxCliLF, QStringLiteral("Cli"));

    EditCliAdr = place(new QLineEdit(page), "EditCliAdr", 1, 434, 95, 21);
    LabelCliAdr = label(page, "LabelCliAdr", QStringLiteral("Address"), 101, 438, EditCliAdr);
    EditCliPort = place(new QLineEdit(page), "EditCliPort", 147, 434, 41, 21);
    LabelCliPort = label(page, "LabelCliPort", QStringLiteral("Port"), 193, 438, EditCliPort);
    EditCliFromPort =
        place(new QLineEdit(QStringLiteral("0"), page), "EditCliFromPort", 227, 434, 41, 21);
    LabelCliFromPort =
        label(page, "LabelCliFromPort", QStringLiteral("From Port"), 274, 438, EditCliFromPort);
    RadioGroupCliProto = new RadioGroup(QStringLiteral("Protocol"),
                                        {QStringLiteral("TCP"), QStringLiteral("UDP")}, page);
    place(RadioGroupCliProto, "RadioGroupCliProto", 335, 425, 105, 32);
    RadioGroupCliProto->SetItemIndex(0);
    ButtonConn =
        place(new QPushButton(QStringLiteral("Connect"), page), "ButtonConn", 454, 433, 75, 22);
}

void TForm1::buildServerPage()
{
    QWidget* page = TabSheet2;
    MemoSrvString = pane("MemoSrvString", ClAqua);
    MemoSrvHex = pane("MemoSrvHex", ClMoneyGreen);
    Splitter2 = new PaneSplitter(nullptr);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->CanResize = [this](int height) { return Splitter2CanResize(height); };
    Panel2 =
        place(new PanePanel(MemoSrvString, MemoSrvHex, Splitter2, page), "Panel2", 0, 0, 680, 393);
    Panel2->SetTopHeight(192);

    EditSrvSend = place(new SendBox(page), "EditSrvSend", 2, 401, 525, 21);
    EditSrvSend->setAccessibleName(QStringLiteral("Send"));
    EditSrvSend->setMaxLength(SendBoxMaxLength);
    buildSendGroup(page, GroupBoxSrvSend, ButtonSrvString, ButtonSrvHex, ChBoxSrvLocEcho,
                   ChBoxSrvCR, ChBoxSrvLF, QStringLiteral("Srv"));

    CBoxSrvAdr = place(new QComboBox(page), "CBoxSrvAdr", 3, 437, 109, 21);
    CBoxSrvAdr->addItems({QStringLiteral("0.0.0.0"), QStringLiteral("127.0.0.1")});
    CBoxSrvAdr->setCurrentIndex(0);
    LabelSrvAdr = label(page, "LabelSrvAdr", QStringLiteral("Address"), 33, 423, CBoxSrvAdr);
    EditSrvPort = place(new QLineEdit(page), "EditSrvPort", 140, 437, 41, 21);
    LabelSrvPort = label(page, "LabelSrvPort", QStringLiteral("Port"), 151, 423, EditSrvPort);
    CBoxSrvConn = place(new QComboBox(page), "CBoxSrvConn", 219, 437, 136, 21);
    LabelSrvConn =
        label(page, "LabelSrvConn", QStringLiteral("Server Connections"), 236, 423, CBoxSrvConn);
    RadioGroupSrvProto = new RadioGroup(QStringLiteral("Protocol"),
                                        {QStringLiteral("TCP"), QStringLiteral("UDP")}, page);
    place(RadioGroupSrvProto, "RadioGroupSrvProto", 368, 426, 105, 32);
    RadioGroupSrvProto->SetItemIndex(0);
    ButtonSrvList =
        place(new QPushButton(QStringLiteral("Listen"), page), "ButtonSrvList", 480, 434, 50, 22);
}

void TForm1::buildSendGroup(QWidget* page, QGroupBox*& group, QPushButton*& string,
                            QPushButton*& hex, QCheckBox*& echo, QCheckBox*& cr, QCheckBox*& lf,
                            const QString& side)
{
    const auto name = [&side](const char* kind, const char* role) {
        return QLatin1String(kind) + side + QLatin1String(role);
    };
    group = new QGroupBox(QStringLiteral("Send"), page);
    group->setObjectName(QStringLiteral("GroupBox") + side + QStringLiteral("Send"));
    group->setGeometry(534, 394, 144, 63);
    string = new QPushButton(QStringLiteral("String"), group);
    string->setObjectName(name("Button", "String"));
    string->setGeometry(9, 17, 46, 20);
    hex = new QPushButton(QStringLiteral("HEX"), group);
    hex->setObjectName(name("Button", "Hex"));
    hex->setGeometry(9, 38, 46, 20);
    echo = new QCheckBox(QStringLiteral("Loc Echo"), group);
    echo->setObjectName(name("ChBox", "LocEcho"));
    echo->setGeometry(68, 12, 72, 16);
    cr = new QCheckBox(QStringLiteral("Send CR"), group);
    cr->setObjectName(name("ChBox", "CR"));
    cr->setGeometry(68, 27, 72, 16);
    lf = new QCheckBox(QStringLiteral("Send LF"), group);
    lf->setObjectName(name("ChBox", "LF"));
    lf->setGeometry(68, 43, 72, 16);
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

void TForm1::RunSocketEvent(const std::function<void()>& handler,
                            const std::function<void()>& abort)
{
    // A failing socket event is not shown to the user: that socket is aborted.
    try {
        handler();
    } catch (...) {
        try {
            abort();
        } catch (...) {
        }
    }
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
    for (HoldState* hold : {&CliStringHold, &CliHexHold, &SrvStringHold, &SrvHexHold})
        hold->reset();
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
    const auto top = [h](QWidget* widget, int offset) { widget->move(widget->x(), h - offset); };
    top(EditCliSend, 88);
    top(EditSrvSend, 88);
    top(GroupBoxCliSend, 95);
    top(GroupBoxSrvSend, 95);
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
    for (PanePanel* panel : {Panel1, Panel2}) {
        panel->resize(panel->width(), h - 96);
        panel->SetTopHeight(panel->height() / 2 - 2);
    }
}

bool TForm1::Splitter1CanResize(int newTopHeight) const
{
    return newTopHeight > PaneSplitter::MinSize;
}

bool TForm1::Splitter2CanResize(int newTopHeight) const
{
    return newTopHeight > PaneSplitter::MinSize;
}

void TForm1::PageControlChange()
{
    if (PageControl->currentIndex() == 0) {
        FollowIfNotHeld(*MemoCliString, CliStringHold);
        FollowIfNotHeld(*MemoCliHex, CliHexHold);
        EditCliSend->setFocus();
    } else {
        FollowIfNotHeld(*MemoSrvString, SrvStringHold);
        FollowIfNotHeld(*MemoSrvHex, SrvHexHold);
        EditSrvSend->setFocus();
    }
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
    ApplyScrollRule(*MemoCliString, CliStringHold, action);
}

void TForm1::MemoCliHexVericalScroll(int action)
{
    ApplyScrollRule(*MemoCliHex, CliHexHold, action);
}

void TForm1::MemoSrvStringVericalScroll(int action)
{
    ApplyScrollRule(*MemoSrvString, SrvStringHold, action);
}

void TForm1::MemoSrvHexVericalScroll(int action)
{
    ApplyScrollRule(*MemoSrvHex, SrvHexHold, action);
}
