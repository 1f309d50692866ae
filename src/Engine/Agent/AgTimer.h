// The agent clocks: the authoritative clock (the server's time) and the display clock (the
// frames' time), each with its queue of timer objects.
#pragma once
#include "Base/rtl/PriQ.h"

#include <cstdint>

// The clocks, numbered as the agent tables they belong to.
enum AgClockId : uint32_t {
    AG_CLOCK_AUTH    = 0,
    AG_CLOCK_DISPLAY = 1,
};

// An object fired by its clock when its due time comes; equal due times fire by ascending key
// (for an agent, its id).
class CAgTimerObject {
public:
    explicit CAgTimerObject(uint32_t key = 0) { m_node.sequence = key; }
    virtual ~CAgTimerObject() = default;
    CAgTimerObject(const CAgTimerObject &) = delete;
    CAgTimerObject & operator=(const CAgTimerObject &) = delete;

    // Runs with the object already out of its queue; it may schedule itself again.
    virtual void OnTimer() = 0;

    bool     IsQueued() const { return m_node.queue != nullptr; }
    uint32_t Due() const { return m_node.priority; }
    uint32_t Key() const { return m_node.sequence; }

    // Queue, heap position, due time and key; leaves the queue when the object is deleted.
    CPriQNode m_node;
};

// The authoritative time in ms.
uint32_t AgGetTime();
// Queues the object at `due` on the authoritative clock, or moves it there when it is queued.
// `due` must not lie before now.
void     AgTimerSchedule(CAgTimerObject * object, uint32_t due);
// The same on the display clock.
void     AgTimerScheduleDisplay(CAgTimerObject * object, uint32_t due);
// Takes the object out of its clock's queue when it is queued.
void     AgTimerUnschedule(CAgTimerObject * object);
// Runs a clock forward by ms (below 2^31), firing due timers in order and delivering the queued
// agent events; answers the ms until the next due timer, or -1 when none is queued.
int32_t  AgTimerRun(AgClockId clock, uint32_t ms);
// Moves every queued due time of a clock by (t - now) and sets its now to t.
void     AgClockSet(AgClockId clock, uint32_t t);
