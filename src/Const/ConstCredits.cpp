// The credits, sorted by chapter key, walked with a cursor.
#include "Const/ConstData.h"

#include <algorithm>

// Steps through the credits of one key: a zero cursor starts a binary search for the first row,
// and each call moves on until another key or the end gives null.
const ConstCredit * ConstFindNextByKey(uint32_t key, uint32_t * cursor) {
    const ConstCredit * rows = IConst::CREDITS;
    if (*cursor == 0) {
        *cursor = (uint32_t)(std::lower_bound(rows, rows + CONST_CREDITS, key,
                                              [](const ConstCredit & row, uint32_t k) { return row.key < k; }) -
                             rows);
    }
    if (*cursor < CONST_CREDITS && rows[*cursor].key == key)
        return &rows[(*cursor)++];
    return nullptr;
}
