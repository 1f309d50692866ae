// Stands in for the views' anchor points until anchored views are built: every view's is the origin.
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "Base/rtl/EdError.h"
#include "Engine/Agent/Agent.h"

Vec3 AvGetViewAnchor(uint32_t agent) {
    ASSERT(agent < AG_AGENT_ID_LIMIT && AvManagerFindView(agent));
    return {};
}
