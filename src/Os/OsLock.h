// A lock object of the process: a waiter count, a semaphore and an auto-reset event.
#pragma once
#include <cstdint>

struct OsLock {
    uint32_t waiters;
    void * semaphore;  // initial count 0, at most 1,024
    void * event;
};

void OsLockInit(OsLock * lock);
// Destroying a lock that has waiters is a programming error.
void OsLockDestroy(OsLock * lock);

// The process-wide lock while a COsProcessLock lives (the process entry holds one); else null.
OsLock * OsGetProcessLock();

class COsProcessLock {
public:
    COsProcessLock();
    ~COsProcessLock();
    COsProcessLock(const COsProcessLock &) = delete;
    COsProcessLock & operator=(const COsProcessLock &) = delete;
};
