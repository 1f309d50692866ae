#include "Net/Game/GcLayer.h"

#include "Net/Game/GcAuth.h"
#include "Net/Game/GcConn.h"
#include "Net/Game/GcGame.h"
#include "Net/Game/GcProtocol.h"
#include "Net/Game/GcRequest.h"
#include "Net/Msg/Msg.h"

namespace {

constexpr uint32_t FLUSH_INTERVAL_MS = 16;

MsgFlushList * g_flushList;

// The parts of the start that need no event context.
void Start(uint16_t port) {
    g_flushList = MsgFlushListCreate(FLUSH_INTERVAL_MS);
    GcRegisterAuthProtocol();
    GcRegisterGameProtocol();
    GcAuthInitRequests();
    GcGameInitRequests();
    GcConnInit(port);
}

} // namespace

bool GcInit(uint16_t port) {
    Start(port);
    GcRegisterConnEvents();
    GcConnConnect(0, nullptr);
    return true;
}

void GcShutdown() {
    GcDestroyRequests();
    MsgFlushListFlushAll(g_flushList);
    GcSrvCloseAll();
    GcConnShutdown();
    GcSrvDestroyAll();
    GcConnWaitIdle();
    GcRequestSetServerOps(GC_SERVER_AUTH, nullptr);
    GcRequestSetServerOps(GC_SERVER_GAME, nullptr);
    GcUnregisterGameProtocol();
    GcUnregisterAuthProtocol();
    MsgFlushListDestroy(g_flushList);
    g_flushList = nullptr;
}

MsgFlushList * GcGetFlushList() {
    return g_flushList;
}

void GcFlushOutput(uint32_t intervalMs) {
    if (!g_flushList)
        return;
    MsgFlushListSetInterval(g_flushList, intervalMs);
    if (MsgFlushListTimeToNext(g_flushList) <= 0)
        MsgFlushListFlushAll(g_flushList);
}

#ifdef OV_DEV
void GcTestStart(uint16_t port) {
    Start(port);
}
#endif
