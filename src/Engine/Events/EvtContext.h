// The event system's per-thread state (property slot 3) and the pieces inside it.
#pragma once
#include "Base/rtl/BitArray.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtHandlers.h"
#include "Engine/Events/EvtQueue.h"
#include "Engine/Events/EvtRec.h"
#include "Engine/Events/EvtTimers.h"
#include "Os/OsCritSect.h"

#include <cstdint>
#include <memory>

struct PropContext;

constexpr unsigned EVT_PROP_SLOT = 3;

struct EvtContext {
    uint32_t flags = 0;
    PropContext * prop = nullptr;
    CEvtHandlerLists handlers;
    EvtQueue input;
    EvtQueue recorded;
    CEvtTimerHeap timers;

    // Scheduler node.
    bool scheduled = false;
    uint32_t due = 0;
    uint32_t sequence = 0;

    EvtFrameResult frameResult{};

    uint32_t lastTickMs = 0;
    uint32_t creationMs = 0;
    uint32_t clockMs = 0;
    uint32_t clockAtStartMs = 0;

    // Load over windows of 2,000 ms, measured in performance-counter ticks.
    uint64_t busyCurrent = 0;
    uint64_t busyPrevious = 0;
    uint32_t windowStartMs = 0;
    float load = 0.0f;

    uint64_t frameStamp = 0;    // counter value at the start of the last paced frame
    uint32_t mapId = 0;

    std::unique_ptr<CEvtPlayback> playback;

    COsCritSect lock;           // guards the signalled ids
    BitArray signalled{64};
    uint32_t waitingId = 0;

    uint32_t boundWorker = 0;

    std::unique_ptr<CEvtRecWriter> writer;
    wchar_t recordPath[EVT_RECORD_PATH_CHARS] = {};
    bool secretInput = false;   // typed keys are recorded blanked

    // Stream recorder: its sink and the writer whose blocks it sends at each tick end.
    std::unique_ptr<CEvtRecSink> stream;
    std::unique_ptr<CEvtRecWriter> streamWriter;
};

// Context internals shared by the event system's files.
namespace IEvt {

// The calling thread's context; asserts when the thread has none.
EvtContext * Current();
void Raise(EvtContext * context, uint32_t type, uint32_t size, const void * data, bool fromRecorded, bool live);
// The payload to record of an event raised while secret input is on: `data` itself, or `copy`
// filled with the blanked form of a typed key.
const void * BlankSecret(uint32_t type, uint32_t size, const void * data, uint8_t (&copy)[12]);
// Raises every queued input event in arrival order.
void DrainInput(EvtContext * context);
// Raises recorded events up to the next frame (playback).
void DispatchRecorded(EvtContext * context);
uint32_t NextDue(EvtContext * context);
void Destroy(EvtContext * context);
// Makes a fault inside a tick report its context and save its recording.
void InstallFaultHook();

// Scheduler state shared with contexts.
bool QuitRequested();
uint32_t NextSequence();
bool FrameCapOn();
uint64_t FramePeriodUs();
// Microseconds since a performance-counter stamp (capped for a stamp long past).
uint64_t UsSince(uint64_t stamp);
void OnStateCreated();
void OnStateDestroyed(EvtContext * context);

} // namespace IEvt
