#include "app/LogPanes.h"

#include "panes/BPMemo.h"
#include "widgets/PanePanel.h"

#include <QTimer>

namespace {

const QColor ClAqua(0x00, 0xFF, 0xFF);
const QColor ClMoneyGreen(0xC0, 0xDC, 0xC0);

TBPMemo* newPane(const QString& name, const QString& accessibleName, const QColor& gutter)
{
    auto* memo = new TBPMemo;
    memo->setObjectName(name);
    memo->setAccessibleName(accessibleName);
    memo->SetGutterSize(36);
    memo->SetGutterColor(gutter);
    return memo;
}

} // namespace

LogPanes::LogPanes(QWidget* parent, const Names& names)
{
    stringMemo = newPane(names.stringPane, QStringLiteral("String log"), ClAqua);
    hexMemo = newPane(names.hexPane, QStringLiteral("Hex log"), ClMoneyGreen);
    textEncoding = stringMemo->Encoding();
    paneSplitter = new PaneSplitter(nullptr);
    paneSplitter->setObjectName(names.splitter);
    panePanel = new PanePanel(stringMemo, hexMemo, paneSplitter, parent);
    panePanel->setObjectName(names.panel);
    // A held pane made tall enough for its whole text has no bar left to
    // scroll back to the end with.
    QObject::connect(stringMemo, &TBPMemo::OnResize, &paneNotices, [this] {
        followIfAllInView(*stringMemo, stringHold);
        lineUpFollowing(false);
    });
    QObject::connect(hexMemo, &TBPMemo::OnResize, &paneNotices, [this] {
        followIfAllInView(*hexMemo, hexHold);
        lineUpFollowing(false);
    });
}

HoldState& LogPanes::holdOf(const TBPMemo* pane)
{
    return pane == hexMemo ? hexHold : stringHold;
}

// The hex pane shows bytes, whatever the text is read in.
void LogPanes::setEncoding(TextEncoding encoding)
{
    textEncoding = encoding;
    stringMemo->SetEncoding(encoding);
}

void LogPanes::showLog(TrafficLog& log)
{
    stringMemo->ShowLog(log, LogRendering::String);
    hexMemo->ShowLog(log, LogRendering::Hex);
    // A held pane lets go: the log shown anew starts at its top.
    letGo(*stringMemo, stringHold);
    letGo(*hexMemo, hexHold);
    lastFindPos = 0;
}

void LogPanes::followLog()
{
    if (!stringHold.held) stringMemo->FollowLog();
    if (!hexHold.held) hexMemo->FollowLog();
}

void LogPanes::verticalScroll(TBPMemo* pane, int action)
{
    HoldState& hold = holdOf(pane);
    const bool wasHeld = hold.held;
    applyScrollRule(*pane, hold, action);
    lineUpFollowing(false);
    // Released: its end again, now lined up with the other pane.
    if (wasHeld && !hold.held && followsLog) pane->ScrollToEnd();
}

void LogPanes::lineUpSoon()
{
    if (!followsLog || lineUpDue) return;
    lineUpDue = true;
    QTimer::singleShot(0, &paneNotices, [this] {
        lineUpDue = false;
        lineUpFollowing(true);
    });
}

void LogPanes::lineUpFollowing(bool scrollToEnd)
{
    if (!followsLog) return;
    const bool both = !stringHold.held && !hexHold.held;
    // A second round: the rows past the end may bring a bar of their own.
    bool changed = false;
    for (int round = 0; round < 2; ++round) {
        bool now = stringMemo->SetLineUpRows(both ? hexMemo->VisibleRows() : 0);
        now = hexMemo->SetLineUpRows(both ? stringMemo->VisibleRows() : 0) || now;
        if (!now) break;
        changed = true;
    }
    // Each new entry scrolled both panes to their ends already: again only
    // when the rows to line up with changed (once per bar, not per block).
    if (!both || !scrollToEnd || !changed) return;
    stringMemo->ScrollToEnd();
    hexMemo->ScrollToEnd();
}

void LogPanes::clearPanes()
{
    stringMemo->Clear();
    hexMemo->Clear();
    followIfAllInView(*stringMemo, stringHold);
    followIfAllInView(*hexMemo, hexHold);
}

void LogPanes::splitInTheMiddle()
{
    panePanel->SetTopHeight(panePanel->height() / 2 - 2);
}
