// The frame list's full sort: runs of width 1, 2, 4... merged pairwise by moving each item of the
// second run that must come first in front of the first run's current item.
#include "Engine/Controls/Lists/CtlMergeSort.h"

namespace {

uintptr_t Advance(CCtlSortOrder & order, uintptr_t item, uint32_t steps) {
    for (; item && steps; --steps)
        item = order.Next(item);
    return item;
}

} // namespace

bool CtlMergeSort(CCtlSortOrder & order) {
    bool     moved = false;
    uint32_t merges = 0;
    for (uint32_t width = 1;; width *= 2) {
        merges = 0;
        for (uintptr_t b = order.First(); b;) {
            uintptr_t       c = Advance(order, b, width);
            const uintptr_t d = Advance(order, c, width);
            while (b != c && c != d) {
                if (order.After(b, c)) {
                    const uintptr_t next = order.Next(c);
                    order.MoveBefore(c, b);
                    c = next;
                    moved = true;
                } else {
                    b = order.Next(b);
                }
            }
            ++merges;
            b = d;
        }
        if (merges <= 1)
            break;
    }
    return moved;
}
