// A pair of log panes over one traffic log, as a page shows its traffic and
// a capture window shows a capture: the string pane above the hex pane in a
// panel with a splitter, each pane with its hold state, the place of the
// last find match in either, and the encoding the pair reads text in.
#pragma once

#include "panes/HoldAndFollow.h"
#include "traffic/TextEncoding.h"

#include <QObject>
#include <QString>

class PanePanel;
class PaneSplitter;
class TBPMemo;
class TrafficLog;
class QWidget;

class LogPanes
{
public:
    // The objectNames of the parts.
    struct Names
    {
        QString stringPane;
        QString hexPane;
        QString splitter;
        QString panel;
    };
    // Builds the panel with its panes into parent; the caller places it.
    LogPanes(QWidget* parent, const Names& names);

    PanePanel* panel() const { return panePanel; }
    TBPMemo* stringPane() const { return stringMemo; }
    TBPMemo* hexPane() const { return hexMemo; }
    PaneSplitter* splitter() const { return paneSplitter; }
    TBPMemo* pane(bool hex) const { return hex ? hexMemo : stringMemo; }
    // The hold state of one of these panes.
    HoldState& holdOf(const TBPMemo* pane);
    // The 1-based place of the last find match in one of these panes, 0 for
    // none: each pair walks its own matches.
    qint64 findPos() const { return lastFindPos; }
    void setFindPos(qint64 pos) { lastFindPos = pos; }
    // The text the string pane shows, what is sent as text and what find
    // looks for are read in this encoding.
    TextEncoding encoding() const { return textEncoding; }
    void setEncoding(TextEncoding encoding);

    // Both panes show the log from its start, neither held.
    void showLog(TrafficLog& log);
    // New entries in the log: a pane that is not held shows them, its view
    // where the user left it.
    void followLog();
    // A vertical scroll-bar action on one of the panes: hold or release it.
    void verticalScroll(TBPMemo* pane, int action);
    // Both panes emptied. A held pane keeps what it collected, and, with
    // nothing left to scroll, follows again and shows it.
    void clearPanes();
    // When both panes follow, both end on the same first line, whatever
    // rows either lacks (a horizontal bar, the split); with scrollToEnd
    // both show their end now (as a new entry does). Only for panes that
    // follow a live log (followsLog).
    void lineUpFollowing(bool scrollToEnd);
    // The same once the entries logged now are in: one look per turn of the
    // event loop, not one per block of a flood.
    void lineUpSoon();
    // After a resize: the panel split in the middle again.
    void splitInTheMiddle();

protected:
    bool followsLog = false; // a live page's panes, not a capture's

private:
    PanePanel* panePanel;
    TBPMemo* stringMemo;
    PaneSplitter* paneSplitter;
    TBPMemo* hexMemo;
    HoldState stringHold;
    HoldState hexHold;
    qint64 lastFindPos = 0;
    TextEncoding textEncoding;
    // Receives the panes' notices, and ends them with the pair.
    QObject paneNotices;
    bool lineUpDue = false;
};
