// Hold and follow: a pane follows the traffic until the user scrolls it
// back; then it is held (silver) and new entries wait until the user
// scrolls back to the end. A pane showing its page's traffic log holds
// without copies: its view stops where it was and the entries wait in the
// log. A pane with a text of its own keeps them in a pending text.
#pragma once

#include "LogText.h"

#include <QByteArray>

class TBPMemo;

struct HoldState
{
    bool held = false;
    // For a pane with a text of its own: kept in chunks that never move,
    // and handed to the pane on release.
    // Like the pane, it stops at the first NUL; unlike the pane, nothing
    // after that NUL is kept until the release.
    LogText pending;
    bool pendingCut = false;

    void reset()
    {
        held = false;
        pending.clear();
        pendingCut = false;
    }
};

// The newest entry of the pane's page log: a following pane shows it and
// its end; a held one leaves it in the log. A pane with a text of its own
// gets the entry's text as DeliverEntry or DeliverLine would give it.
void DeliverLogged(TBPMemo& pane, HoldState& hold);
// What a release would add to the pane.
QByteArray PendingText(const TBPMemo& pane, const HoldState& hold);

// A received entry: appended and scrolled to the end, or kept while held.
void DeliverEntry(TBPMemo& pane, HoldState& hold, const QByteArray& entry);
// A send line (echo or empty): AddLine, or kept with its CR LF while held.
void DeliverLine(TBPMemo& pane, HoldState& hold, const QByteArray& line);
// Held: silver. Released: white, the pending entries shown, the view at the end.
void ToggleHold(TBPMemo& pane, HoldState& hold);
// After a vertical scroll-bar action: hold when the end has left the view;
// release when the user lets go of the bar with the end in view.
void ApplyScrollRule(TBPMemo& pane, HoldState& hold, int action);
// A held pane whose whole text is in view (cleared, or grown taller) has
// its end in view and no scroll bar to bring it back: it follows again.
void FollowIfAllInView(TBPMemo& pane, HoldState& hold);
// Page change: a pane that is not held shows its end.
void FollowIfNotHeld(TBPMemo& pane, const HoldState& hold);
