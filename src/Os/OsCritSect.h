// Critical sections (the system's mutual exclusion, recursive for the owner) and conditions waited for in them.
#pragma once
#include <cstdint>

struct OsCritSect {
    // Room for the platform's critical section record, checked where it is defined.
    alignas(8) unsigned char storage[48];
};

OsCritSect * OsCritSectInit(OsCritSect * section);
void         OsCritSectDelete(OsCritSect * section);
int          OsCritSectEnter(OsCritSect * section);
void         OsCritSectLeave(OsCritSect * section);

// A critical section that lives as long as its owner.
class COsCritSect {
public:
    COsCritSect() { OsCritSectInit(&m_section); }
    ~COsCritSect() { OsCritSectDelete(&m_section); }
    COsCritSect(const COsCritSect &) = delete;
    COsCritSect & operator=(const COsCritSect &) = delete;
    void Enter() { OsCritSectEnter(&m_section); }
    void Leave() { OsCritSectLeave(&m_section); }
    OsCritSect * Get() { return &m_section; }
private:
    OsCritSect m_section;
};

// A condition that threads wait for inside a critical section they have entered once. It needs no
// system object: waking a waiter costs far less than an event's set and wait.
struct OsCondition {
    // Room for the platform's condition record, checked where it is defined.
    alignas(8) unsigned char storage[8];
};

void OsConditionInit(OsCondition * condition);
// Leaves the section while it waits and enters it again; false when the time limit passed. A
// wait may also end without a wake-up, so callers test what they wait for again.
bool OsConditionWait(OsCondition * condition, OsCritSect * section, uint32_t timeLimitMs);
void OsConditionWakeOne(OsCondition * condition);
void OsConditionWakeAll(OsCondition * condition);

class COsCondition {
public:
    COsCondition() { OsConditionInit(&m_condition); }
    COsCondition(const COsCondition &) = delete;
    COsCondition & operator=(const COsCondition &) = delete;
    bool Wait(COsCritSect & section, uint32_t timeLimitMs) {
        return OsConditionWait(&m_condition, section.Get(), timeLimitMs);
    }
    void WakeOne() { OsConditionWakeOne(&m_condition); }
    void WakeAll() { OsConditionWakeAll(&m_condition); }
private:
    OsCondition m_condition;
};

// Holds a lock for a scope.
class COsLock {
public:
    explicit COsLock(COsCritSect & section) : m_section(section) { m_section.Enter(); }
    ~COsLock() { m_section.Leave(); }
    COsLock(const COsLock &) = delete;
    COsLock & operator=(const COsLock &) = delete;
private:
    COsCritSect & m_section;
};
