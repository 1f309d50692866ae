// The character actions and effects of the agent-view API. Actions go to the agent's character
// view's queue with their parameters (refused with a line when out of range); the effects that
// the servers' values also write to the character record write it here, whether or not the
// character has a view. Actions 9 and 27 name a character that must have a view.
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvUtil.h"
#include "Const/ConstSkill.h"
#include "Const/ConstView.h"
#include "Engine/Agent/Agent.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace IAvApiCharQueue {

// Returns a string by value so that callers can pass c_str() to the trace: the temporary lives
// until the end of that full call. It is built on every call, even when no hook listens.
std::string Point(const AgPosition * point) {
    if (!point)
        return "null";
    // Two floats in %g form take at most 12 characters each and the plane at most 10, so 64 leaves
    // ample room, and snprintf would cut the text and not overrun it.
    char text[64];
    std::snprintf(text, sizeof text, "%g %g %u", double(point->x), double(point->y), point->plane);
    return text;
}

// The agent's character view; null when it has none or the id is refused.
CCharView * View(const char entry[], uint32_t agent) {
    return AvApiAgentValid(entry, agent) ? AvCharFindView(agent) : nullptr;
}

// Queues the action on the agent's view when it has one and the parameters are in their ranges.
void Action(const char entry[], uint32_t agent, uint32_t type, bool valid, const uint32_t (&params)[6]) {
    // The view is looked up before the parameters are judged, so an agent without a view drops the
    // action silently, even when its parameters are bad. Only a refused id or bad parameters on an
    // existing view are logged.
    CCharView * view = View(entry, agent);
    if (!view)
        return;
    if (!valid) {
        AvLogPrintf(2, L"%hs: agent %u parameters refused", entry, agent);
        return;
    }
    // The parameter is a reference to an array of exactly six words, so a longer list does not
    // compile and a shorter one is filled with zeros. A list written at the call lives only until
    // that call returns.
    AvCharQueueTyped(view, type, params);
}

// An action without parameters, traced under its entry's name.
void Plain(const char entry[], uint32_t agent, uint32_t type) {
    AvApiTrace("%s(%u)", entry, agent);
    // The empty braces become six zero words.
    Action(entry, agent, type, true, {});
}

// Agent 0 passes and stands for no target; only ids at or above the limit fail.
bool AgentOrNone(uint32_t target) {
    return target < AG_AGENT_ID_LIMIT;
}

} // namespace IAvApiCharQueue

using IAvApiCharQueue::Action;
using IAvApiCharQueue::AgentOrNone;
using IAvApiCharQueue::Plain;
using IAvApiCharQueue::Point;

void AvCharFlagNextAttack(uint32_t agent) {
    AvApiTrace("AvCharFlagNextAttack(%u)", agent);
    // The flag call takes no agent, so the id only decides whether the flag is set at all: without
    // a character view nothing happens.
    if (IAvApiCharQueue::View("AvCharFlagNextAttack", agent))
        AvCharSetNextAttackFlagged();
}

void AvCharAction0(uint32_t agent) {
    Plain("AvCharAction0", agent, 0);
}

void AvCharAction1(uint32_t agent) {
    Plain("AvCharAction1", agent, 1);
}

void AvCharAction2(uint32_t agent) {
    Plain("AvCharAction2", agent, 2);
}

void AvCharAction3(uint32_t agent, uint32_t target, uint32_t value) {
    AvApiTrace("AvCharAction3(%u, %u, %u)", agent, target, value);
    // The value goes in the third word and the second stays 0, the same layout as action 21.
    Action("AvCharAction3", agent, 3, AgentOrNone(target), {target, 0, value, 0, 0, 0});
}

// The arguments arrive with w2 before w1 but are queued the other way round: a call with value 10,
// w2 1 and w1 2 queues {10, 2, 1, 0, 0, 0}. Keep the swap when touching either side.
void AvCharAction5(uint32_t agent, uint32_t value, uint32_t w2, uint32_t w1) {
    AvApiTrace("AvCharAction5(%u, %u, %u, %u)", agent, value, w2, w1);
    // w1 the play flags, w2 the variant.
    Action("AvCharAction5", agent, 5, true, {value, w1, w2, 0, 0, 0});
}

// Actions 6, 7 and 8 share one layout, value in the first word and w in the second, and differ
// only in the type number.
void AvCharAction6(uint32_t agent, uint32_t value, uint32_t w) {
    AvApiTrace("AvCharAction6(%u, %u, %u)", agent, value, w);
    Action("AvCharAction6", agent, 6, true, {value, w, 0, 0, 0, 0});
}

void AvCharAction7(uint32_t agent, uint32_t value, uint32_t w) {
    AvApiTrace("AvCharAction7(%u, %u, %u)", agent, value, w);
    Action("AvCharAction7", agent, 7, true, {value, w, 0, 0, 0, 0});
}

void AvCharAction8(uint32_t agent, uint32_t value, uint32_t w) {
    AvApiTrace("AvCharAction8(%u, %u, %u)", agent, value, w);
    Action("AvCharAction8", agent, 8, true, {value, w, 0, 0, 0, 0});
}

