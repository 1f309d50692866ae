/*
 * Puts the program's allocations, including the global new and delete operators, on the C run-time
 * heap behind one set of checks. A request is checked for size, made at least one byte long, and
 * passed through Answer, where development builds can turn it into a failure. A failed request
 * ends in MemOutOfMemory instead of returning null, except for in-place growth. The shared state
 * is a few atomics, so it can be touched from several threads. Over-aligned blocks carry a hidden
 * pointer and need their own release path.
 */
#include "Base/rtl/Mem.h"
#include "Base/rtl/EdError.h"
#include "Os/OsMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace IMem {

// Becomes 1 when the first thread enters MemOutOfMemory; later threads see the 1 and leave.
std::atomic<uint32_t> s_outOfMemory{0};
std::atomic<uint32_t> s_leakReportSuppressed{0};
#ifdef OV_DEV
std::atomic<uint64_t> s_allocCount{0};
// Counts blocks, not bytes: a reallocation swaps one block for another and leaves it unchanged.
std::atomic<int64_t> s_liveBlocks{0};
std::atomic<bool> s_failNext{false};
#endif

// The run-time heap's answer: null on failure.
void * Answer(void * block) {
#ifdef OV_DEV
    // The exchange clears the request as it reads it, so exactly one answer fails even when
    // threads race. The heap did deliver a block, which must be freed here or it would leak.
    if (s_failNext.exchange(false)) {
        std::free(block);
        return nullptr;
    }
#endif
    return block;
}

void CheckSize(size_t size) {
    if (size > MEM_MAX_REQUEST)
        EdAssertFail("", __FILE_NAME__, __LINE__);
}

// The run-time heap may answer a zero-byte request with null; one byte is a valid minimal block.
size_t RuntimeSize(size_t size) {
    return size ? size : 1;
}

} // namespace IMem

// Never returns null: MemOutOfMemory does not return. A zero size still yields a distinct block
// that must be freed.
void * MemAlloc(size_t size, uint32_t flags, const char file[], int line) {
    IMem::CheckSize(size);
#ifdef OV_DEV
    ++IMem::s_allocCount;
#endif
    void * block = IMem::Answer(std::malloc(IMem::RuntimeSize(size)));
    if (!block)
        MemOutOfMemory(file, line);
#ifdef OV_DEV
    ++IMem::s_liveBlocks;
#endif
    if (flags & MEM_FLAG_ZERO)
        std::memset(block, 0, IMem::RuntimeSize(size));
    return block;
}

// A null block makes this a plain allocation, whatever the flags. MEM_FLAG_ZERO has no effect on
// an existing block, so bytes gained by growing are not cleared.
void * MemRealloc(void * block, size_t size, uint32_t flags, const char file[], int line) {
    IMem::CheckSize(size);
    if (!block)
        return MemAlloc(size, flags, file, line);
    if (flags & MEM_FLAG_INPLACE) {
        void * same = _expand(block, IMem::RuntimeSize(size));
        // The size is read back, so success is reported only when the block really holds the
        // request. On null the old block is still valid and still the caller's.
        if (!same || _msize(block) < size)
            return nullptr;
        return block;
    }
#ifdef OV_DEV
    ++IMem::s_allocCount;
#endif
    // RuntimeSize matters here: realloc with size 0 may free the block, whereas one byte keeps it
    // alive.
    void * moved = IMem::Answer(std::realloc(block, IMem::RuntimeSize(size)));
    if (!moved)
        MemOutOfMemory(file, line);
    return moved;
}

void MemFree(void * block) {
#ifdef OV_DEV
    // Freeing null is allowed and must not lower the count.
    if (block)
        --IMem::s_liveBlocks;
#endif
    std::free(block);
}

// Takes the block's start as the heap gave it, so an address from AllocAligned does not qualify.
size_t MemSize(const void * block) {
    return _msize(const_cast<void *>(block));
}

void * MemDup(const void * source, size_t size, uint32_t flags, const char file[], int line) {
    void * block = MemAlloc(size, flags, file, line);
    std::memcpy(block, source, size);
    return block;
}

void MemOperatorDelete(void * block) {
    MemFree(block);
}

void MemOutOfMemory(const char file[], int line) {
    // Exactly one thread reports; any other ends itself quietly.
    if (IMem::s_outOfMemory.exchange(1))
        OsExitThread(1);
    EdAssertFail("Out of memory", file, line);
}

#ifdef OV_DEV
uint64_t MemDevAllocCount() {
    return IMem::s_allocCount;
}

int64_t MemDevLiveBlocks() {
    return IMem::s_liveBlocks;
}

// Clears the out-of-memory mark first; otherwise a second forced failure would end the thread
// without a report.
void MemDevFailNextRequest() {
    IMem::s_outOfMemory = 0;
    IMem::s_failNext = true;
}
#endif

void MemSuppressLeakReport() {
    IMem::s_leakReportSuppressed.store(1);
}

bool MemLeakReportSuppressed() {
    return IMem::s_leakReportSuppressed.load() != 0;
}

