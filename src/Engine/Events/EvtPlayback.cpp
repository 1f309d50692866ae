#include "Engine/Events/EvtContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

namespace IEvt {

namespace {

bool IsSignalled(EvtContext * context, uint32_t id) {
    COsLock hold(context->lock);
    return context->signalled.Test(id);
}

// The start event comes first, once: the clock starts there. Only records that are not
// replayed may precede it.
bool InOrder(const EvtContext * context, uint32_t type) {
    if (context->flags & EVT_CTX_STARTED)
        return type != EVT_START;
    return type == EVT_START || type == EVT_QUIT || type == EVT_CREATE_DATA || type == EVT_INPUT_END;
}

// The rest of the log is not played.
void Abandon(EvtContext * context, CEvtQueueReader & reader) {
    LogPrintA(LOG_LEVEL_ERROR, "Event log file invalid");
    EvtRecord record;
    while (reader.Next(&record)) {
    }
    context->playback.reset();
}

} // namespace

// Raises recorded events in order until a frame has been raised, the context waits for
// a signal, or the recorded queue is empty.
void DispatchRecorded(EvtContext * context) {
    CEvtQueueReader reader(&context->recorded);
    EvtRecord record;
    while (reader.Next(&record)) {
        if (!InOrder(context, record.type))
            return Abandon(context, reader);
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
