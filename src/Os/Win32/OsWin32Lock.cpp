/*
 * Creates and closes the semaphore and event behind an OsLock, and offers one process-wide lock
 * that exists as long as a COsProcessLock object does.
 */
#include "Os/OsLock.h"
#include "Base/rtl/EdError.h"

#include <windows.h>

namespace IOsLock {
constexpr LONG MAX_WAITERS = 1024;
OsLock s_process;
bool s_created = false;
} // namespace IOsLock

void OsLockInit(OsLock * lock) {
    ASSERT(lock);
    lock->waiters = 0;
    lock->semaphore = CreateSemaphoreW(nullptr, 0, IOsLock::MAX_WAITERS, nullptr);
    // Auto-reset and unsignalled, so each set releases one waiter.
    lock->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT(lock->semaphore && lock->event);
}

void OsLockDestroy(OsLock * lock) {
    ASSERT(lock);
    ASSERT(!lock->waiters);
    CloseHandle(lock->semaphore);
    CloseHandle(lock->event);
    lock->semaphore = lock->event = nullptr;
}

OsLock * OsGetProcessLock() {
    return IOsLock::s_created ? &IOsLock::s_process : nullptr;
}

COsProcessLock::COsProcessLock() {
    ASSERT(!IOsLock::s_created);
    OsLockInit(&IOsLock::s_process);
    IOsLock::s_created = true;
}

COsProcessLock::~COsProcessLock() {
    // Cleared first, so OsGetProcessLock returns null before the handles are closed.
    IOsLock::s_created = false;
    OsLockDestroy(&IOsLock::s_process);
}