void AvCharAction9(uint32_t agent, uint32_t slot, uint32_t item) {
    AvApiTrace("AvCharAction9(%u, %u, %u)", agent, slot, item);
    // Goes past Action because a missing character view is an error here: AvApiRequireView logs
    // it, while Action would drop it in silence.
    if (auto * view = AvCharViewOf(AvApiRequireView("AvCharAction9", agent, AV_KIND_CHAR))) {
        const uint32_t params[6] = {slot, item, 0, 0, 0, 0};
        AvCharQueueTyped(view, 9, params);
    }
}

void AvCharAction11(uint32_t agent, const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AvApiTrace("AvCharAction11(%u, %s, %u, %u, %u, %u)", agent, Point(point).c_str(), a, b, c, d);
    // a the key, b the flight time, c the effect; d is not used.
    const bool valid = AvApiProjectileValid(point, b, c);
    // The queue carries only 32-bit words, so the coordinates travel as their float bits: 1.0
    // becomes 0x3F800000, and a reader must cast the bits back. The null tests are needed because
    // these values are computed before Action looks at valid; a null point has already made valid
    // false, so the zeros are never queued.
    const uint32_t x = point ? std::bit_cast<uint32_t>(point->x) : 0, y = point ? std::bit_cast<uint32_t>(point->y) : 0;
    Action("AvCharAction11", agent, 11, valid, {a, b, c, x, y, point ? point->plane : 0});
}

void AvCharAction12(uint32_t agent, uint32_t a, uint32_t b) {
    AvApiTrace("AvCharAction12(%u, %u, %u)", agent, a, b);
    Action("AvCharAction12", agent, 12, true, {a, b, 0, 0, 0, 0});
}

void AvCharAction13(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharAction13(%u, %u)", agent, value);
    Action("AvCharAction13", agent, 13, true, {value, 0, 0, 0, 0, 0});
}

void AvCharAction15(uint32_t agent) {
    Plain("AvCharAction15", agent, 15);
}

void AvCharAction17(uint32_t agent) {
    Plain("AvCharAction17", agent, 17);
}

void AvCharAction18(uint32_t agent) {
    Plain("AvCharAction18", agent, 18);
}

void AvCharAction19(uint32_t agent) {
    Plain("AvCharAction19", agent, 19);
}

// Skills from CONST_SKILL_NONE upward are refused, while target 0 is let through. The skill sits
// in the third word here.
void AvCharAction21(uint32_t agent, uint32_t index, uint32_t value) {
    AvApiTrace("AvCharAction21(%u, %u, %u)", agent, index, value);
    // index the target, value the skill.
    Action("AvCharAction21", agent, 21, AgentOrNone(index) && value < CONST_SKILL_NONE, {index, 0, value, 0, 0, 0});
}

void AvCharAction22(uint32_t agent) {
    Plain("AvCharAction22", agent, 22);
}

void AvCharAction23(uint32_t agent) {
    Plain("AvCharAction23", agent, 23);
}

// The value must be between 0 and 60 seconds, both included, and NaN is refused. It is queued as
// float bits, so 1.5 is carried as 0x3FC00000.
void AvCharAction24(uint32_t agent, float value) {
    AvApiTrace("AvCharAction24(%u, %g)", agent, double(value));
    Action("AvCharAction24", agent, 24, AvApiSeconds(value), {std::bit_cast<uint32_t>(value), 0, 0, 0, 0, 0});
}

// Takes the same checks as action 21 but puts the skill in the second word, so the two parameter
// lists cannot be exchanged.
void AvCharAction25(uint32_t agent, uint32_t index, uint32_t value) {
    AvApiTrace("AvCharAction25(%u, %u, %u)", agent, index, value);
    // index the target, value the skill.
    Action("AvCharAction25", agent, 25, AgentOrNone(index) && value < CONST_SKILL_NONE, {index, value, 0, 0, 0, 0});
}

void AvCharAction27(uint32_t agent, uint32_t slot) {
    AvApiTrace("AvCharAction27(%u, %u)", agent, slot);
    // As with action 9, a missing or different kind of view is logged as a refusal and not dropped
    // silently.
    if (auto * view = AvCharViewOf(AvApiRequireView("AvCharAction27", agent, AV_KIND_CHAR))) {
        const uint32_t params[6] = {slot, 0, 0, 0, 0, 0};
        AvCharQueueTyped(view, 27, params);
    }
}

void AvCharEffect0(uint32_t agent, uint32_t effect, uint32_t on) {
    AvApiTrace("AvCharEffect0(%u, %u, %u)", agent, effect, on);
    // The effect entries check only the id and not the view, since stopping here for a missing
    // view would also lose the write to the record. Those that use AvApiAgentValid let agent 0
    // through.
    if (AvApiAgentValid("AvCharEffect0", agent))
        AvCharQueueAura(agent, effect, on);
}

