#include "Net/Game/Session/GcLayer.h"

#include "Base/rtl/Log.h"
#include "Engine/Events/Evt.h"

#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcRequest.h"
#include "Net/Msg/Msg.h"

namespace {

constexpr uint32_t FLUSH_INTERVAL_MS = 16;

MsgFlushList * g_flushList;
bool g_frameFlush;  // GcInit's frame handler (tests start the layer without one)

GcPortalOptions s_portalOptions;

// The parts of the start that need no event context.
void Start(uint16_t port) {
    g_flushList = MsgFlushListCreate(FLUSH_INTERVAL_MS);
    GcRegisterAuthProtocol();
    GcRegisterGameProtocol();
    GcAuthInitRequests();
    GcGameInitRequests();
    GcConnInit(port);
}

// The program's frames send what the connections queued, at most once per interval.
void OnFrame(const EvtDispatch *, const void *) {
    GcFlushOutput(FLUSH_INTERVAL_MS);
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
    EvtRegisterHandler(EVT_FRAME, OnFrame, 0);
    g_frameFlush = true;
    GcConnConnect(0, IGcAuth::RememberedAddress());
    return true;
}

void GcShutdown() {
    // A start that ended before the layer came up (the downloader's or the portal's) left
    // nothing to take down but the portal.
    if (!g_flushList) {
        GcPortalUnload();
        return;
    }
    GcDestroyRequests();
    if (g_frameFlush)
        EvtUnregisterHandler(EVT_FRAME, OnFrame);
    g_frameFlush = false;
    MsgFlushListFlushAll(g_flushList);
    GcSrvCloseAll();
    GcConnShutdown();
    GcPortalStartCleanup();
    GcSrvDestroyAll();
    GcConnWaitIdle();
    GcRequestSetServerOps(GC_SERVER_AUTH, nullptr);
    GcRequestSetServerOps(GC_SERVER_GAME, nullptr);
    GcUnregisterGameProtocol();
    GcUnregisterAuthProtocol();
    GcPortalUnload();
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
