// Two-dimensional bit arrays: a chain of rows, each a growable array of 32-bit words. The first
// row is the caller's object; it owns the rows after it.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

struct BitArray2d {
    TArray<uint32_t> words{64};
    BitArray2d *     next = nullptr;

    BitArray2d() = default;
    ~BitArray2d();
    BitArray2d(const BitArray2d &) = delete;
    BitArray2d & operator=(const BitArray2d &) = delete;
};

// The words of row n (row 0 is the first); the row must exist.
TArray<uint32_t> * BitArray2dGetRow(BitArray2d * first, size_t n);
// Makes n rows exist after the first; new rows are zero-filled with the first row's word count.
void BitArray2dSetRows(BitArray2d * first, size_t n);
// Makes every row at least n + 1 words long; new words are zero.
void BitArray2dSetWidth(BitArray2d * first, size_t n);
