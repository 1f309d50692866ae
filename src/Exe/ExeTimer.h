// Timers on the "ExeTimer" thread and the tick handlers of the I/O workers.
#pragma once
#include <cstdint>

struct PropContext;
struct ExeTimer;

// A timer callback returns its next delay in milliseconds, or EXE_TIMER_STOP.
using ExeTimerCallback = int32_t (*)(uintptr_t userData);
constexpr int32_t EXE_TIMER_STOP = -1;

enum : uint32_t {
    EXE_TIMER_SET_EARLIER = 1,  // ExeTimerSet: only move the due time earlier; -1 changes nothing
    EXE_TIMER_DESTROY_WAIT = 1, // ExeTimerDestroy: wait until its callback is not running
};

// Creates a timer due after delayMs (EXE_TIMER_STOP: created stopped). The timer is
// stored through *timer before its callback can run. The callback runs on the timer
// thread with the given property context current.
void ExeTimerCreate(ExeTimer ** timer, ExeTimerCallback callback, int32_t delayMs, uintptr_t userData,
                    PropContext * context);
void ExeTimerSet(ExeTimer * timer, int32_t delayMs, uint32_t flags);
// Queues the timer for destruction; the timer thread frees it.
void ExeTimerDestroy(ExeTimer * timer, uint32_t flags);
// Stops the timer thread and frees timers queued for destruction.
void ExeTimerShutdown(uint32_t timeLimitMs);

// A tick handler returns how long the worker may sleep (EXE_WAIT_FOREVER: until woken).
using ExeTickHandler = uint32_t (*)(uint32_t nowMs, uint32_t workerId);
// Starts the back end, then adds the handler.
void     ExeTimerAddTickHandler(ExeTickHandler handler);
void     ExeTimerRemoveTickHandler(ExeTickHandler handler);
// Calls every handler with waiting allowed; the smallest result, EXE_WAIT_FOREVER for none.
uint32_t ExeTimerRunTickHandlers(uint32_t nowMs, uint32_t workerId);

#ifdef OV_DEV
// Test seams: a replacement millisecond clock for the timer thread (null: the real one),
// a wake-up of the timer thread, and a timer's due time.
void     ExeTimerSetClockForTest(uint32_t (*clock)());
void     ExeTimerWakeForTest();
uint32_t ExeTimerGetDueForTest(const ExeTimer * timer);
#endif
