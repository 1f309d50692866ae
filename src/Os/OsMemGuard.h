// Test seam: blocks that end at an inaccessible page, so a read or write past them faults.
#pragma once
#include <cstddef>

#ifdef OV_DEV
// `size` bytes (0 allowed) whose last byte lies just before a no-access page.
void * OsGuardedAlloc(size_t size);
void   OsGuardedFree(void * block);
#endif
