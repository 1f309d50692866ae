// Scratch memory: freed buffers of up to 64 KiB are kept process-wide and handed out again,
// largest first, instead of going to the heap each time.
#pragma once
#include <cstddef>

constexpr size_t SPACE_MAX_KEPT = 65536;

// At least size bytes (size > 0); the first size bytes zeroed when asked.
void * SpaceAlloc(size_t size, bool zero);
// The buffer must have come from SpaceAlloc and be in use.
void   SpaceFree(void * buffer);

#ifdef OV_DEV
// Test seams: the recorded size of a buffer in use, the number of kept free buffers, and the
// release of every kept free buffer to the heap.
size_t SpaceDevBufferSize(const void * buffer);
size_t SpaceDevFreeCount();
void   SpaceDevTrim();
#endif
