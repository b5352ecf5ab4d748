#include "HoldAndFollow.h"

#include "BPMemo.h"
#include "TrafficLog.h"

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

void DeliverLogged(TBPMemo& pane, HoldState& hold)
{
    if (pane.ShowsLog()) {
        if (hold.held) return;
        pane.FollowLog();
        pane.ScrollToEnd();
        return;
    }
    const TrafficLog* log = pane.Log();
    if (!log || log->endEntry() == log->firstEntry()) return;
    const qint64 newest = log->endEntry() - 1;
    QByteArray text = log->entryText(newest).text(pane.Rendering());
    if (log->kind(newest) == EntryKind::Receive) {
        DeliverEntry(pane, hold, text);
        return;
    }
    text.chop(2); // a send is a line: the pane adds its line end
    DeliverLine(pane, hold, text);
}

QByteArray PendingText(const TBPMemo& pane, const HoldState& hold)
{
    return pane.PendingText() + hold.pending.text();
}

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
    pane.FollowLog();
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

void FollowIfAllInView(TBPMemo& pane, HoldState& hold)
{
    if (hold.held && pane.AllInView()) ToggleHold(pane, hold);
}

void FollowIfNotHeld(TBPMemo& pane, const HoldState& hold)
{
    if (!hold.held) pane.ScrollToEnd();
}