void AvCharEffect1(uint32_t agent) {
    AvApiTrace("AvCharEffect1(%u)", agent);
    if (AvApiAgentValid("AvCharEffect1", agent))
        AvCharQueueValues70(agent);
}

void AvCharEffect3(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharEffect3(%u, %u)", agent, value);
    if (AvApiAgentValid("AvCharEffect3", agent))
        AvCharQueueStateByte(agent, value);
}

// Shares AvCharQueuePoints with effect 5. The second argument carries the effect number, 4 or 5,
// and effect 4 has no kind, so it passes 0.
void AvCharEffect4(uint32_t agent, uint32_t amount) {
    AvApiTrace("AvCharEffect4(%u, %u)", agent, amount);
    if (AvApiAgentValid("AvCharEffect4", agent))
        AvCharQueuePoints(agent, 4, 0, amount);
}

void AvCharEffect5(uint32_t agent, uint32_t kind, uint32_t amount) {
    AvApiTrace("AvCharEffect5(%u, %u, %u)", agent, kind, amount);
    if (AvApiAgentValid("AvCharEffect5", agent))
        AvCharQueuePoints(agent, 5, kind, amount);
}

void AvCharEffect6(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharEffect6(%u, %u)", agent, value);
    if (AvApiAgentValid("AvCharEffect6", agent))
        AvCharQueueTypeByte(agent, value);
}

void AvCharEffect7(uint32_t agent, uint32_t index, uint32_t value) {
    AvApiTrace("AvCharEffect7(%u, %u, %u)", agent, index, value);
    if (AvApiAgentValid("AvCharEffect7", agent))
        AvCharQueueHitReaction(agent, index, value);
}

void AvCharEffect9(uint32_t agent, uint32_t source, uint32_t value) {
    AvApiTrace("AvCharEffect9(%u, %u, %u)", agent, source, value);
    if (AvApiAgentValid("AvCharEffect9", agent))
        AvCharQueueGhost(agent, source, value);
}

// There is no agent id to check, so the point is the only thing tested. A null point is still
// traced, as "null", before it is refused.
void AvCharEffect10(const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // For no particular character: the dummy view's. a the value, b the effect, c the scale, d the
    // second value.
    AvApiTrace("AvCharEffect10(%s, %u, %u, %u, %u)", Point(point).c_str(), a, b, c, d);
    // The null test must stay first, since the two tests after it read the point. A coordinate
    // that is NaN or infinite refuses the whole effect.
    if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) {
        AvLogPrintf(2, L"AvCharEffect10: point refused");
        return;
    }
    AvCharQueueGroundGhost(point->x, point->y, point->plane, a, b, c, d);
}

void AvCharEffect12(uint32_t agent, uint32_t kind, float a, float b) {
    AvApiTrace("AvCharEffect12(%u, %u, %g, %g)", agent, kind, double(a), double(b));
    // Effects 12, 14, 15, 17 and 18 use the stricter check, so agent 0 is logged and refused here
    // although most other effects accept it.
    if (AvApiAgentGiven("AvCharEffect12", agent))
        AvCharQueueBarCap(agent, kind, a, b);
}

void AvCharEffect13(uint32_t agent, uint32_t kind, uint32_t value) {
    AvApiTrace("AvCharEffect13(%u, %u, %u)", agent, kind, value);
    if (AvApiAgentValid("AvCharEffect13", agent))
        AvCharQueueNumber(agent, value);
}

void AvCharEffect14(uint32_t agent, uint32_t kind, uint32_t value) {
    AvApiTrace("AvCharEffect14(%u, %u, %u)", agent, kind, value);
    if (AvApiAgentGiven("AvCharEffect14", agent))
        AvCharQueueBarMax(agent, kind, value);
}

void AvCharEffect15(uint32_t agent, uint32_t kind, float value) {
    AvApiTrace("AvCharEffect15(%u, %u, %g)", agent, kind, double(value));
    if (AvApiAgentGiven("AvCharEffect15", agent))
        AvCharQueueValueRate(agent, kind, value);
}

// Effects 17 and 18 are a pair: both pass their flags to AvCharQueueStateFlags, and only the last
// argument, true here and false there, tells them apart.
void AvCharEffect17(uint32_t agent, uint32_t flags) {
    AvApiTrace("AvCharEffect17(%u, %u)", agent, flags);
    if (AvApiAgentGiven("AvCharEffect17", agent))
        AvCharQueueStateFlags(agent, flags, true);
}

void AvCharEffect18(uint32_t agent, uint32_t flags) {
    AvApiTrace("AvCharEffect18(%u, %u)", agent, flags);
    if (AvApiAgentGiven("AvCharEffect18", agent))
        AvCharQueueStateFlags(agent, flags, false);
}

// The float is handed on as it is, without the 0 to 60 second check that action 24 applies.
void AvCharEffect19(uint32_t agent, float value) {
    AvApiTrace("AvCharEffect19(%u, %g)", agent, double(value));
    if (AvApiAgentValid("AvCharEffect19", agent))
        AvCharQueueKnockdown(agent, value);
}
