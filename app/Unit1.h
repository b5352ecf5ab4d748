// TForm1: Orvanel's one window. Its pages, the layout and focus rules, the
// start-up and shut-down sequence; the client side (ClientSide.cpp), the
// server side (ServerSide.cpp) and the pane menus (PaneMenus.cpp) are its
// methods too. What both pages share (panes, hold states, send box and
// options) is a TrafficPage each; the server's destinations a ConnectionList.
#pragma once

#include "CaptureSettings.h"
#include "ConnectionList.h"
#include "LinkState.h"
#include "MoreSettings.h"
#include "Protocol.h"
#include "ReceivePath.h"
#include "SendBox.h"
#include "SettingsLocation.h"
#include "TlsSession.h"
#include "TrafficPage.h"
#include "UserDialogs.h"

#include <QByteArray>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

class AutomationWindow;
class CaptureWindow;
class ElidingLabel;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class PanePanel;
class PaneSplitter;
class RadioGroup;
class TBPMemo;
class TFindDialog;
class TWSocket;
class TWSocketClient;
class TWSocketServer;

class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // The dialogs default to the real message boxes and file dialog, the
    // settings folders to this program's own.
    explicit TForm1(std::unique_ptr<UserDialogs> dialogs = nullptr, QWidget* parent = nullptr,
                    const SettingsFolders& settingsFolders = SettingsFolders::ofThisProgram());
    ~TForm1() override;

    // Window events
    void FormCreate();
    void FormActivate();
    bool FormCanResize(int newOuterWidth, int newOuterHeight) const;
    void FormResize();
    void FormClose();
    void PageControlChange();
    bool Splitter1CanResize(int newTopHeight) const;
    bool Splitter2CanResize(int newTopHeight) const;

    // Client side
    void ButtonConnClick();
    void WSocketCliSessionConnected(quint16 error);
    void WSocketCliSessionClosed(quint16 error);
    void WSocketCliTlsHandshakeStarted();
    void RadioGroupCliProtoClick();
    void ButtonCliSendClick(QObject* sender);
    // The shown page's "Automation" window, opened (AutomationSide.cpp).
    void AutomationClick();
    bool EditCliSendKeyDown(int key, Qt::KeyboardModifiers shift);
    void WSocketCliDataAvailable(quint16 error);

    // Server side
    void ButtonSrvListClick();
    void WSocketServerClientConnect(TWSocketClient* client, quint16 error);
    void WSocketServerClientDisconnect(TWSocketClient* client, quint16 error);
    void RadioGroupSrvProtoClick();
    void ButtonSrvClick(QObject* sender);
    bool EditSrvSendKeyDown(int key, Qt::KeyboardModifiers shift);
    void ClientDataAvailable(TWSocketClient* client);
    void WSocketServerDataAvailable(quint16 error);
    void WSocketServerClientHandshakeStarted(const LinkEnds& ends);
    void WSocketServerClientHandshakeFailed(const QString& peer, int code, const QString& alert);

    // TLS (TlsSide.cpp): the server's certificate and the client's trust
    void TlsCertificateClick();
    void SelfSignedCertificateClick();
    // The Server Connections list's menu: close the selected client, or all
    // of them; the listener stays open.
    void CloseConnectionClick();
    void CloseAllConnectionsClick();

    // Hold and follow
    void MemoCliStringVericalScroll(int action);
    void MemoCliHexVericalScroll(int action);
    void MemoSrvStringVericalScroll(int action);
    void MemoSrvHexVericalScroll(int action);

    // Pane menus: find, locate, save, copy, select all, clear
    void FindinthisMemoCliClick(QObject* sender);
    void FindDialogFind();
    void FindinHexMemoClick();
    void FindinStringMemoClick();
    void SavetoFileStrClick();
    void SaveSelectedtoFileStrClick();
    void CopyStrClick();
    void SelectAllStrClick();
    void SavetoFileHexClick();
    void SaveSelectedtoFileHexClick();
    void CopyHexClick();
    void SelectAllHexClick();
    void ClearCliClick();
    // Captures: each opens in a window of its own, which this window owns.
    void OpenCaptureClick();
    CaptureWindow* OpenCapture(const QString& path); // nullptr after the error box
    void OpenCaptures(const QStringList& paths);     // those named at start
    // The shown page's capture as a pcapng file, written off the window thread.
    void ExportPcapngClick();
    QString ShownPageCapturePath();
    // Keys: Ctrl+F, F3 and Ctrl+S act on the pane with the focus
    void FindKeyPressed();
    void FindNextKeyPressed();
    void SaveKeyPressed();

    // Settings
    void LoadSettings();
    void SaveSettings();
    // The choices kept beside the settings file (captures, encodings, times,
    // the server's certificate), written as soon as the user makes one, so
    // that a crash or a kill loses none. Throws as SaveSettings does.
    void KeepMoreSettings();

    // Captures (CaptureControl.cpp): each page's own file, started with the
    // window and at each Clear; the pane menus' "Capture Settings...".
    void CaptureSettingsClick();
    void ApplyCaptureSettings(const CaptureSettings& chosen);
    const CaptureSettings& Captures() const { return captureSettings; }

    // Runs a user action; an exception ends it and shows the error box.
    bool RunAction(const std::function<void()>& action);

    TrafficPage& ClientPage() { return *clientPage; }
    TrafficPage& ServerPage() { return *serverPage; }
    ConnectionList& Connections() { return *connections; }
    // The page shown: the one the pane menus act on.
    TrafficPage& ShownPage();

    QString SD1FileName; // the save dialog starts with the name chosen last

    UserDialogs& Dialogs() const { return *dialogs; }
    // Where the settings live (see SettingsLocation.h): the running
    // executable's folder and the user's configuration folder.
    QString ExecutableFolder;
    QString UserConfigFolder;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildClientPage();
    void buildServerPage();
    void setTabOrders();
    void connectEvents();
    void addHostAddresses();
    void connectClientSocket();
    void connectServerSocket();
    void buildPaneMenus();      // PaneMenus.cpp
    void buildConnectionMenu(); // ServerSide.cpp
    void buildPaneKeys();       // PaneKeys.cpp
    void buildAutomation();     // AutomationSide.cpp
    void loadAutomation();
    void keepAutomation(TrafficPage& page);
    SendTarget clientSendTarget();
    void setToolTips();         // ToolTips.cpp
    void connectCaptures();     // CaptureControl.cpp
    void startCaptures();
    void startCapture(TrafficPage& page);
    void pruneCaptures();
    void showCaptureNotice(const QString& notice);
    void showNotCaptured();
    // The pane with the focus, else the shown page's string pane.
    TBPMemo* activePane();
    // The selected protocol; neither selected (a settings file can do that) selects TCP.
    static Protocol chosenProtocol(RadioGroup* group);
    // TLS (TlsSide.cpp)
    void buildTlsMenu();
    QString tlsFolder() const; // where the trust store and the self-signed pair live
    void prepareClientTls();
    void prepareServerTls();
    void clientTlsFailed(int code);
    // Whether a failed attempt's certificate goes to the user (the trust
    // dialog) rather than to an error box.
    bool clientTrustAsked(int code) const;
    void offerTrust(const TlsRefusal& refusal);
    void showClientLinkInfo();
    void showServerLinkInfo(TWSocketClient* client);
    void showServerTlsFailures();
    // The link's events in the pages' logs (ClientSide.cpp, ServerSide.cpp).
    void logClientConnected(quint16 error);
    // "localhost:4433": the client page's target as typed.
    QString clientTargetText() const;
    QString listenedText() const;
    // The label above the connection list: its text (cut short to the room
    // it has) and its own tip, beside what the page listens on.
    void showServerConnLabel(const QString& text, const QString& tip = {});
    void showServerConnTip();
    void showListened(const QString& listened); // empty: not listening
    // A server client the user closes: "closed by you", at once.
    void markClosedByUser(TWSocketClient* client);

    // The window's own controls; the pages' panes, send boxes and send
    // groups are their TrafficPage's. Tests find each by its objectName.
    // Client page
    QTabWidget* PageControl;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QLineEdit* EditCliAdr;
    QLabel* LabelCliAdr;
    QLineEdit* EditCliPort;
    QLabel* LabelCliPort;
    QLineEdit* EditCliFromPort;
    QLabel* LabelCliFromPort;
    RadioGroup* RadioGroupCliProto;
    QPushButton* ButtonConn;

    // Server page
    QComboBox* CBoxSrvAdr;
    QLabel* LabelSrvAdr;
    QLineEdit* EditSrvPort;
    QLabel* LabelSrvPort;
    QComboBox* CBoxSrvConn;
    ElidingLabel* LabelSrvConn;
    RadioGroup* RadioGroupSrvProto;
    QPushButton* ButtonSrvList;

    // Non-visual members
    TWSocket* WSocketCli;
    TWSocketServer* WSocketServer;
    QMenu* PMMemoStr;
    QMenu* PMMemoHex;
    QMenu* PMSrvConn;
    QAction* CloseConnection;
    QAction* CloseAllConnections;
    QAction* FindinHexMemo;
    QAction* FindinthisMemoStr;
    QAction* SavetoFileStr;
    QAction* SaveSelectedtoFileStr;
    QAction* CopyStr;
    QAction* SelectAllStr;
    QAction* ClearStr;
    QAction* FindinStringMemo;
    QAction* FindinthisMemoHex;
    QAction* SavetoFileHex;
    QAction* SaveSelectedtoFileHex;
    QAction* CopyHex;
    QAction* SelectAllHex;
    QAction* ClearHex;
    QAction* CaptureSettingsStr;
    QAction* CaptureSettingsHex;
    TFindDialog* FindDialog;

    std::unique_ptr<UserDialogs> dialogs;
    std::unique_ptr<TrafficPage> clientPage;
    std::unique_ptr<TrafficPage> serverPage;
    AutomationWindow* clientAutomation = nullptr; // each page's own, made once
    AutomationWindow* serverAutomation = nullptr;
    std::unique_ptr<ConnectionList> connections;
    ReceiveBuffer receiveBuffer;           // shared by every receive path: one read at a time
    std::unique_ptr<LinkState> clientLink; // connected: "Disconnect"
    std::unique_ptr<LinkState> serverLink; // listening: "Close"
    bool activatedOnce = false;
    bool closing = false;
    // The client page's attempt under way: its target, or empty.
    QString clientAttempt;
    // Closed by the user: their departure is marked already.
    QSet<const TWSocketClient*> closedByUser;
    QSize lastAcceptedSize;
    QString SettingsReadFrom; // the file read at start, written back at close; empty: none
    // What Orvanel.ini has no line for, read from and written beside it.
    MoreSettings moreSettings;
    // The certificate trusted for the next connect only (Trust Once).
    QString trustOnceFor;
    QByteArray trustOnceFingerprint;
    QStringList serverTlsFailures; // this listen's failed handshakes, newest last
    int serverTlsFailureCount = 0;
    QString serverConnTip;    // the label's own tip (the failed handshakes)
    QString serverListenedOn; // "TCP on 0.0.0.0:40123" while listening: the port picked
    QAction* TlsCertificate;
    QAction* SelfSignedCertificate;
    CaptureSettings captureSettings; // kept in moreSettings
    QTimer* notCapturedShown;        // the count shown at most a few times a second
    // While both pages start: their notices, each text once.
    QStringList* captureNoticesGathered = nullptr;
    QStringList folderNoticesShown; // a folder open to others is told once a session
};
