/*
 * Implements locks and condition variables on the Win32 ones, which are built in place inside the
 * storage of the portable types. The Native helpers reinterpret that storage, so an object has to
 * be initialised before use and must not be moved or copied afterwards.
 */
#include "Os/OsCritSect.h"

#include <windows.h>

// The portable types reserve raw storage without knowing the Win32 ones; these checks stop the
// build if it is too small or badly aligned.
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(OsCritSect::storage));
static_assert(alignof(CRITICAL_SECTION) <= alignof(OsCritSect));
static_assert(sizeof(CONDITION_VARIABLE) <= sizeof(OsCondition::storage));
static_assert(alignof(CONDITION_VARIABLE) <= alignof(OsCondition));

namespace IOsCritSect {
CRITICAL_SECTION * Native(OsCritSect * section) {
    return reinterpret_cast<CRITICAL_SECTION *>(section->storage);
}

CONDITION_VARIABLE * Native(OsCondition * condition) {
    return reinterpret_cast<CONDITION_VARIABLE *>(condition->storage);
}
} // namespace IOsCritSect

OsCritSect * OsCritSectInit(OsCritSect * section) {
    InitializeCriticalSection(IOsCritSect::Native(section));
    return section;
}

void OsCritSectDelete(OsCritSect * section) {
    DeleteCriticalSection(IOsCritSect::Native(section));
}

int OsCritSectEnter(OsCritSect * section) {
    EnterCriticalSection(IOsCritSect::Native(section));
    return 0;
}

void OsCritSectLeave(OsCritSect * section) {
    LeaveCriticalSection(IOsCritSect::Native(section));
}

void OsConditionInit(OsCondition * condition) {
    InitializeConditionVariable(IOsCritSect::Native(condition));
}

// The caller must hold the section. It is released during the sleep and held again on return, also
// after a timeout, which gives false. Wake-ups can be spurious, so the awaited state has to be
// tested again.
bool OsConditionWait(OsCondition * condition, OsCritSect * section, uint32_t timeLimitMs) {
    return SleepConditionVariableCS(IOsCritSect::Native(condition), IOsCritSect::Native(section), timeLimitMs);
}

void OsConditionWakeOne(OsCondition * condition) {
    WakeConditionVariable(IOsCritSect::Native(condition));
}

void OsConditionWakeAll(OsCondition * condition) {
    WakeAllConditionVariable(IOsCritSect::Native(condition));
}
