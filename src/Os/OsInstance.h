// The single-instance guard: a named mutex per window title, and the search for the running
// instance's window to bring it to the front.
#pragma once
#include <cstdint>

// False: no other instance runs (this process now holds the mutex for the rest of its life).
// True: another one runs; notFound is 0 when its window was brought to the front, 1 when no
// such window appeared in time or the mutex could not be opened.
bool OsActivateExistingInstance(const char title[], uint32_t * notFound);

#ifdef OV_DEV
// Test seam: how long the guard waits for the other instance's window (60 s normally).
void OsInstanceSetWaitForTest(uint32_t ms);
#endif
