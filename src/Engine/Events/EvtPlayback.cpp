#include "Engine/Events/EvtContext.h"
#include "Base/rtl/EdError.h"

namespace IEvt {

namespace {

bool IsSignalled(EvtContext * context, uint32_t id) {
    COsLock hold(context->lock);
    return context->signalled.Test(id);
}

} // namespace

// Raises recorded events in order until a frame has been raised, the context waits for
// a signal, or the recorded queue is empty.
void DispatchRecorded(EvtContext * context) {
    CEvtQueueReader reader(&context->recorded);
    EvtRecord record;
    while (reader.Next(&record)) {
        switch (record.type) {
        case EVT_QUIT:
        case EVT_CREATE_DATA:
        case EVT_INPUT_END:
            continue;   // not replayed
        case EVT_FRAME:
            // Events posted live meanwhile come first.
            DrainInput(context);
            if (context->flags & EVT_CTX_QUITTING) {
                reader.PushBack();
                return;
            }
            Raise(context, record.type, record.size, record.payload, true, record.live);
            return;
        case EVT_SIGNAL: {
            ASSERT(record.size == 4);
            const uint32_t id = *static_cast<const uint32_t *>(record.payload);
            if (!IsSignalled(context, id)) {
                {
                    COsLock hold(context->lock);
                    context->waitingId = id;
                }
                reader.PushBack();
                return;
            }
            COsLock hold(context->lock);
            context->waitingId = 0;
            break;
        }
        default:
            break;
        }
        Raise(context, record.type, record.size, record.payload, true, record.live);
    }
}

} // namespace IEvt
