#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeTick.h"
#include "Exe/ExeTimer.h"
#include "Os/OsCritSect.h"

#include <algorithm>

namespace IExeTick {
struct Handlers {
    COsCritSect lock;
    Array<ExeTickHandler> list;
};

Handlers & TheHandlers() {
    static Handlers s_handlers;
    return s_handlers;
}
} // namespace IExeTick

void ExeTimerAddTickHandler(ExeTickHandler handler) {
    ASSERT(handler);
    ExeIoStart();
    IExeTick::Handlers & h = IExeTick::TheHandlers();
    COsLock lock(h.lock);
    h.list.Append(handler);
}

void ExeTimerRemoveTickHandler(ExeTickHandler handler) {
    IExeTick::Handlers & h = IExeTick::TheHandlers();
    COsLock lock(h.lock);
    for (unsigned i = 0; i < h.list.Count(); ++i) {
        if (h.list[i] == handler) {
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
    const unsigned count = h.list.Count();
    if (count > std::size(local))
        copy = static_cast<ExeTickHandler *>(ALLOC(count * sizeof(ExeTickHandler), 0));
    for (unsigned i = 0; i < count; ++i)
        copy[i] = h.list[i];
    h.lock.Leave();

    uint32_t wait = EXE_WAIT_FOREVER;
    ExeIoSetWaitForbidden(false);
    for (unsigned i = 0; i < count; ++i)
        wait = std::min(wait, copy[i](nowMs, workerId));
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
