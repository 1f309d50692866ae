// Stands in for the agent view's composite system until it is built: records each call.
#include "AgentView/Cps.h"
#include "Base/rtl/Log.h"

void CpsLoadData() {
    LogPrintA(0, "CpsLoadData()");
}

void CpsShutdown() {
    LogPrintA(0, "CpsShutdown()");
}
