// CaptureWindow: a capture opened again, in a window of its own: the string
// pane and the hex pane as the page showed them (LogPanes over a log filled
// from the capture by CaptureLoad), with the pages' hold, find, locate,
// save, copy and select all, and "Show as Stream" to see each TCP
// conversation's consecutive reads joined (StreamJoin). A capture whose
// end was cut or damaged says so in one line above the panes. Closing the
// window frees the capture's mapping. A capture cut by another program while
// open says so once in that line, and what the panes showed of it shows as
// missing from then on (CaptureCut).
#pragma once

#include "app/LogPanes.h"
#include "capture/CaptureCut.h"
#include "log/TrafficLog.h"

#include <QWidget>
#include <functional>
#include <memory>

class CaptureLoad;
class CaptureReader;
class QAction;
class QLabel;
class PaneMenuSet;
class StreamJoin;
class UserDialogs;

class CaptureWindow : public QWidget
{
    Q_OBJECT
public:
    // Opens the capture at path into a new window (shown, a top-level window
    // that parent owns); when it cannot be read, the error box names the
    // file and why, and there is no window.
    static CaptureWindow* open(const QString& path, UserDialogs& dialogs, QWidget* parent);
    ~CaptureWindow() override;

    QString path() const { return filePath; }
    LogPanes& panes() { return *pair; }
    // Every entry of the capture is in the panes' log (none are held back
    // by a walk or a turn still to come), and the end was told.
    bool loaded() const { return loadTold; }
    bool showsStream() const { return streamLog != nullptr; }
    // Looks now whether the capture was cut underneath (also done every
    // CutLookMs).
    void lookForCut();
    static constexpr int CutLookMs = 250;
    void setShowStream(bool on);

    // The pane menus' commands, on this window's panes.
    void findInThis(bool hex);
    void find();
    void saveWhole(bool hex);
    void saveSelected(bool hex);

signals:
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CaptureWindow(std::shared_ptr<CaptureReader> reader, const QString& path, UserDialogs& dialogs,
                  QWidget* parent);
    void buildMenus();
    // New entries in the shown log: a pane that is not held shows them, its
    // view where the user left it.
    void deliver();
    void loadDone();
    void loseCutBytes();

    QString filePath;
    UserDialogs& dialogs;
    std::shared_ptr<CaptureReader> reader;
    TrafficLog fileLog;
    std::unique_ptr<TrafficLog> streamLog;
    std::unique_ptr<StreamJoin> join;
    std::unique_ptr<LogPanes> pair;
    QLabel* endNotice;
    CaptureLoad* load;
    PaneMenuSet* menus;
    QAction* showStream;
    QAction* exportPcapng;
    bool loadTold = false;
    CaptureCut cut;
};