size_t MemCopy(void * dst, const void * src, size_t count) {
    std::memcpy(dst, src, count);
    return count;
}

void MemMove(void * dst, const void * src, size_t count) {
    std::memmove(dst, src, count);
}

void MemSet(void * dst, int value, size_t count) {
    // Only the low byte counts: 0x1234 fills with 0x34.
    std::memset(dst, value & 0xff, count);
}

void MemZero(void * dst, size_t count) {
    std::memset(dst, 0, count);
}

void MemWipe(void * dst, size_t count) {
    // Volatile writes must be carried out even if the memory is never read again; a plain memset
    // before a free could be dropped.
    volatile auto * bytes = static_cast<volatile unsigned char *>(dst);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = 0;
}

int MemCompare(const void * a, const void * b, size_t count) {
    int diff = std::memcmp(a, b, count);
    // memcmp promises only a sign, so the result is brought to -1, 0 or 1.
    return diff < 0 ? -1 : diff > 0 ? 1 : 0;
}

void MemGetSystemStatus(MemSystemStatus * status) {
    ASSERT(status);
    OsMemoryStatus os{};
    OsGetMemoryStatus(&os);
    // A shift by 20 turns bytes into whole megabytes, rounding down: 8589934592 bytes become 8192.
    status->totalPhysMb       = uint32_t(os.totalPhys >> 20);
    status->availPhysMb       = uint32_t(os.availPhys >> 20);
    status->totalPageFileMb   = uint32_t(os.totalPageFile >> 20);
    status->availPageFileMb   = uint32_t(os.availPageFile >> 20);
    status->totalVirtualMb    = uint32_t(os.totalVirtual >> 20);
    status->availVirtualMb    = uint32_t(os.availVirtual >> 20);
    status->memoryLoadPercent = os.memoryLoad;
}

namespace IMem {

// Over-aligned types: a heap-layer block with room to align, its start kept just below the
// address handed out.
void * AllocAligned(size_t size, std::align_val_t alignment, const char what[]) {
    // At least pointer alignment, so that the slot just below the result is itself aligned for a
    // pointer.
    const size_t align = std::max(size_t(alignment), sizeof(void *));
    // Checked before the padding is added, so that the sum cannot wrap to a small number; MemAlloc
    // then checks the padded size.
    CheckSize(size);
    auto * block = static_cast<uint8_t *>(MemAlloc(size + align + sizeof(void *), 0, what, 0));
    // Skips room for the pointer, then rounds up; the mask needs a power of two. With 8-byte
    // pointers, a block at 0x1010 and alignment 64, 0x1010 + 8 + 63 = 0x1057 rounds down to
    // 0x1040, and the slot is at 0x1038, inside the block.
    const uintptr_t aligned = (uintptr_t(block) + sizeof(void *) + align - 1) & ~(uintptr_t(align) - 1);
    reinterpret_cast<void **>(aligned)[-1] = block;
    return reinterpret_cast<void *>(aligned);
}

// Accepts only addresses from AllocAligned, since it reads the real block start from the slot
// below.
void FreeAligned(void * block) {
    if (block)
        MemFree(static_cast<void **>(block)[-1]);
}

} // namespace IMem

// The program's global allocation operators route through the heap layer.
void * operator new(size_t size) { return MemAlloc(size, 0, "new", 0); }
void * operator new[](size_t size) { return MemAlloc(size, 0, "new[]", 0); }
// The nothrow forms share the same path, so running out of memory ends in MemOutOfMemory here too,
// not in a null result.
void * operator new(size_t size, const std::nothrow_t &) noexcept { return MemAlloc(size, 0, "new", 0); }
void * operator new[](size_t size, const std::nothrow_t &) noexcept { return MemAlloc(size, 0, "new[]", 0); }
void operator delete(void * block) noexcept { MemOperatorDelete(block); }
void operator delete[](void * block) noexcept { MemOperatorDelete(block); }
void operator delete(void * block, size_t) noexcept { MemOperatorDelete(block); }
void operator delete[](void * block, size_t) noexcept { MemOperatorDelete(block); }
void * operator new(size_t size, std::align_val_t align) { return IMem::AllocAligned(size, align, "new"); }
void * operator new[](size_t size, std::align_val_t align) { return IMem::AllocAligned(size, align, "new[]"); }
void * operator new(size_t size, std::align_val_t align, const std::nothrow_t &) noexcept {
    return IMem::AllocAligned(size, align, "new");
}
void * operator new[](size_t size, std::align_val_t align, const std::nothrow_t &) noexcept {
    return IMem::AllocAligned(size, align, "new[]");
}
// The aligned forms must stay paired with the aligned new: MemFree on the adjusted address would
// not name the start of a heap block.
void operator delete(void * block, std::align_val_t) noexcept { IMem::FreeAligned(block); }
void operator delete[](void * block, std::align_val_t) noexcept { IMem::FreeAligned(block); }
void operator delete(void * block, size_t, std::align_val_t) noexcept { IMem::FreeAligned(block); }
void operator delete[](void * block, size_t, std::align_val_t) noexcept { IMem::FreeAligned(block); }
