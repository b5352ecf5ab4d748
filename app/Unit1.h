// TForm1: Orvanel's one window. Its controls, pages, layout and focus rules,
// the start-up and shut-down sequence, and its handlers; what a handler does
// for the client side, the server side, TLS, the captures, the pane menus
// and the settings is done by a part of its own (ClientSide, ServerSide,
// TlsSide, TlsOptionsSide, UdpSide, CaptureControl, PaneMenus, FormSettings), which the window
// owns. What both pages share (panes, hold states, send box and options) is a TrafficPage each.
#pragma once

#include "app/CaptureSettings.h"
#include "app/ConnectionList.h"
#include "app/ReceivePath.h"
#include "app/UserDialogs.h"
#include "app/WindowControls.h"
#include "settings/SettingsLocation.h"

#include <QWidget>
#include <functional>
#include <memory>

class AutomationSide;
class CaptureControl;
class CaptureWindow;
class ClientSide;
class FileSend;
class FormSettings;
class LinkExtras;
class PaneMenus;
class QTabWidget;
class ServerSide;
class TlsOptionsSide;
class TlsSide;
class UdpSide;
class TrafficPage;
class TWSocket;
class TWSocketClient;
class TWSocketServer;
struct LinkEnds;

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
    // The Server Connections list's menu: close the selected client, or all
    // of them; the listener stays open.
    void CloseConnectionClick();
    void CloseAllConnectionsClick();

    // TLS: the server's certificate
    void TlsCertificateClick();
    void SelfSignedCertificateClick();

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
    // Keys: Ctrl+F, F3 and Ctrl+S act on the pane with the focus
    void FindKeyPressed();
    void FindNextKeyPressed();
    void SaveKeyPressed();

    // Captures: each opens in a window of its own, which this window owns.
    void OpenCaptureClick();
    CaptureWindow* OpenCapture(const QString& path); // nullptr after the error box
    void OpenCaptures(const QStringList& paths);     // those named at start
    // The shown page's capture as a pcapng file, written off the window thread.
    void ExportPcapngClick();
    // Each page's own file, started with the window and at each Clear; the
    // pane menus' "Capture Settings...".
    void CaptureSettingsClick();
    void ApplyCaptureSettings(const CaptureSettings& chosen);
    const CaptureSettings& Captures() const;

    // Settings
    void LoadSettings();
    void SaveSettings();
    // The choices kept beside the settings file (captures, encodings, times,
    // the server's certificate), written as soon as the user makes one, so
    // that a crash or a kill loses none. Throws as SaveSettings does.
    void KeepMoreSettings();

    // Runs a user action; an exception ends it and shows the error box.
    bool RunAction(const std::function<void()>& action);

    // For tests and the benchmark only: the parts they check or steer that
    // no control shows. The program itself never goes through here.
    struct Parts
    {
        TrafficPage& clientPage;
        TrafficPage& serverPage;
        TrafficPage& shownPage; // the one the pane menus act on
        ConnectionList& connections;
        // Where the settings live (see SettingsLocation.h): the running
        // executable's folder and the user's configuration folder.
        SettingsFolders& settingsFolders;
        const QString& SD1FileName; // the save dialog starts with the name chosen last
    };
    Parts PartsForTests();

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
    void connectClientSocket();
    void connectServerSocket();
    void addHostAddresses();
    // The widths by the "Panes fill the window" choice.
    void arrangeAcross();
    // The page shown: the one the pane menus act on.
    TrafficPage& ShownPage();

    // The window's own controls; the pages' panes, send boxes and send
    // groups are their TrafficPage's. Tests find each by its objectName.
    QTabWidget* PageControl;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    ClientControls cli;
    ServerControls srv;
    // Non-visual members
    TWSocket* WSocketCli;
    TWSocketServer* WSocketServer;

    std::unique_ptr<UserDialogs> dialogs;
    std::unique_ptr<TrafficPage> clientPage;
    std::unique_ptr<TrafficPage> serverPage;
    ReceiveBuffer receiveBuffer; // shared by every receive path: one read at a time
    // The parts, in the order they are made (each uses those before it).
    std::unique_ptr<FormSettings> settings;
    std::unique_ptr<TlsSide> tls;
    std::unique_ptr<UdpSide> udp;
    std::unique_ptr<ClientSide> client;
    std::unique_ptr<ServerSide> server;
    std::unique_ptr<TlsOptionsSide> tlsOptions;
    std::unique_ptr<CaptureControl> captures;
    std::unique_ptr<PaneMenus> paneMenus;
    std::unique_ptr<LinkExtras> extras;
    std::unique_ptr<FileSend> clientFile;
    std::unique_ptr<FileSend> serverFile;
    std::unique_ptr<AutomationSide> automation;
    bool activatedOnce = false;
    bool closing = false;
    QSize lastAcceptedSize;
};
