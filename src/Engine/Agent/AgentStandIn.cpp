// Stands in for the agent model and character client until they are built: records each call in the log.
#include "Engine/Agent/Agent.h"
#include "Base/rtl/Log.h"

namespace IAgent {

#ifdef OV_DEV
CharCliTestRequestHook s_requestHook;
#endif

} // namespace IAgent

void AgRemoveAllAgents(uint32_t flag) {
    LogPrintA(0, "AgRemoveAllAgents(%u)", flag);
}

void AgSetConnection(CMsgConn * connection) {
    LogPrintA(0, "AgSetConnection(%p)", static_cast<void *>(connection));
}

void CharCliSendPropRequest75(uint32_t length, const void * bytes) {
    LogPrintA(0, "CharCliSendPropRequest75(%u)", length);
#ifdef OV_DEV
    if (IAgent::s_requestHook)
        IAgent::s_requestHook(length, bytes);
#else
    (void)bytes;
#endif
}

#ifdef OV_DEV
void CharCliTestSetPropRequestHook(CharCliTestRequestHook hook) {
    IAgent::s_requestHook = hook;
}
#endif
