/*
 * Creates, ticks and destroys event contexts, each living in slot 3 of its own property context. A
 * tick makes that property context current, lets a thread-bound context pump OS input into its
 * queue, and then takes one branch: quit, recorded events, the end of a playback, a running frame,
 * or waiting for the start event. The branches end in Raise, which applies the event's built-in
 * effect, records it and only then calls the handlers. NextDue works out from the state a tick
 * leaves behind when the next one should run. A tick that ends with the quitting flag set destroys
 * the context.
 */
#include "Engine/Events/EvtContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Events/EvtInput.h"
#include "Exe/ExeTime.h"
#include "Os/OsTime.h"

#include <cstring>
#include <cwchar>

namespace IEvt {

#ifdef OV_DEV
// Called in Raise after the event's built-in effect and before recording, with the payload as
// raised, not its blanked form.
EvtTraceHook s_traceHook;
#endif

void * CreateState() {
    auto * context = new EvtContext;
    OnStateCreated();
    return context;
}

void DestroyState(void * value) {
    auto * context = static_cast<EvtContext *>(value);
    OnStateDestroyed(context);
}

// Registers the slot callbacks during static initialisation. EvtContextCreate allocates no state
// itself: it expects Current to find one as soon as the new property context is set.
const bool s_registered = [] {
    PropRegisterSlotCreate(EVT_PROP_SLOT, CreateState);
    PropRegisterSlotDestroy(EVT_PROP_SLOT, DestroyState);
    return true;
}();

EvtContext * Current() {
    auto * context = static_cast<EvtContext *>(PropGetSlot(EVT_PROP_SLOT));
    ASSERT(context);
    return context;
}

// Hands a raised event to a writer; a refused record ends that recording for the rest of the run.
void Record(std::unique_ptr<CEvtRecWriter> & writer, uint32_t type, uint32_t size, const void * data, bool live) {
    // A missing writer counts as success, so a stopped recording is reported once and not for each
    // later event.
    if (!writer || writer->Write(type, size, data, live))
        return;
    LogPrintA(LOG_LEVEL_ERROR, "Event log recording stopped: the log reached its limit of %u bytes", EVT_REC_LIMIT);
    writer.reset();
}

// Recording comes before dispatch, so an event raised by a handler is logged after the event that
// caused it.
void Raise(EvtContext * context, uint32_t type, uint32_t size, const void * data, bool fromRecorded, bool live) {
    ASSERT(type < EVT_TYPE_COUNT);
    ASSERT(!size || data);
    IEvtInput::OnRaise(type, size, data);
    EvtFrameResult * result = nullptr;
    switch (type) {
    case EVT_CLOCK_STEP:
        ASSERT(size == 4);
        context->clockMs = TimeAdvanceThreadClock(*static_cast<const uint32_t *>(data));
        break;
    // Timers fire against the clock that the preceding EVT_CLOCK_STEP set. The pair and the idle
    // period are reset each time, so a longer or shorter idle period must be requested again in
    // every frame. Only this event gives handlers a result to fill.
    case EVT_FRAME:
        context->timers.Fire(context->clockMs);
        context->frameResult.pair[0] = context->frameResult.pair[1] = 0;
        context->frameResult.idlePeriodMs = EVT_IDLE_PERIOD_MS;
        result = &context->frameResult;
        break;
    // The started flag lets the tick run frames. The header is copied out because the payload need
    // not be aligned for it.
    case EVT_START: {
        ASSERT(size >= sizeof(EvtStartHeader));
        EvtStartHeader header;
        std::memcpy(&header, data, sizeof(header));
        TimeSetThreadClock(header.clockMs, header.fileTime);
        context->clockMs = context->clockAtStartMs = header.clockMs;
        context->flags |= EVT_CTX_STARTED;
        break;
    }
    case EVT_QUIT:
        context->flags |= EVT_CTX_QUITTING;
        // Nothing posted from now on can be delivered.
        EvtQueueSetFlag(&context->input, EVT_QUEUE_CLOSED, true);
        break;
    case EVT_INPUT_END:
        context->flags |= EVT_CTX_INPUT_END_RAISED;
        break;
    // Compares a logged pair with the one the last EVT_FRAME produced here: {5, 9} against {5, 8}
    // dispatches {5, 9, 5, 8}. The mismatch goes straight to the handlers, so it is not itself
    // recorded. A live tick passes the context's own pair, which matches.
    case EVT_FRAME_RESULT: {
        ASSERT(size == 8);
        uint32_t pairs[4];
        std::memcpy(pairs, data, 8);
        pairs[2] = context->frameResult.pair[0];
        pairs[3] = context->frameResult.pair[1];
        if (pairs[0] != pairs[2] || pairs[1] != pairs[3])
            context->handlers.Dispatch(fromRecorded ? EVT_DISPATCH_PLAYED_BACK : 0, EVT_FRAME_MISMATCH,
                                       sizeof(pairs), pairs, nullptr);
        break;
    }
    default:
        break;
    }
#ifdef OV_DEV
    if (s_traceHook)
        s_traceHook(context, type, size, data);
#endif
    uint8_t blanked[12];
    // Only the recorders see the blanked copy; handlers still get `data`. The pointer comparison
    // further down uses the difference to set the secret flag.
    const void * recorded = context->secretInput ? IEvt::BlankSecret(type, size, data, blanked) : data;
    if (context->recordPath[0]) {
        // Clearing the path or the stream along with its writer keeps the two in step: later
        // events skip the recorder, and the tick can use streamWriter whenever stream is set.
        Record(context->writer, type, size, recorded, live);
        if (!context->writer)
            context->recordPath[0] = 0;
    }
    if (context->stream) {
        Record(context->streamWriter, type, size, recorded, live);
        if (!context->streamWriter)
            context->stream.reset();
    }
    // These two are recorded but never reach handlers, and they leave the origin flags of the
    // previous event in place.
    if (type == EVT_SIGNAL || type == EVT_FRAME_RESULT)
        return;
    context->flags &= ~(EVT_CTX_FROM_RECORDED | EVT_CTX_LIVE);
    context->flags |= (fromRecorded ? EVT_CTX_FROM_RECORDED : 0) | (live ? EVT_CTX_LIVE : 0);
    const uint32_t flags = (fromRecorded ? EVT_DISPATCH_PLAYED_BACK : 0) | (live ? EVT_DISPATCH_LIVE : 0) |
                           (recorded != data ? EVT_DISPATCH_SECRET : 0);
    context->handlers.Dispatch(flags, type, size, data, result);
}

void DrainInput(EvtContext * context) {
    CEvtQueueReader reader(&context->input);
    EvtRecord record;
    while (reader.Next(&record)) {
        Raise(context, record.type, record.size, record.payload, false, record.live);
        // The start payload may carry credentials: nothing keeps them once its handlers ran.
        if (record.type == EVT_START)
            MemWipe(const_cast<void *>(record.payload), record.size);
    }
}

// Gives the time of the next tick, counted from the start of the last one. The first test that
// applies wins, so their order sets the priority.
uint32_t NextDue(EvtContext * context) {
    const uint32_t now = context->lastTickMs;
    if (context->flags & EVT_CTX_THREAD_BOUND) {
        // With a period of 16000 us and 10500 us elapsed, 5500 / 1000 gives a tick 5 ms from now;
        // the fraction is dropped.
        if (FrameCapOn()) {
            uint64_t elapsed = UsSince(context->frameStamp);
            if (FramePeriodUs() > elapsed)
                return now + uint32_t((FramePeriodUs() - elapsed) / 1000);
        }
        return now;
    }
    const uint32_t idle = context->frameResult.idlePeriodMs;
    if (QuitRequested())
        return now;
    // Such a context ignores queues and timers and simply sleeps for the idle period its last
    // frame asked for.
    if (context->flags & EVT_CTX_REAL_TIME_WAIT)
        return now + idle;
    // Zero means no wait. Until the awaited id is signalled the context only polls at the default
    // period, even with events queued.
    if (context->waitingId) {
        COsLock hold(context->lock);
        if (!context->signalled.Test(context->waitingId))
            return now + EVT_IDLE_PERIOD_MS;
    }
    if (!EvtQueueIsEmpty(&context->recorded))
        return now;
    if (context->playback)
        return now + EVT_IDLE_PERIOD_MS;
    if (!EvtQueueIsEmpty(&context->input))
        return now;
    if (!context->timers.Empty()) {
        // The signed difference survives clock wrap: due 0x10 with the clock at 0xFFFFFFF0 gives
        // 32 ms. A timer further off than the idle period does not delay the next tick.
        const int32_t wait = int32_t(context->timers.EarliestDue() - context->clockMs);
        if (wait <= 0)
            return now;
        if (uint32_t(wait) < idle)
            return now + uint32_t(wait);
    }
    return now + idle;
}

// The context is gone on return, so callers must not touch it again. Only a thread-bound context
// saves its log here.
void Destroy(EvtContext * context) {
    if ((context->flags & EVT_CTX_THREAD_BOUND) && context->writer && context->recordPath[0] &&
        !context->writer->Save(context->recordPath))
        LogPrintA(LOG_LEVEL_ERROR, "Event log '%ls' could not be saved", context->recordPath);
    // The property context's destructors free the event state (slot 3) as well.
    PropContextDestroy(context->prop);
}

} // namespace IEvt

