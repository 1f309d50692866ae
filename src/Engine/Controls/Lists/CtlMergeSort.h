// A stable bottom-up merge sort over a linked order that moves items in place: no storage
// beyond the walk, O(n log n) compares. Free of the frame framework so that host benchmarks
// build it alone.
#pragma once
#include <cstdint>

// The order being sorted; items are non-zero words, 0 ends the order.
class CCtlSortOrder {
public:
    virtual uintptr_t First() = 0;
    virtual uintptr_t Next(uintptr_t item) = 0;
    // Moves `item` to stand right before `before`.
    virtual void      MoveBefore(uintptr_t item, uintptr_t before) = 0;
    // True when `a` must come after `b`; equal items give false and keep their order.
    virtual bool      After(uintptr_t a, uintptr_t b) = 0;

protected:
    ~CCtlSortOrder() = default;
};

// True when an item moved.
bool CtlMergeSort(CCtlSortOrder & order);
