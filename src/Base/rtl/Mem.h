// The program's heap layer: every request names its caller's file and line.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t {
    MEM_FLAG_INPLACE = 1,  // MemRealloc only: grow in place or return null
    MEM_FLAG_ZERO    = 2,  // zero-fill a new block
};

// Requests above this size are programming errors.
constexpr size_t MEM_MAX_REQUEST = 0x7ffffffe;

void *   MemAlloc(size_t size, uint32_t flags, const char file[], int line);
void *   MemRealloc(void * block, size_t size, uint32_t flags, const char file[], int line);
void     MemFree(void * block);
size_t   MemSize(const void * block);
void *   MemDup(const void * source, size_t size, uint32_t flags, const char file[], int line);
void     MemOperatorDelete(void * block);
[[noreturn]] void MemOutOfMemory(const char file[], int line);
void     MemSuppressLeakReport();
bool     MemLeakReportSuppressed();

size_t   MemCopy(void * dst, const void * src, size_t count);
void     MemMove(void * dst, const void * src, size_t count);
void     MemSet(void * dst, int value, size_t count);
void     MemZero(void * dst, size_t count);
// Zeroes memory that held a secret; never optimised away.
void     MemWipe(void * dst, size_t count);
int      MemCompare(const void * a, const void * b, size_t count);

struct MemSystemStatus {
    uint32_t totalPhysMb;
    uint32_t availPhysMb;
    uint32_t totalPageFileMb;
    uint32_t availPageFileMb;
    uint32_t totalVirtualMb;
    uint32_t availVirtualMb;
    uint32_t memoryLoadPercent;
};
static_assert(sizeof(MemSystemStatus) == 28);
void     MemGetSystemStatus(MemSystemStatus * status);

#ifdef OV_DEV
// Test seam: blocks handed out so far (allocations and reallocations).
uint64_t MemDevAllocCount();
// Test seam: blocks allocated and not freed yet (leak checks compare two readings).
int64_t MemDevLiveBlocks();
// Test seam: the run-time heap's next answer is taken as null, and the out-of-memory path may be
// taken again (it is taken once per process otherwise).
void MemDevFailNextRequest();
#endif

#define ALLOC(size, flags)          MemAlloc((size), (flags), __FILE_NAME__, __LINE__)
#define REALLOC(ptr, size, flags)   MemRealloc((ptr), (size), (flags), __FILE_NAME__, __LINE__)
#define MEMDUP(src, size, flags)    MemDup((src), (size), (flags), __FILE_NAME__, __LINE__)
#define FREE(ptr)                   MemFree(ptr)