// Takes ownership of `playback` and `stream`. The create handler runs before this returns, while
// the start event is only queued for the first tick; a playback context queues none.
EvtContext * EvtContextCreate(uint32_t flags, EvtHandler createHandler, uint32_t createData, uint32_t mapId,
                              EvtHandler startHandler, uint32_t payloadSize, const void * startPayload,
                              CEvtPlayback * playback, CEvtRecSink * stream, const wchar_t recordPath[]) {
    ASSERT(!payloadSize || startPayload);
    PropContext * prop = PropContextCreate((flags & EVT_CTX_THREAD_BOUND) ? uint32_t(PROP_CONTEXT_INTERACTIVE) : 0u);
    ASSERT(prop);
    IEvt::InstallFaultHook();
    PropContext * previous = PropGetContext();
    PropSetContext(prop);
    EvtContext * context = IEvt::Current();
    context->frameResult.idlePeriodMs = EVT_IDLE_PERIOD_MS;
    context->flags = flags;
    context->prop = prop;
    const uint32_t now = TimeGetRealMs();
    context->lastTickMs = context->creationMs = context->windowStartMs = now;
    context->mapId = mapId;
    const bool live = !(flags & EVT_CTX_PLAYBACK);
    EvtQueueSetFlag(&context->input, EVT_QUEUE_MARK_LIVE, live);
    context->sequence = IEvt::NextSequence();
    context->due = now;
    if (recordPath && recordPath[0]) {
        // The last element keeps its initial zero, so a path that is cut short still ends
        // properly.
        std::wcsncpy(context->recordPath, recordPath, EVT_RECORD_PATH_CHARS - 1);
        context->writer = std::make_unique<CEvtRecWriter>(EVT_REC_LIMIT);
    }
    if (playback) {
        context->playback.reset(playback);
        playback->Attach(context);
    }
    if (stream) {
        context->stream.reset(stream);
        context->streamWriter = std::make_unique<CEvtRecWriter>(EVT_REC_LIMIT);
        stream->Attach(context);
    }
    if (createHandler) {
        context->handlers.Register(EVT_CREATE_DATA, createHandler, 0);
        IEvt::Raise(context, EVT_CREATE_DATA, sizeof(createData), &createData, false, true);
    }
    if (startHandler)
        context->handlers.Register(EVT_START, startHandler, 0);
    if (live) {
        // The header carries the payload's length because both travel as one event. The event
        // clock starts at the creation time.
        const EvtStartHeader header{ExeTimeGetFileTime(), context->lastTickMs, payloadSize};
        EvtQueuePush(&context->input, EVT_START, sizeof(header), &header, payloadSize, startPayload, true);
    }
    PropSetContext(previous);
    return context;
}

