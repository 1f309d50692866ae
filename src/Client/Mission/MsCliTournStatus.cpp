// The tournament status notice: the soonest tournament of the current map's kind for which the
// party holds a registration in an active state, with the text and icon of its phase.
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Party/PyCli.h"
#include "Const/ConstAccount.h"
#include "Engine/Frame/Frame.h"

#include <algorithm>

using MissionClient::Tournament;
using MissionClient::TournamentRegistration;
using MissionClient::TournamentState;

namespace IMsCliTournStatus {

constexpr uint32_t MAP_TYPE_KIND1 = 4;
constexpr uint32_t MAP_TYPE_KIND0 = 15;
constexpr uint32_t ACTIVE_STATES = 0x1FD2;   // registration states 1, 4, 6-12

constexpr uint32_t ICON_WAIT = 4;
constexpr uint32_t ICON_ENTERED = 5;
constexpr uint32_t ICON_TRAVEL = 6;

constexpr TextId TEXT_PHASE1 = 59884;
constexpr TextId TEXT_PHASE2_STATE1 = 63053;
constexpr TextId TEXT_PHASE2_ENTERED = 59885;
constexpr TextId TEXT_PHASE2_OTHER = 61782;
constexpr TextId TEXT_PHASE3 = 59901;

// The first match wins, as in MsCliTournFindById. The pointer goes into the registrations vector,
// so it holds only until that vector changes; null means the party has no registration for the
// tournament.
const TournamentRegistration * Registration(const TournamentState & s, uint32_t id) {
    for (const TournamentRegistration & r : s.registrations)
        if (r.id == id)
            return &r;
    return nullptr;
}

// A kind other than 0 or 1 fits either map type, since the caller has already turned away maps
// that are neither 4 nor 15.
bool KindFits(uint32_t kind, uint32_t mapType) {
    if (kind == 1)
        return mapType == MAP_TYPE_KIND1;
    if (kind == 0)
        return mapType == MAP_TYPE_KIND0;
    return true;
}

// Works in 64 bits so that base plus delay can't wrap and a past start comes out negative. With
// base 1000 and delay 300, now 1100 gives 200 and now 1400 gives 0. The cap at 0xFFFFFFFE keeps
// each result below the 0xFFFFFFFF that the search starts from.
uint32_t Remaining(const Tournament & t, uint32_t now) {
    const auto left = int64_t(t.baseTime) + t.startDelay - now;
    return left > 0 ? uint32_t(std::min<int64_t>(left, 0xFFFFFFFE)) : 0;
}

const uint16_t * StateText(const Tournament & t) {
    return ConstGetTournamentStateText(t.state, t.numberA, t.numberB);
}

// The phase's text and icon; false for a phase without a notice.
bool PhaseNotice(const Tournament & t, const TournamentRegistration & r, MsCliTournNotice * out) {
    const uint16_t * name = TextEncodeId(t.name);
    switch (t.phase) {
    // Registration state 1 is tested first and so outranks having entered. The travel icon needs
    // both a pending travel and a party; a party that has neither state 1 nor entered keeps the
    // defaults set here.
    case 2: {
        TextId id = TEXT_PHASE2_OTHER;
        out->icon = ICON_ENTERED;
        if (r.state == 1) {
            id = TEXT_PHASE2_STATE1;
            out->icon = ICON_WAIT;
        } else if (PyCliIsEntered()) {
            id = TEXT_PHASE2_ENTERED;
            out->icon = PyCliHasPendingTravel() && PyCliIsInParty() ? ICON_TRAVEL : ICON_WAIT;
        }
        const std::wstring who = TextLiteralFrom(r.name);
        out->text = TextEncodeIdParams(id, TEXT_PARAM_NUM1, t.numberA, TEXT_PARAM_NUM1 + 1, t.numberB,
                                       TEXT_PARAM_TEXT1, name, TEXT_PARAM_STR1 + 1, who.c_str(),
                                       TEXT_PARAM_TEXT1 + 2, StateText(t), TEXT_PARAM_END);
        return true;
    }
    case 3:
        out->icon = ICON_WAIT;
        out->text = TextEncodeIdParams(TEXT_PHASE3, TEXT_PARAM_TEXT1, name, TEXT_PARAM_TEXT1 + 2, StateText(t),
                                       TEXT_PARAM_NUM1, t.numberA, TEXT_PARAM_NUM1 + 1, t.numberB, TEXT_PARAM_END);
        return true;
    case 1:
        out->icon = ICON_WAIT;
        out->text = TextEncodeIdParams(TEXT_PHASE1, TEXT_PARAM_TEXT1, name, TEXT_PARAM_END);
        return true;
    default:
        return false;
    }
}

} // namespace IMsCliTournStatus

void MsCliTournUpdateStatus() {
    using namespace IMsCliTournStatus;
    TournamentState & s = MsCliGetContext()->tourn;
    const MissionClient::TournamentTable & table = s.tables[s.current];
    const uint32_t mapType = MsCliGetMapType();
    // While a refresh is being built the two indices differ, and the function leaves without a
    // broadcast, so a notice already shown stays up until the tables agree again.
    if (s.current != s.building || !table.count || (mapType != MAP_TYPE_KIND1 && mapType != MAP_TYPE_KIND0))
        return;
    const uint32_t now = TimeGetSeconds();
    MsCliTournNotice best{nullptr, 0, 0, 0xFFFFFFFF};
    bool found = false;
    for (const auto & entry : table.entries) {
        if (!entry)
            continue;
        const Tournament & t = *entry;
        const TournamentRegistration * r = Registration(s, t.id);
        if (!r || !KindFits(t.kind, mapType))
            continue;
        const uint32_t remaining = Remaining(t, now);
        // On equal times the lower id stays, because entries are walked by id and only a strictly
        // sooner one replaces it. The test against 31 must come before the shift, which is
        // undefined from 32 on. State 4 passes, as 0x1FD2 >> 4 is 0x1FD with bit 0 set; state 5
        // gives 0xFE and is skipped.
        if (remaining >= best.remaining || r->state > 31 || !(ACTIVE_STATES >> r->state & 1))
            continue;
        MsCliTournNotice notice{};
        // The notice is built in a local, so a phase without one leaves the best so far untouched
        // and a later tournament can still win.
        if (!PhaseNotice(t, *r, &notice))
            continue;
        notice.id = t.id;
        notice.remaining = remaining;
        best = notice;
        found = true;
    }
    if (found) {
        FrBroadcastMessage(UI_MSG_MISSION_TOURN_NOTICE, &best, 0);
        s.noticeFlags |= MissionClient::TOURN_NOTICE_SHOWN;
    } else if (s.noticeFlags & MissionClient::TOURN_NOTICE_SHOWN) {
        // The flag makes the all-zero notice go out once, when the last shown one ends, and not on
        // each further call.
        const MsCliTournNotice zero{};
        FrBroadcastMessage(UI_MSG_MISSION_TOURN_NOTICE, &zero, 0);
        s.noticeFlags &= ~MissionClient::TOURN_NOTICE_SHOWN;
    }
}
