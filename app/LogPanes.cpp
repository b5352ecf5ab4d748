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
    QObject::connect(stringPane, &TBPMemo::OnResize, &paneNotices,
                     [this] { FollowIfAllInView(*stringPane, stringHold); });
    QObject::connect(hexPane, &TBPMemo::OnResize, &paneNotices,
                     [this] { FollowIfAllInView(*hexPane, hexHold); });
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
    ApplyScrollRule(*pane, pane == stringPane ? stringHold : hexHold, action);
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
