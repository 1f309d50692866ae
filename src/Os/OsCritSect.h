// Critical sections: the system's mutual exclusion (recursive for the owner).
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
