/*
 * Brings the connection layer up and down. The start registers both protocols, prepares the
 * requests and the connections, then connects to the remembered authentication address. The
 * shutdown destroys the requests first and unregisters the protocols last, once the connections
 * are idle.
 */
#include "Net/Game/GcLayer.h"

#include "Net/Game/GcAuth.h"
#include "Net/Game/GcAuthInternal.h"
#include "Net/Game/GcConn.h"
#include "Net/Game/GcProtocol.h"
#include "Net/Game/GcRequest.h"

namespace {

// The parts of the start that need no event context.
void Start(uint16_t port) {
    GcRegisterAuthProtocol();
    GcRegisterGameProtocol();
    GcAuthInitRequests();
    GcConnInit(port);
}

} // namespace

bool GcInit(uint16_t port) {
    Start(port);
    GcRegisterConnEvents();
    GcConnConnect(0, IGcAuth::RememberedAddress());
    return true;
}

void GcShutdown() {
    GcDestroyRequests();
    GcSrvCloseAll();
    GcConnShutdown();
    GcSrvDestroyAll();
    GcConnWaitIdle();
    GcRequestSetServerOps(GC_SERVER_AUTH, nullptr);
    GcUnregisterGameProtocol();
    GcUnregisterAuthProtocol();
}

#ifdef OV_DEV
void GcTestStart(uint16_t port) {
    Start(port);
}
#endif
