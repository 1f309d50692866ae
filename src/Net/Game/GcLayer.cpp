#include "Net/Game/GcLayer.h"

#include "Base/rtl/Log.h"

#include "Net/Game/GcAuth.h"
#include "Net/Game/GcConn.h"
#include "Net/Game/GcPortal.h"
#include "Net/Game/GcProtocol.h"
#include "Net/Game/GcRequest.h"

namespace {

GcPortalOptions s_portalOptions;

// The parts of the start that need no event context.
void Start(uint16_t port) {
    GcRegisterAuthProtocol();
    GcRegisterGameProtocol();
    GcAuthInitRequests();
    GcConnInit(port);
}

} // namespace

void GcSetPortalOptions(const GcPortalOptions & options) {
    s_portalOptions = options;
}

bool GcInit(uint16_t port) {
    bool needsRights = false;
    const bool portal = GcPortalLoad(s_portalOptions, &needsRights);
    if (needsRights)
        return false;
    LogPrintA(LOG_LEVEL_INFO, "Portal initialized = %u", unsigned(portal));
    Start(port);
    GcRegisterConnEvents();
    GcConnConnect(0, nullptr);
    return true;
}

void GcShutdown() {
    GcDestroyRequests();
    GcSrvCloseAll();
    GcConnShutdown();
    GcPortalStartCleanup();
    GcSrvDestroyAll();
    GcConnWaitIdle();
    GcRequestSetServerOps(GC_SERVER_AUTH, nullptr);
    GcUnregisterGameProtocol();
    GcUnregisterAuthProtocol();
    GcPortalUnload();
}

#ifdef OV_DEV
void GcTestStart(uint16_t port) {
    Start(port);
}
#endif
