// The heap layer on the host's malloc.
#include "Base/rtl/Mem.h"
#include "Base/rtl/EdError.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void * MemAlloc(size_t size, uint32_t flags, const char file[], int line) {
    if (size > MEM_MAX_REQUEST)
        EdAssertFail("", file, line);
    // malloc(0) may answer null, which would be taken for exhausted memory, so an empty request
    // still gets a block of its own.
    void * block = std::malloc(size ? size : 1);
    if (!block)
        MemOutOfMemory(file, line);
    if (flags & MEM_FLAG_ZERO)
        std::memset(block, 0, size);
    return block;
}

// With no block this is a plain allocation, whatever the in-place flag says. With the flag and a
// block too small, null means "does not fit" and the old block stays valid.
void * MemRealloc(void * block, size_t size, uint32_t flags, const char file[], int line) {
    if (!block)
        return MemAlloc(size, flags, file, line);
    if (size > MEM_MAX_REQUEST)
        EdAssertFail("", file, line);
    // malloc cannot grow a block in place: only what it already holds counts.
    if (flags & MEM_FLAG_INPLACE)
        return malloc_usable_size(block) >= size ? block : nullptr;
    // As in MemAlloc, size 0 becomes 1: realloc to 0 bytes may free the block and answer null.
    void * moved = std::realloc(block, size ? size : 1);
    if (!moved)
        MemOutOfMemory(file, line);
    return moved;
}

void MemFree(void * block) {
    std::free(block);
}

// This is what the heap really reserved, which can exceed the size asked for.
size_t MemSize(const void * block) {
    return malloc_usable_size(const_cast<void *>(block));
}

void MemOutOfMemory(const char file[], int line) {
    EdAssertFail("Out of memory", file, line);
}

size_t MemCopy(void * dst, const void * src, size_t count) {
    // An empty array copies 0 bytes from null, which memcpy does not allow.
    if (count)
        std::memcpy(dst, src, count);
    return count;
}

// A size of 0 still yields a block to free, and the source may then be null, because MemCopy skips
// the copy.
void * MemDup(const void * source, size_t size, uint32_t flags, const char file[], int line) {
    void * block = MemAlloc(size, flags, file, line);
    MemCopy(block, source, size);
    return block;
}

void MemMove(void * dst, const void * src, size_t count) {
    if (count)
        std::memmove(dst, src, count);
}

void MemZero(void * dst, size_t count) {
    if (count)
        std::memset(dst, 0, count);
}