// Returns 1 while the context lives and 0 once it has been destroyed.
int EvtContextTick(EvtContext * context, uint32_t nowMs) {
    ASSERT(context);
    // Load is the busy share of the window just closed: 500 ms of work gives 500 / 2000 = 0.25.
    if (nowMs - context->windowStartMs > 2000) {
        context->busyPrevious = context->busyCurrent;
        context->busyCurrent = 0;
        context->windowStartMs = nowMs;
        context->load = float(OsTimeTicksToMs(context->busyPrevious)) / 2000.0f;
    }
    const uint64_t busyStart = OsTimeGetTicks();
    const int32_t sinceLast = int32_t(nowMs - context->lastTickMs);
    // Clamps the step: -3 becomes 0, 16 stays 16 and 700000 becomes 600000, so neither an earlier
    // `nowMs` nor a long stall upsets the event clock.
    const uint32_t elapsed = sinceLast < 1 ? 0 : sinceLast > 599999 ? 600000 : uint32_t(sinceLast);
    context->lastTickMs = nowMs;
    PropSetContext(context->prop);
    if (context->flags & EVT_CTX_THREAD_BOUND)
        EvtPumpOsInput(&context->input, !(context->flags & EVT_CTX_PLAYBACK));

    const bool live = !(context->flags & EVT_CTX_PLAYBACK);
    if (IEvt::QuitRequested()) {
        IEvt::Raise(context, EVT_QUIT, 0, nullptr, false, live);
    } else if (context->playback || !EvtQueueIsEmpty(&context->recorded)) {
        IEvt::DispatchRecorded(context);
        if (context->playback && !context->playback->Feed())
            context->playback.reset();
    } else if (context->flags & EVT_CTX_PLAYBACK) {
        if (context->flags & EVT_CTX_QUIT_AT_INPUT_END)
            IEvt::Raise(context, EVT_QUIT, 0, nullptr, false, live);
        else if (!(context->flags & EVT_CTX_INPUT_END_RAISED))
            IEvt::Raise(context, EVT_INPUT_END, 0, nullptr, false, live);
    } else if (context->flags & EVT_CTX_STARTED) {
        // The clock moves first so that input handlers see this tick's time. A quit found in the
        // input suppresses the frame. The result follows its frame in the log, where a playback
        // can check it.
        IEvt::Raise(context, EVT_CLOCK_STEP, sizeof(elapsed), &elapsed, false, live);
        IEvt::DrainInput(context);
        if (!(context->flags & EVT_CTX_QUITTING)) {
            IEvt::Raise(context, EVT_FRAME, sizeof(elapsed), &elapsed, false, live);
            IEvt::Raise(context, EVT_FRAME_RESULT, sizeof(context->frameResult.pair), context->frameResult.pair,
                        false, live);
        }
    } else {
        // Delivers the queued start event; frames begin with the next tick.
        IEvt::DrainInput(context);
    }

    // Sent before any destruction, so the events of the final tick reach the sink too.
    if (context->stream)
        context->streamWriter->Stream(context->stream.get());

    if (context->flags & EVT_CTX_QUITTING) {
        IEvt::Destroy(context);
        return 0;
    }
    context->busyCurrent += OsTimeGetTicks() - busyStart;
    return 1;
}

#ifdef OV_DEV
void EvtDevSetTraceHook(EvtTraceHook hook) {
    IEvt::s_traceHook = hook;
}

uint32_t EvtTestContextFlags(const EvtContext * context) {
    return context->flags;
}

uint32_t EvtDevBoundWorker(const EvtContext * context) {
    return context->boundWorker;
}
#endif
