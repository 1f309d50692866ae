// Stands in for the agent views' shadow level and interface markers until the agent view is
// built: the calls are logged for the tests.
#include "AgentView/Av.h"
#include "Base/rtl/Log.h"

void AvShadowSetLevel(int32_t level) {
    LogPrintA(0, "AvShadowSetLevel(%d)", level);
}

void AvResumeViews() {
    LogPrintA(0, "AvResumeViews()");
}

void AvSuspendViews() {
    LogPrintA(0, "AvSuspendViews()");
}
