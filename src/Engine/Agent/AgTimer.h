// The authoritative agent clock and its timer queue.
#pragma once
#include "Base/rtl/PriQ.h"

#include <cstdint>

// An object fired by the clock when its due time comes; equal due times fire by ascending key.
class CAgTimerObject {
public:
    explicit CAgTimerObject(uint32_t key = 0) : m_key(key) {}
    virtual ~CAgTimerObject() = default;
    CAgTimerObject(const CAgTimerObject &) = delete;
    CAgTimerObject & operator=(const CAgTimerObject &) = delete;

    virtual void OnTimer() = 0;

    bool     IsQueued() const { return m_node.queue != nullptr; }
    uint32_t Due() const { return m_node.priority; }
    uint32_t Key() const { return m_key; }

    CPriQNode m_node;   // leaves the queue when the object is deleted

private:
    uint32_t m_key;
};

// The authoritative time in ms.
uint32_t AgGetTime();
// Queues the object at `due` (never before now), or moves it there when it is queued.
void     AgTimerSchedule(CAgTimerObject * object, uint32_t due);
// Takes the object out of the queue when it is queued.
void     AgTimerUnschedule(CAgTimerObject * object);
// Runs the authoritative clock forward by ms, firing due timers in order; answers the ms until
// the next due timer, or -1 when none is queued.
int32_t  AgTimerRun(uint32_t ms);
// Moves every queued due time by (t - now) and sets now to t.
void     AgClockSet(uint32_t t);
