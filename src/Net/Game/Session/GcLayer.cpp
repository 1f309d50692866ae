#include "Net/Game/Session/GcLayer.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeTime.h"

#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcRequest.h"
#include "Net/Msg/Msg.h"

#include <cmath>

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

// Sends what the connections queued once the list's interval has passed since the last flush.
void FlushWhenDue() {
    // The trace's clocks bracket the decision: a held flush's before it, a sent one's after it.
    [[maybe_unused]] const uint32_t before = ExeTimeGetMs();
    const double next = MsgFlushListTimeToNext(g_flushList);
    if (next > 0) {
#ifdef OV_DEV
        if (std::isfinite(next))
            LogPrintA(0, "trace gc flush held at %u ms", before);
#endif
        return;
    }
    [[maybe_unused]] const uint32_t start = ExeTimeGetMs();
    MsgFlushListFlushAll(g_flushList);
#ifdef OV_DEV
    // The end is the latest the next interval counts from.
    LogPrintA(0, "trace gc flush sent at %u ms until %u ms", start, ExeTimeGetMs());
#endif
}

// The program's frames send what the connections queued, at most once per interval; the
// interval stays the one the in-game view or the root frame last set from the server's value.
void OnFrame(const EvtDispatch *, const void *) {
    if (g_flushList)
        FlushWhenDue();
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
    FlushWhenDue();
}

#ifdef OV_DEV
void GcTestStart(uint16_t port) {
    Start(port);
}

void GcTraceOutput(const char * where) {
    ASSERT(where);
    const bool waiting = g_flushList && std::isfinite(MsgFlushListTimeToNext(g_flushList));
    LogPrintA(0, "trace %s at %u ms, output %s", where, ExeTimeGetMs(), waiting ? "waiting" : "none");
}
#endif
