/*
 * Gives OV_DEV builds heap blocks that end right at an inaccessible page, so an overrun faults at
 * once.
 */
#include "Os/OsMemGuard.h"

#ifdef OV_DEV
#include "Base/rtl/EdError.h"

#include <windows.h>

namespace {
constexpr size_t PAGE = 4096;

size_t Pages(size_t size) {
    return (size + PAGE - 1) / PAGE * PAGE;
}
} // namespace

void * OsGuardedAlloc(size_t size) {
    size_t bytes = Pages(size);
    auto * base = static_cast<unsigned char *>(VirtualAlloc(nullptr, bytes + PAGE, MEM_RESERVE | MEM_COMMIT,
                                                            PAGE_READWRITE));
    ASSERT(base);
    DWORD old;
    ASSERT(VirtualProtect(base + bytes, PAGE, PAGE_NOACCESS, &old));
    // For 100 bytes this is base + 3996, and byte 100 is the guard page's first. The block's start
    // is therefore aligned only as its size is.
    return base + bytes - size;
}

void OsGuardedFree(void * block) {
    if (!block)
        return;
    // The block starts within the reservation's first pages; its base is page-aligned.
    MEMORY_BASIC_INFORMATION info{};
    ASSERT(VirtualQuery(block, &info, sizeof(info)));
    VirtualFree(info.AllocationBase, 0, MEM_RELEASE);
}
#endif
