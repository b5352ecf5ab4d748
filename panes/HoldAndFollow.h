// Hold and follow: a pane follows the traffic until the user scrolls it
// back; then it is held (silver) and new entries wait until the user
// scrolls back to the end. A held pane keeps no copies: its view stops
// where it was and the entries wait in the log.
#pragma once

class TBPMemo;

struct HoldState
{
    bool held = false;

    void reset() { held = false; }
};

// The newest entry of the pane's log: a following pane shows it and its
// end; a held one leaves it in the log.
void deliverLogged(TBPMemo& pane, const HoldState& hold);
// Held: silver. Released: white, the pending entries shown, the view at the end.
void ToggleHold(TBPMemo& pane, HoldState& hold);
// After a vertical scroll-bar action: hold when the end has left the view;
// release when the user lets go of the bar with the end in view.
void applyScrollRule(TBPMemo& pane, HoldState& hold, int action);
// A held pane whose whole text is in view (cleared, or grown taller) has
// its end in view and no scroll bar to bring it back: it follows again.
void followIfAllInView(TBPMemo& pane, HoldState& hold);
// Page change: a pane that is not held shows its end.
void followIfNotHeld(TBPMemo& pane, const HoldState& hold);
// The pane shows another log: a held one lets go (white again) without
// following, and the hold starts over.
void letGo(TBPMemo& pane, HoldState& hold);
