// The window's side of the captures: each page's capture started with the
// window, at each Clear and when capturing is turned on (paused while it is
// off, then resumed); a lagging capture holds back the reads of its page's
// TCP links; a stopped one is told once; datagrams the system dropped and
// those not captured are counted on the page's tab. Captures open in windows
// of their own, which the window owns.
#pragma once

#include <QString>
#include <QStringList>

struct CaptureSettings;
class CaptureWindow;
class FormSettings;
class QTabWidget;
class QTimer;
class QWidget;
class TrafficPage;
class TWSocket;
class TWSocketServer;
class UserDialogs;

class CaptureControl
{
public:
    CaptureControl(QWidget& window, UserDialogs& dialogs, FormSettings& settings, QTabWidget* pages,
                   TrafficPage& clientPage, TrafficPage& serverPage, TWSocket& client,
                   TWSocketServer& server);

    // Both pages' captures, then one pruning; a cause both pages meet (a
    // folder that cannot be written) is told once.
    void startAll();
    // The page's panes were cleared: a new capture, or none while capturing is off.
    void startAnew(TrafficPage& page);
    // The pane menus' "Capture Settings...", and what its OK applies.
    void settingsClick();
    void apply(const CaptureSettings& chosen);

    void openClick();
    CaptureWindow* open(const QString& path); // nullptr after the error box
    void openAll(const QStringList& paths);   // those named at start
    // The page's capture as a pcapng file, written off the window thread.
    void exportPcapng(const TrafficPage& page);

private:
    void start(TrafficPage& page);
    void prune();
    void showNotice(const QString& notice);
    void showNotCaptured();

    QWidget& window;
    UserDialogs& dialogs;
    FormSettings& settings;
    QTabWidget* pages;
    TrafficPage& clientPage;
    TrafficPage& serverPage;
    TWSocket& client;
    TWSocketServer& server;
    QTimer* notCapturedShown; // the count shown at most a few times a second
    // While both pages start: their notices, each text once.
    QStringList* noticesGathered = nullptr;
    QStringList folderNoticesShown; // a folder open to others is told once a session
};
