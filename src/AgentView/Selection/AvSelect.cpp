// The selection: the selected agent, the automatic candidate and the locked agent, the view flags
// and rings that show them, the one notification per change, and how they live through suspension
// and views that come and go.
#include "AgentView/Selection/AvSelect.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Engine/Frame/Frame.h"

#include <algorithm>

namespace IAvSelect {

// Holds one shared selection state and funnels each change of the selected agent or candidate
// through AvSelectSet, which moves the view flags from the old agents to the new ones, stores the
// pair and broadcasts one record. The per-frame update and the mode switches re-evaluate the
// candidate and pass the result to that same function. The locked agent takes a parallel path
// without a broadcast. Neither setter changes the selection, the candidate or the lock while the
// views are inactive, so callers that clear or restore them have to run while the views are
// active.
constexpr float    COOLDOWN = 0.2f;
constexpr uint32_t INFO_UNSELECTABLE = 0x10000;
constexpr uint32_t ALLEGIANCE_ENEMY = 3;

struct State {
    AgentId selected = 0;
    AgentId candidate = 0;
    AgentId locked = 0;
    // A character that was selected when its view went away; AvSelectOnViewCreated selects it
    // again when the view returns, unless another agent has been selected since.
    AgentId remembered = 0;
    bool    modeA = false;
    bool    modeB = false;
    float   cooldown = 0.0f;
    // Filled by AvSelectSuspend(true) and used up by AvSelectSuspend(false); zero means nothing to
    // restore.
    AgentId savedSelected = 0;
    AgentId savedLocked = 0;
};

State s;

// The candidate shows as secondary while another agent is selected, unless that one is an enemy.
AgentId Secondary(AgentId selected, AgentId candidate) {
    if (!selected || !candidate || selected == candidate)
        return 0;
    const CCharView * view = AvCharFindView(selected);
    return view && view->allegiance == ALLEGIANCE_ENEMY ? 0 : candidate;
}

void SetTargeted(AgentId agent, bool on) {
    if (CAgentView * view = AvManagerFindView(agent))
        AvViewSetTargeted(view, on);
}

void SetSecondary(AgentId agent, bool on) {
    if (CAgentView * view = AvManagerFindView(agent))
        AvViewSetSecondary(view, on);
}

void SetLocked(AgentId agent, bool on) {
    if (CAgentView * view = AvManagerFindView(agent))
        AvViewSetLocked(view, on);
}

AgentId Evaluate() {
    if (!AvManagerViewsActive())
        return 0;
    if (s.modeA) {
        // Right after a change the cooldown is 0.2, which gives a bias of about 1.1; it falls to
        // 1.0 as the cooldown runs out, so a fresh candidate is harder to displace for a fifth of
        // a second.
        const float bias = 1.0f + s.cooldown * 5.0f * 0.10000002f;
        if (const AgentId best = AvSelectBestInFront(s.candidate, bias))
            return best;
    }
    // Mode B also serves as the fallback when mode A is on but finds no one.
    return s.modeB ? AvSelectNearest() : 0;
}

void Reevaluate() {
    const AgentId p = Evaluate();
    if (p == s.candidate)
        return;
    s.cooldown = COOLDOWN;
    AvSelectSet(s.selected, p);
}

} // namespace IAvSelect

using IAvSelect::s;

void AvSelectInit() {
    s = {};
    AvSelectLoadRings();
}

void AvSelectShutdown() {
    AvSelectReleaseRings();
    AvSelectForgetMarker();
    s = {};
}

void AvSelectUpdate(float elapsed) {
    // The cooldown is lowered before the evaluation because Evaluate derives its bias from it.
    s.cooldown = std::max(0.0f, s.cooldown - elapsed);
    IAvSelect::Reevaluate();
}

void AvSelectSet(AgentId selected, AgentId candidate) {
    ASSERT(!selected || AvManagerFindView(selected));
    ASSERT(!candidate || AvManagerFindView(candidate));
    // Choosing an agent drops the remembered one even when the inactive views stop the rest of the
    // call.
    if (selected)
        s.remembered = 0;
    if (!AvManagerViewsActive())
        return;
    if (selected == s.selected && candidate == s.candidate)
        return;
    // The target is the selected agent or, without one, the candidate. Going from selected 5 and
    // candidate 7 to selected 0 moves the targeted flag from 5 to 7, although the candidate itself
    // is unchanged.
    const AgentId oldTarget = s.selected ? s.selected : s.candidate;
    const AgentId newTarget = selected ? selected : candidate;
    if (oldTarget != newTarget) {
        IAvSelect::SetTargeted(oldTarget, false);
        IAvSelect::SetTargeted(newTarget, true);
    }
    const AgentId oldSecondary = IAvSelect::Secondary(s.selected, s.candidate);
    const AgentId newSecondary = IAvSelect::Secondary(selected, candidate);
    if (oldSecondary != newSecondary) {
        IAvSelect::SetSecondary(oldSecondary, false);
        IAvSelect::SetSecondary(newSecondary, true);
    }
    // The record compares against the old state, so it must be built before the two assignments
    // below; the broadcast follows them so that a receiver asking the getters sees the new values.
    const AvSelectionRecord record = {newTarget, oldTarget != newTarget, candidate, candidate != s.candidate,
                                      selected,  selected != s.selected};
    s.selected = selected;
    s.candidate = candidate;
    FrBroadcastMessage(UI_MSG_SELECTION_CHANGED, &record, 0);
}

