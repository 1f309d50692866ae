// Observer mode: the teams seen around the observed agent or marker, ranked every 5 s, and the
// observer links between players.
#include "AgentView/Av.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"
#include "Client/Character/CharData.h"

#include <algorithm>

namespace ICharCliObserver {

// Scores the teams near a focus point and broadcasts their numbers, highest score first.
// CharCliObserveAgent and CharCliObserveMarker choose the focus, each clearing the other's choice,
// and run CharCliObserverUpdate at once; a finished update schedules the next through OnTimer. The
// party list is kept in team order between updates, because CharCliObserverFindParty searches it
// by halves.
constexpr uint32_t TICK_UPDATE = 0x1;
constexpr uint32_t UPDATE_MS = 5000;
// Squared, so that distances can be compared without a square root.
constexpr float    NEAR_SQUARED = 1250.0f * 1250.0f;
constexpr float    FAR_SQUARED = 2000.0f * 2000.0f;

bool ByTeam(const CCharCliObserver::Party & a, const CCharCliObserver::Party & b) {
    return a.team < b.team;
}

// A present agent wins over a marker, and 0 means none for both. On false the focus is left
// untouched.
bool FocusPoint(const CharCliContext * context, AgVector * focus) {
    const CCharCliObserver & observer = context->observer;
    if (observer.agent && AgIsAgentPresent(observer.agent)) {
        *focus = AgGetAgentPoint(observer.agent);
        return true;
    }
    if (observer.marker && observer.marker < context->mapMarkers.size()) {
        const AgPosition & position = context->mapMarkers[observer.marker].position;
        *focus = {position.x, position.y};
        return true;
    }
    return false;
}

bool Counts(const CCharCliCharacter * record) {
    return (record->flags & (CHARCLI_CHAR_NPC_10 | CHARCLI_CHAR_NPC_20 | CHARCLI_CHAR_MINION)) ||
           CharCliIsPlayerIdentity(record->identity);
}

} // namespace ICharCliObserver

using namespace ICharCliObserver;

// The flag is cleared first because only an update that runs to its end sets it again. One that
// finds no focus schedules nothing, and the ticking stops until another call starts it.
void CCharCliObserver::OnTimer() {
    tickFlags &= ~TICK_UPDATE;
    CharCliObserverUpdate();
}

void CharCliObserverReset(CCharCliObserver * observer) {
    observer->parties = {};
    observer->tickFlags = 0;
    observer->tickDue = 0;
    observer->agent = 0;
    observer->marker = 0;
    // Without this a tick already scheduled would still run an update after the reset.
    AgTimerUnschedule(observer);
}

void CharCliObserveAgent(AgentId agent) {
    CCharCliObserver & observer = CharCliGetContext()->observer;
    observer.agent = agent;
    observer.marker = 0;
    AvSetPlayerAgent(agent);
    CharCliObserverUpdate();
}

void CharCliObserveMarker(uint32_t marker) {
    CCharCliObserver & observer = CharCliGetContext()->observer;
    // FocusPoint tries the agent first, so an old one would hide the marker.
    observer.agent = 0;
    observer.marker = marker;
    AvSetObservedAgent(marker);
    CharCliObserverUpdate();
}

// The index is written even when the team is missing: it is then the place to insert it. With
// teams 2 and 5, asking for 4 gives false and index 1.
bool CharCliObserverFindParty(uint32_t team, uint32_t * index) {
    const std::vector<CCharCliObserver::Party> & parties = CharCliGetContext()->observer.parties;
    auto it = std::lower_bound(parties.begin(), parties.end(), CCharCliObserver::Party{0.0f, team}, ByTeam);
    if (index)
        *index = uint32_t(it - parties.begin());
    return it != parties.end() && it->team == team;
}

