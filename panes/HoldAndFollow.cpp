#include "HoldAndFollow.h"

#include "BPMemo.h"

#include <QColor>

namespace {
const QColor HeldColor(0xC0, 0xC0, 0xC0);     // silver
const QColor ReleasedColor(0xFF, 0xFF, 0xFF); // white
const QByteArray CrLf("\r\n");

// A release shows the held text up to its first NUL, so once a NUL has
// come, nothing more is kept.
void keep(HoldState& hold, const QByteArray& bytes)
{
    if (hold.pendingCut) return;
    const qint64 before = hold.pending.size();
    hold.pending.append(bytes);
    hold.pendingCut = hold.pending.size() - before < bytes.size();
}
} // namespace

void DeliverEntry(TBPMemo& pane, HoldState& hold, const QByteArray& entry)
{
    if (hold.held) {
        keep(hold, entry);
        return;
    }
    pane.AppendText(entry);
    pane.ScrollToEnd();
}

void DeliverLine(TBPMemo& pane, HoldState& hold, const QByteArray& line)
{
    if (hold.held) {
        keep(hold, line);
        keep(hold, CrLf);
        return;
    }
    pane.AddLine(line);
}

void ToggleHold(TBPMemo& pane, HoldState& hold)
{
    hold.held = !hold.held;
    if (hold.held) {
        pane.SetColor(HeldColor);
        return;
    }
    pane.SetColor(ReleasedColor);
    pane.AppendText(std::move(hold.pending));
    hold.pendingCut = false;
    pane.ScrollToEnd();
}

void ApplyScrollRule(TBPMemo& pane, HoldState& hold, int action)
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

void FollowIfNotHeld(TBPMemo& pane, const HoldState& hold)
{
    if (!hold.held) pane.ScrollToEnd();
}
