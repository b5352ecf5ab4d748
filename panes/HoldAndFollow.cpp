#include "panes/HoldAndFollow.h"

#include "panes/BPMemo.h"

#include <QColor>

namespace {
const QColor HeldColor(0xC0, 0xC0, 0xC0);     // silver
const QColor ReleasedColor(0xFF, 0xFF, 0xFF); // white
} // namespace

void deliverLogged(TBPMemo& pane, const HoldState& hold)
{
    if (hold.held) return;
    pane.FollowLog();
    pane.ScrollToEnd();
}

void ToggleHold(TBPMemo& pane, HoldState& hold)
{
    hold.held = !hold.held;
    if (hold.held) {
        pane.SetColor(HeldColor);
        return;
    }
    pane.SetColor(ReleasedColor);
    pane.FollowLog();
    pane.ScrollToEnd();
}

void applyScrollRule(TBPMemo& pane, HoldState& hold, int action)
{
    const qint64 maximum = pane.ScrollRangeMax();
    const qint64 position = pane.ScrollPos();
    const qint64 rowsInView = pane.height() / qMax(1, pane.FontHeight());
    if (rowsInView >= maximum - position) {
        if (hold.held && action == SbEndScroll) ToggleHold(pane, hold);
    } else if (!hold.held) {
        ToggleHold(pane, hold);
    }
}

void followIfAllInView(TBPMemo& pane, HoldState& hold)
{
    if (hold.held && pane.AllInView()) ToggleHold(pane, hold);
}

void followIfNotHeld(TBPMemo& pane, const HoldState& hold)
{
    if (!hold.held) pane.ScrollToEnd();
}

void letGo(TBPMemo& pane, HoldState& hold)
{
    if (hold.held) pane.SetColor(ReleasedColor);
    hold.reset();
}