void CharCliObserverUpdate() {
    CharCliContext * context = CharCliGetContext();
    CCharCliObserver & observer = context->observer;
    observer.parties.clear();
    for (const CharCliPlayerRecord & player : context->players) {
        if (!player.agent || !AgIsAgentPresent(player.agent))
            continue;
        const uint32_t team = AgGetAgentTeam(player.agent);
        uint32_t index = 0;
        // Inserting at the returned index keeps the list in team order for the next search. Team 0
        // gets no entry.
        if (team && !CharCliObserverFindParty(team, &index))
            observer.parties.insert(observer.parties.begin() + index, {0.0f, team});
    }
    AgVector focus{};
    // Without a focus the teams stay listed with score 0, and nothing is broadcast.
    if (!FocusPoint(context, &focus))
        return;
    const AgentId target = AvGetTargetAgent();
    for (const CCharCliCharacter * record : context->characters) {
        if (!Counts(record) || !AgIsAgentPresent(record->agent))
            continue;
        uint32_t index = 0;
        // Only teams with a present player were listed above; characters of other teams add
        // nothing.
        if (!CharCliObserverFindParty(AgGetAgentTeam(record->agent), &index))
            continue;
        const AgVector point = AgGetAgentPoint(record->agent);
        const float dx = point.x - focus.x, dy = point.y - focus.y;
        const float d2 = dx * dx + dy * dy;
        // Scores add up per team: the observed agent with two members within 1250 gives 100 + 1 +
        // 1 = 102. A member 1500 away adds 0.5, one beyond 2000 adds 0.25.
        float score = 0.25f;
        if (record->agent == observer.agent || record->agent == target)
            score = 100.0f;
        else if (d2 <= NEAR_SQUARED)
            score = 1.0f;
        else if (d2 <= FAR_SQUARED)
            score = 0.5f;
        observer.parties[index].score += score;
    }
    // Stable, so teams with equal scores stay in team order and do not swap places between
    // updates.
    std::stable_sort(observer.parties.begin(), observer.parties.end(),
                     [](const auto & a, const auto & b) { return a.score > b.score; });
    std::vector<uint32_t> teams;
    for (const CCharCliObserver::Party & party : observer.parties)
        teams.push_back(party.team);
    const uintptr_t payload[] = {teams.size(), reinterpret_cast<uintptr_t>(teams.data())};
    FrBroadcastMessage(UI_MSG_OBSERVED_PARTIES, payload, 0);
    // Back to team order, which CharCliObserverFindParty depends on.
    std::sort(observer.parties.begin(), observer.parties.end(), ByTeam);
    observer.tickFlags |= TICK_UPDATE;
    observer.tickDue = AgGetTime() + UPDATE_MS;
    // The sum can wrap round to 0, the value a reset leaves for no tick, so 1 is used instead.
    if (!observer.tickDue)
        observer.tickDue = 1;
    const uint32_t times[] = {observer.tickDue};
    CharDataScheduleEarliest(&observer, observer.tickFlags, 1, times);
}

void CharCliPlayerObserverSet(CharCliPlayerRecord * record, uint32_t a, uint32_t b) {
    // Both links are set before the posts, so listeners read the new state.
    record->observerA = a;
    record->observerB = b;
    // A listener may change the tables: post from a copy.
    const std::vector<uint32_t> watchers = record->watchers;
    for (uint32_t watcher : watchers)
        FrBroadcastMessage(UI_MSG_PLAYER_OBSERVE_CHANGED, reinterpret_cast<const void *>(uintptr_t(watcher)), 0);
}

void CharCliOnObserveAgent(uint32_t agent, uint32_t flag) {
    CCliCall("CharCliOnObserveAgent").U(agent).U(flag);
    CharCliObserveAgent(agent);
    if (flag)
        AvSelectAgent(agent);
}

void CharCliOnObserverMsg174(uint32_t marker, uint32_t value) {
    CCliCall("CharCliOnObserverMsg174").U(marker).U(value);
    CharCliObserveMarker(marker);
    // A marker is no agent, so agent 0 is selected; value is only logged.
    AvSelectAgent(0);
}