void AvSelectSetLocked(AgentId agent) {
    ASSERT(!agent || AvManagerFindView(agent));
    if (!AvManagerViewsActive() || agent == s.locked)
        return;
    IAvSelect::SetLocked(s.locked, false);
    IAvSelect::SetLocked(agent, true);
    s.locked = agent;
}

void AvSelectReset() {
    AvSelectCycleReset(0);
    // The candidate is kept, since it belongs to the automatic modes and not to the user's choice.
    AvSelectSet(0, s.candidate);
    AvSelectSetLocked(0);
}

void AvSelectSuspend(bool on) {
    if (on) {
        // Both agents are saved first, because the two calls below wipe them from the state.
        s.savedSelected = s.selected;
        s.savedLocked = s.locked;
        AvSelectSet(0, 0);
        AvSelectSetLocked(0);
        return;
    }
    // An agent may have lost its view or become unselectable in the meantime, so each is checked
    // before it is restored. The candidate starts at 0 and the next update finds it again.
    if (AvSelectIsValid(s.savedSelected))
        AvSelectSet(s.savedSelected, 0);
    if (AvSelectIsValid(s.savedLocked))
        AvSelectSetLocked(s.savedLocked);
    s.savedSelected = s.savedLocked = 0;
}

void AvSelectOnViewRemoved(AgentId agent, bool isChar) {
    if (!agent)
        return;
    if (agent == s.selected || agent == s.candidate) {
        const bool remember = isChar && agent == s.selected;
        // One agent can be both selected and candidate, so each role is cleared on its own and the
        // other agent's role is kept.
        AvSelectSet(agent == s.selected ? 0 : s.selected, agent == s.candidate ? 0 : s.candidate);
        if (remember)
            s.remembered = agent;
    }
    if (agent == s.locked)
        AvSelectSetLocked(0);
}

void AvSelectOnViewLeave(CAgentView * view) {
    AvSelectOnViewRemoved(view->agent, view->kind == AV_KIND_CHAR);
}

void AvSelectOnViewCreated(AgentId agent) {
    ASSERT(agent);
    // If the agent is not valid yet it stays remembered, and a later creation of its view can
    // still restore it.
    if (agent == s.remembered && AvSelectIsValid(agent))
        AvSelectSet(agent, s.candidate);
}

void AvSelectRefresh(AgentId agent) {
    if (!agent || !AvManagerFindView(agent) || !AvManagerViewsActive())
        return;
    // Copies are needed because the first AvSelectSet overwrites the state. Setting the same pair
    // again would return early, so the agent is taken out and put back, which also sends two
    // broadcasts.
    const AgentId selected = s.selected, candidate = s.candidate;
    if (agent == selected || agent == candidate) {
        AvSelectSet(agent == selected ? 0 : selected, agent == candidate ? 0 : candidate);
        AvSelectSet(selected, candidate);
    }
    if (agent == s.locked) {
        AvSelectSetLocked(0);
        AvSelectSetLocked(agent);
    }
}

bool AvSelectIsValid(AgentId agent) {
    if (!agent || !AvMapIsExplorable())
        return false;
    CAgentView * view = AvManagerFindView(agent);
    if (!view)
        return false;
    const CCharView * character = AvCharFindView(agent);
    // An agent with a view that is not a character has no info flags to forbid it and counts as
    // valid.
    return !character || !(character->infoFlags & IAvSelect::INFO_UNSELECTABLE);
}

void AvSelectSetModeA(bool on) {
    if (on == s.modeA)
        return;
    s.modeA = on;
    IAvSelect::Reevaluate();
}

void AvSelectSetModeB(bool on) {
    if (on == s.modeB)
        return;
    s.modeB = on;
    IAvSelect::Reevaluate();
}

AgentId AvSelectGetSelected() {
    return s.selected;
}

AgentId AvSelectGetCandidate() {
    return s.candidate;
}

AgentId AvSelectGetLocked() {
    return s.locked;
}

AgentId AvSelectGetEffective() {
    return s.selected ? s.selected : s.candidate;
}
