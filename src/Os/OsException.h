// Helpers of the event loop's guarded call: stepping over stray breakpoints and re-arming the
// stack's guard page after a stack overflow was caught.
#pragma once
#include <cstddef>
#include <cstdint>

struct _EXCEPTION_POINTERS;

// Any exception but a breakpoint goes to the handler; so does a breakpoint at an int3 followed
// by ret or another int3 (a function of padding). Any other breakpoint (one int3 inside code, or
// an address that cannot be read) is stepped over and execution continues.
int  OsBreakpointFilter(_EXCEPTION_POINTERS * pointers);
// After a stack overflow: commits a guard block just below the current stack page. False for
// other exceptions, when the block would reach the bottom page of the stack, or on failure.
bool OsResetStackGuard(uint32_t exceptionCode);

// The block OsResetStackGuard re-arms: the stack guarantee rounded up to pages plus a page (at
// least two pages), ending at the page of position. False when it would start below the
// allocation's base plus one page.
bool OsStackGuardBlock(uintptr_t position, uintptr_t allocationBase, size_t pageSize, size_t guarantee,
                       uintptr_t * start, size_t * size);

#ifdef OV_DEV
// Test seam: the filter's answer for an exception of that code at that address; ip receives the
// instruction pointer after the call.
int  OsBreakpointFilterForTest(uint32_t code, const void * address, uintptr_t * ip);
// Test seam: runs the procedure with the filter as a first-chance handler (a stepped-over
// breakpoint continues; everything else is left to the other handlers).
void OsRunWithBreakpointFilterForTest(void (*procedure)());
#endif
