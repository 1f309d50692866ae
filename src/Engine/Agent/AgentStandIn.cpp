// Stands in for the agent model until it is built: records each call in the log.
#include "Engine/Agent/Agent.h"
#include "Base/rtl/Log.h"

void AgRemoveAllAgents(uint32_t flag) {
    LogPrintA(0, "AgRemoveAllAgents(%u)", flag);
}
