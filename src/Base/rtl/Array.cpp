/*
 * Holds the type-independent part of the arrays: the capacity rule, reallocation that tries in
 * place first, and a copy that asserts its ranges are apart.
 */
#include "Base/rtl/Array.h"

size_t ArrayGrowCapacity(size_t needed, size_t capacity, uint32_t * step) {
    ASSERT(*step);
    if (!capacity)
        return needed;
    if (needed >= std::max(2 * capacity, size_t(*step)))
        return needed;
    // Needing 5 with capacity 4 and step 16 gives 8.
    if (needed < *step)
        return std::max(2 * capacity, needed);
    // Rounds up to whole steps: needing 60 with capacity 40 and step 16 gives 64.
    if (needed >= capacity + *step)
        return (needed + *step - 1) / *step * *step;
    // A need far above the step would otherwise grow in many small steps.
    if (needed >= 16 * size_t(*step))
        *step *= 2;
    return capacity + *step;
}

void * ArrayReallocBuffer(void * block, size_t bytes) {
    if (!bytes)
        return nullptr;
    if (block && REALLOC(block, bytes, MEM_FLAG_INPLACE))
        return block;
    return ALLOC(bytes, 0);
}

void ArrayCopyChecked(void * dst, const void * src, size_t bytes) {
    auto d = reinterpret_cast<uintptr_t>(dst);
    auto s = reinterpret_cast<uintptr_t>(src);
    ASSERT(!bytes || d + bytes <= s || s + bytes <= d);
    MemCopy(dst, src, bytes);
}
