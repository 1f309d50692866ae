/*
 * Keeps a linked chain of word rows, extended downwards by adding zeroed rows and sideways by
 * appending zeroed words. Finding a row walks the chain from the first, so its cost grows with the
 * row number.
 */
#include "Base/rtl/BitArray2d.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

BitArray2d::~BitArray2d() {
    // Iteratively, so that a long chain does not recurse.
    BitArray2d * row = next;
    while (row) {
        BitArray2d * following = row->next;
        // Unlinked first, so this row's own destructor finds no chain to delete.
        row->next = nullptr;
        delete row;
        row = following;
    }
}

TArray<uint32_t> * BitArray2dGetRow(BitArray2d * first, size_t n) {
    BitArray2d * row = first;
    for (size_t i = 0; i < n && row; ++i)
        row = row->next;
    ASSERT(row);
    return &row->words;
}

// Rows that exist keep their length; n = 3 leaves at least rows 0 to 3.
void BitArray2dSetRows(BitArray2d * first, size_t n) {
    size_t width = first->words.Count();
    BitArray2d * row = first;
    for (size_t i = 0; i < n; ++i) {
        if (!row->next) {
            row->next = new BitArray2d;
            if (width)
                MemZero(row->next->words.Append(width), width * sizeof(uint32_t));
        }
        row = row->next;
    }
}

void BitArray2dSetWidth(BitArray2d * first, size_t n) {
    // Keeps (n + 1) * 4 bytes within the request limit.
    ASSERT(n < MEM_MAX_REQUEST / sizeof(uint32_t));
    for (BitArray2d * row = first; row; row = row->next) {
        size_t count = row->words.Count();
        if (count < n + 1)
            MemZero(row->words.Append(n + 1 - count), (n + 1 - count) * sizeof(uint32_t));
    }
}
