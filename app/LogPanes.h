// A pair of log panes over one traffic log, as a page shows its traffic and
// a capture window shows a capture: the string pane above the hex pane in a
// panel with a splitter, each pane with its hold state, and the place of
// the last find match in either.
#pragma once

#include "HoldAndFollow.h"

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

    PanePanel* panel;
    TBPMemo* stringPane;
    PaneSplitter* splitter;
    TBPMemo* hexPane;
    HoldState stringHold;
    HoldState hexHold;
    // The 1-based place of the last find match in one of these panes, 0 for
    // none: each pair walks its own matches.
    qint64 findPos = 0;

    // Both panes show the log from its start, neither held.
    void showLog(TrafficLog& log);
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
    bool followsLog = false;
    // After a resize: the panel split in the middle again.
    void splitInTheMiddle();

private:
    // Receives the panes' notices, and ends them with the pair.
    QObject paneNotices;
};
