#include "LogPanes.h"

#include "BPMemo.h"
#include "PanePanel.h"

namespace {

const QColor ClAqua(0x00, 0xFF, 0xFF);
const QColor ClMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor Released(0xFF, 0xFF, 0xFF);

TBPMemo* pane(const QString& name, const QString& accessibleName, const QColor& gutter)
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
    stringPane = pane(names.stringPane, QStringLiteral("String log"), ClAqua);
    hexPane = pane(names.hexPane, QStringLiteral("Hex log"), ClMoneyGreen);
    splitter = new PaneSplitter(nullptr);
    splitter->setObjectName(names.splitter);
    panel = new PanePanel(stringPane, hexPane, splitter, parent);
    panel->setObjectName(names.panel);
    // A held pane made tall enough for its whole text has no bar left to
    // scroll back to the end with.
    QObject::connect(stringPane, &TBPMemo::OnResize, &paneNotices, [this] {
        FollowIfAllInView(*stringPane, stringHold);
        lineUpFollowing(false);
    });
    QObject::connect(hexPane, &TBPMemo::OnResize, &paneNotices, [this] {
        FollowIfAllInView(*hexPane, hexHold);
        lineUpFollowing(false);
    });
}

void LogPanes::showLog(TrafficLog& log)
{
    stringPane->ShowLog(log, LogRendering::String);
    hexPane->ShowLog(log, LogRendering::Hex);
    // A held pane lets go: the log shown anew starts at its top.
    if (stringHold.held) stringPane->SetColor(Released);
    if (hexHold.held) hexPane->SetColor(Released);
    stringHold.reset();
    hexHold.reset();
    findPos = 0;
}

void LogPanes::verticalScroll(TBPMemo* pane, int action)
{
    HoldState& hold = pane == stringPane ? stringHold : hexHold;
    const bool wasHeld = hold.held;
    ApplyScrollRule(*pane, hold, action);
    lineUpFollowing(false);
    // Released: its end again, now lined up with the other pane.
    if (wasHeld && !hold.held && followsLog) pane->ScrollToEnd();
}

void LogPanes::lineUpFollowing(bool scrollToEnd)
{
    if (!followsLog) return;
    const bool both = !stringHold.held && !hexHold.held;
    // A second round: the rows past the end may bring a bar of their own.
    for (int round = 0; round < 2; ++round) {
        stringPane->SetLineUpRows(both ? hexPane->VisibleRows() : 0);
        hexPane->SetLineUpRows(both ? stringPane->VisibleRows() : 0);
    }
    if (!both || !scrollToEnd) return;
    stringPane->ScrollToEnd();
    hexPane->ScrollToEnd();
}

void LogPanes::clearPanes()
{
    stringPane->Clear();
    hexPane->Clear();
    FollowIfAllInView(*stringPane, stringHold);
    FollowIfAllInView(*hexPane, hexHold);
}

void LogPanes::splitInTheMiddle()
{
    panel->SetTopHeight(panel->height() / 2 - 2);
}
