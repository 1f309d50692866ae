#include "Os/OsLock.h"
#include "Base/rtl/EdError.h"

#include <windows.h>

namespace IOsLock {
constexpr LONG MAX_WAITERS = 1024;
} // namespace IOsLock

void OsLockInit(OsLock * lock) {
    ASSERT(lock);
    lock->waiters = 0;
    lock->semaphore = CreateSemaphoreW(nullptr, 0, IOsLock::MAX_WAITERS, nullptr);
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
