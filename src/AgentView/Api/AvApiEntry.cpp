// The development call lines of the agent-view API and its refusals.
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"
#include "Engine/Agent/Agent.h"

#include "Const/ConstTypes.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace IAvApiEntry {

// Flight times and activation times beyond this are not the servers' own.
constexpr float MAX_SECONDS = 60.0f;

#ifdef OV_DEV
// Shared by AvApiTrace and AvDevCall. It stays empty until AvDevSetHook is called, and both check
// it before use.
AvDevHook s_hook;
#endif

} // namespace IAvApiEntry

// Takes a printf-style format, so each argument must match its specifier; floats are cast to
// double by the callers. Without OV_DEV the body does nothing, but the arguments are still
// evaluated.
void AvApiTrace(const char format[], ...) {
#ifdef OV_DEV
    if (!IAvApiEntry::s_hook)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut. A negative result means formatting failed, and the hook
    // then receives an empty line.
    if (std::vsnprintf(line, sizeof line, format, args) < 0)
        line[0] = 0;
    va_end(args);
    IAvApiEntry::s_hook(line);
#else
    (void)format;
#endif
}

void AvApiRefuse(const char entry[], uint32_t agent) {
    AvLogPrintf(2, L"%hs: agent %u refused", entry, agent);
}

bool AvApiAgentValid(const char entry[], uint32_t agent) {
    // Ids come from the servers; no table grows to meet them.
    if (agent < AG_AGENT_ID_LIMIT)
        return true;
    AvApiRefuse(entry, agent);
    return false;
}

// Null has two meanings: a refused id, which is logged, or an agent without a character view,
// which is not.
CCharView * AvApiCharView(const char entry[], uint32_t agent) {
    return AvApiAgentValid(entry, agent) ? AvCharFindView(agent) : nullptr;
}

CAgentView * AvApiRequireView(const char entry[], uint32_t agent, uint32_t kind) {
    if (!AvApiAgentValid(entry, agent))
        return nullptr;
    CAgentView * view = AvManagerFindView(agent);
    // A view of another kind is refused just like a missing one, so the caller gets null or
    // exactly the kind it asked for.
    if (view && view->kind == kind)
        return view;
    AvApiRefuse(entry, agent);
    return nullptr;
}

bool AvApiAgentGiven(const char entry[], uint32_t agent) {
    if (!AvApiAgentValid(entry, agent))
        return false;
    // Agent 0 has passed the range check above, so it needs its own test and its own line.
    if (agent)
        return true;
    AvApiRefuse(entry, agent);
    return false;
}

bool AvApiSeconds(float value) {
    // Both ends count, so 0 and 60 pass and 60.5 does not. NaN fails both comparisons and is
    // refused without a separate test.
    return value >= 0.0f && value <= IAvApiEntry::MAX_SECONDS;
}

bool AvApiProjectileValid(const AgPosition * point, uint32_t flightBits, uint32_t effect) {
    // The null test comes first because the rest reads the point. The flight time is turned back
    // from its bits into a float before the range check.
    return point && std::isfinite(point->x) && std::isfinite(point->y) && AvApiSeconds(std::bit_cast<float>(flightBits)) &&
           effect < CONST_EFFECT_NONE;
}

bool AvApiRunning() {
    // The dummy view's existence serves as the sign that the agent view is up.
    return AvCharGetDummyView() != nullptr;
}

#ifdef OV_DEV
void AvDevSetHook(AvDevHook hook) {
    IAvApiEntry::s_hook = hook;
}

// Passes the caller's line on whole, without the formatting or the 255-character limit of
// AvApiTrace.
void AvDevCall(const std::string & line) {
    if (IAvApiEntry::s_hook)
        IAvApiEntry::s_hook(line);
}
#endif
