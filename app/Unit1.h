// TForm1: Orvanel's one window. Its pages, the layout and focus rules, the
// start-up and shut-down sequence; the client side (ClientSide.cpp), the
// server side (ServerSide.cpp) and the pane menus (PaneMenus.cpp) are its
// methods too.
#pragma once

#include "HoldAndFollow.h"
#include "ReceivePath.h"
#include "SendBox.h"
#include "SettingsLocation.h"
#include "UserDialogs.h"

#include <QByteArray>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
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

    // Settings
    void LoadSettings();
    void SaveSettings();

    // Runs a user action; an exception ends it and shows the error box.
    bool RunAction(const std::function<void()>& action);

    // Client page
    QTabWidget* PageControl;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    PanePanel* Panel1;
    TBPMemo* MemoCliString;
    PaneSplitter* Splitter1;
    TBPMemo* MemoCliHex;
    SendBox* EditCliSend;
    QGroupBox* GroupBoxCliSend;
    QPushButton* ButtonCliString;
    QPushButton* ButtonCliHex;
    QCheckBox* ChBoxCliLocEcho;
    QCheckBox* ChBoxCliCR;
    QCheckBox* ChBoxCliLF;
    QLineEdit* EditCliAdr;
    QLabel* LabelCliAdr;
    QLineEdit* EditCliPort;
    QLabel* LabelCliPort;
    QLineEdit* EditCliFromPort;
    QLabel* LabelCliFromPort;
    RadioGroup* RadioGroupCliProto;
    QPushButton* ButtonConn;

    // Server page
    PanePanel* Panel2;
    TBPMemo* MemoSrvString;
    PaneSplitter* Splitter2;
    TBPMemo* MemoSrvHex;
    SendBox* EditSrvSend;
    QGroupBox* GroupBoxSrvSend;
    QPushButton* ButtonSrvString;
    QPushButton* ButtonSrvHex;
    QCheckBox* ChBoxSrvLocEcho;
    QCheckBox* ChBoxSrvCR;
    QCheckBox* ChBoxSrvLF;
    QComboBox* CBoxSrvAdr;
    QLabel* LabelSrvAdr;
    QLineEdit* EditSrvPort;
    QLabel* LabelSrvPort;
    QComboBox* CBoxSrvConn;
    QLabel* LabelSrvConn;
    RadioGroup* RadioGroupSrvProto;
    QPushButton* ButtonSrvList;

    // Non-visual members
    TWSocket* WSocketCli;
    TWSocketServer* WSocketServer;
    QMenu* PMMemoStr;
    QMenu* PMMemoHex;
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
    TFindDialog* FindDialog;
    QString SD1FileName; // the save dialog starts with the name chosen last

    // Window state of its own
    HoldState CliStringHold, CliHexHold, SrvStringHold, SrvHexHold;
    int FindPos = 0;

    UserDialogs& Dialogs() const { return *dialogs; }
    // Where SaveSettings writes: the running executable's folder.
    QString ExecutableFolder;
    // Where the settings go instead when that folder cannot be written.
    QString UserConfigFolder;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildClientPage();
    void buildServerPage();
    void buildSendGroup(QWidget* page, QGroupBox*& group, QPushButton*& string, QPushButton*& hex,
                        QCheckBox*& echo, QCheckBox*& cr, QCheckBox*& lf, const QString& side);
    void setTabOrders();
    void connectEvents();
    void connectClientSocket();
    void connectServerSocket();
    void buildPaneMenus(); // PaneMenus.cpp
    // Runs a socket event's handler; an exception aborts that socket.
    void RunSocketEvent(const std::function<void()>& handler, const std::function<void()>& abort);

    std::unique_ptr<UserDialogs> dialogs;
    ReceiveBuffer receiveBuffer; // shared by every receive path: one read at a time
    bool activatedOnce = false;
    bool closing = false;
    QSize lastAcceptedSize;
};
