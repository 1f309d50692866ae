/*
 * Entry points through which the program reaches event contexts. Two calls create and schedule a
 * context, live or from a log, and expect a thread without a property context; the handler, timer
 * and quit calls act on the calling thread's current context. Posts and signals name their target
 * instead: they normally change its queues or signal bits, then wake it where its flags call for
 * that.
 */
#include "Engine/Events/EvtContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Exe/ExeTls.h"

void EvtRunMain(EvtHandler startHandler, uint32_t payloadSize, const void * startPayload,
                const wchar_t recordPath[]) {
    ASSERT(!PropGetContext());
    ASSERT(startHandler);
    EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, startHandler, payloadSize,
                                            startPayload, nullptr, nullptr, recordPath);
    EvtContextSchedule(context);
}

bool EvtRunPlayback(EvtHandler startHandler, const wchar_t playbackPath[]) {
    ASSERT(!PropGetContext());
    ASSERT(startHandler && playbackPath);
    CEvtPlayback * playback = EvtFileCreate(playbackPath);
    if (!playback)
        return false;
    EvtContext * context = EvtContextCreate(EVT_CTX_PLAYBACK_KIND, nullptr, 0, 0, startHandler, 0, nullptr,
                                            playback, nullptr, nullptr);
    // Scheduling is refused once quit was requested, so the context is destroyed here. The result
    // is still true, since the log itself could be read.
    if (!EvtContextSchedule(context))
        IEvt::Destroy(context);
    return true;
}

EvtContext * EvtGetCurrentContext() {
    ASSERT(PropGetContext());
    return static_cast<EvtContext *>(PropGetSlot(EVT_PROP_SLOT));
}

int EvtIsPlayback() {
    auto * context = static_cast<EvtContext *>(PropGetSlot(EVT_PROP_SLOT));
    ASSERT(context);
    return context && (context->flags & EVT_CTX_PLAYBACK) ? 1 : 0;
}

void EvtSetContextMapId(uint32_t mapId) {
    IEvt::Current()->mapId = mapId;
}

void EvtPlaybackNoWait() {
    IEvt::Current()->flags |= EVT_CTX_NO_REAL_TIME;
}

void EvtEndCurrentContext() {
    EvtContext * context = IEvt::Current();
    EvtQueuePush(&context->input, EVT_QUIT, 0, nullptr, 0, nullptr, true);
    EvtContextWake(context);
}

void EvtSignalId(uint32_t id, EvtContext * context) {
    ASSERT(context);
    // Outside playback the id is only queued for the recording, with no wake.
    if (!(context->flags & EVT_CTX_PLAYBACK)) {
        EvtQueuePush(&context->input, EVT_SIGNAL, sizeof(id), &id, 0, nullptr, true);
        return;
    }
    bool wake = false;
    {
        // The bit is set and waitingId compared under one lock, so both belong to the same moment;
        // the wake follows after the lock is released.
        COsLock hold(context->lock);
        BitArraySetBits(&context->signalled, id, 1, 1);
        wake = context->waitingId == id;
    }
    if (wake)
        EvtContextWake(context);
}

void EvtRegisterHandler(uint32_t type, EvtHandler handler, int32_t priority) {
    ASSERT(type <= EVT_REGISTER_MAX_TYPE);
    ASSERT(handler);
    IEvt::Current()->handlers.Register(type, handler, priority);
}

void EvtUnregisterHandler(uint32_t type, EvtHandler handler) {
    ASSERT(type <= EVT_REGISTER_MAX_TYPE);
    ASSERT(handler);
    IEvt::Current()->handlers.Unregister(type, handler);
}

void EvtAddTimer(EvtHandler callback, uintptr_t userValue, float delaySeconds) {
    ASSERT(callback);
    ASSERT(delaySeconds >= 0.0f);
    EvtContext * context = IEvt::Current();
    // The delay counts from the context's own clock and is cut to whole milliseconds: 0.25 s is
    // 250, anything under 0.001 s is 0.
    context->timers.Add(callback, userValue, context->clockMs, uint32_t(delaySeconds * 1000.0f));
    if (!(context->flags & (EVT_CTX_THREAD_BOUND | EVT_CTX_PLAYBACK)))
        EvtContextWake(context);
}

void EvtRemoveTimer(EvtHandler callback, uintptr_t userValue) {
    ASSERT(callback);
    IEvt::Current()->timers.Remove(callback, userValue);
}

int EvtPostMulti(EvtContext * context, uint32_t key, uint32_t messageId, uint32_t pieces, const uint32_t sizes[],
                 const void * const data[]) {
    ASSERT(context);
    // During playback the log already holds what other modules post without a key.
    if ((context->flags & EVT_CTX_PLAYBACK) && key == 0)
        return 1;
    // Keyed messages are queued even in playback. A closed queue gives 0, and then nothing is
    // woken.
    if (!EvtQueuePostApp(&context->input, key, messageId, pieces, sizes, data))
        return 0;
    if (!(context->flags & EVT_CTX_THREAD_BOUND))
        EvtContextWake(context);
    return 1;
}

int EvtPost(EvtContext * context, uint32_t key, uint32_t messageId, uint32_t bytes, const void * data) {
    const void * const pieces[] = {data};
    return EvtPostMulti(context, key, messageId, 1, &bytes, pieces);
}

// Fills the recorded queue, not the input queue that EvtPost uses, and on success wakes the
// context whatever its flags.
int EvtPostRecorded(EvtContext * context, const void * buffer, uint32_t * length) {
    ASSERT(context && buffer && length);
    if (!EvtQueueAppendRecorded(&context->recorded, buffer, length))
        return 0;
    EvtContextWake(context);
    return 1;
}
