/*
 * Keeps the list of tick handlers and runs them for the worker threads. Adding a handler first
 * starts the back end. Each run copies the list under the lock and calls the handlers outside it,
 * so a handler removed meanwhile may still be called from a copy already taken.
 */
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeTick.h"
#include "Exe/ExeTimer.h"
#include "Exe/ExeTls.h"
#include "Os/OsCritSect.h"

#include <algorithm>

namespace IExeTick {
struct Handlers {
    COsCritSect lock;
    TArray<ExeTickHandler> list{4};
};

// Built before main, so it outlives the shut-down that runs at exit.
Handlers s_handlers;

Handlers & TheHandlers() {
    return s_handlers;
}
} // namespace IExeTick

void ExeTimerAddTickHandler(ExeTickHandler handler) {
    ASSERT(handler);
    ExeIoStart();
    IExeTick::Handlers & h = IExeTick::TheHandlers();
    COsLock lock(h.lock);
    h.list.Push(handler);
}

void ExeTimerRemoveTickHandler(ExeTickHandler handler) {
    IExeTick::Handlers & h = IExeTick::TheHandlers();
    COsLock lock(h.lock);
    for (size_t i = 0; i < h.list.Count(); ++i) {
        if (h.list[i] == handler) {
            // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves
            // C, B. A handler added twice loses one entry per call.
            h.list[i] = h.list[h.list.Count() - 1];
            h.list.Pop();
            return;
        }
    }
}

uint32_t ExeTimerRunTickHandlers(uint32_t nowMs, uint32_t workerId) {
    IExeTick::Handlers & h = IExeTick::TheHandlers();
    PropSetContext(nullptr);

    // Handlers run on a snapshot, so they may add or remove handlers.
    ExeTickHandler local[8];
    ExeTickHandler * copy = local;
    h.lock.Enter();
    const size_t count = h.list.Count();
    if (count > std::size(local))
        copy = static_cast<ExeTickHandler *>(ALLOC(count * sizeof(ExeTickHandler), 0));
    MemCopy(copy, h.list.Data(), count * sizeof(ExeTickHandler));
    h.lock.Leave();

    // The shortest hint wins: 200 and 50 give 50. Without handlers the result stays
    // EXE_WAIT_FOREVER.
    uint32_t wait = EXE_WAIT_FOREVER;
    ExeIoSetWaitForbidden(false);
    for (size_t i = 0; i < count; ++i)
        wait = std::min(wait, copy[i](nowMs, workerId));
    // Forbids waiting again whatever the flag was on entry, as the workers expect.
    ExeIoSetWaitForbidden(true);

    if (copy != local)
        FREE(copy);
    PropSetContext(nullptr);
    return wait;
}

bool ExeTickHandlersEmpty() {
    IExeTick::Handlers & h = IExeTick::TheHandlers();
    COsLock lock(h.lock);
    return h.list.Count() == 0;
}
