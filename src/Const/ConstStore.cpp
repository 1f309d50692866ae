// The store catalogue and its categories: runs of items of equal category, found once at start-up.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IConstStore {

uint32_t CategoryOf(const ConstStoreItem * item) {
    return item->category & 0xFF;
}

// The pairs point into this object's own sorted array, so a copy would still refer to the
// original.
struct Categories {
    const ConstStoreItem * sorted[CONST_STORE_ITEMS];
    ConstStoreCategory     pairs[CONST_STORE_ITEMS];
    uint32_t               count = 0;

    Categories() {
        for (uint32_t i = 0; i < CONST_STORE_ITEMS; ++i)
            sorted[i] = &IConst::STORE_ITEMS[i];
        // Sorting makes equal categories adjacent, which the run search below needs; being stable,
        // it keeps table order within a category.
        std::stable_sort(sorted, sorted + CONST_STORE_ITEMS,
                         [](const ConstStoreItem * a, const ConstStoreItem * b) { return CategoryOf(a) < CategoryOf(b); });
        for (uint32_t i = 0; i < CONST_STORE_ITEMS; ++i) {
            // Extends the current run or opens a new one: categories 1, 1, 3 give the runs 0-1 and
            // 2-2.
            if (count && CategoryOf(*pairs[count - 1].last) == CategoryOf(sorted[i]))
                pairs[count - 1].last = &sorted[i];
            else
                pairs[count++] = {&sorted[i], &sorted[i]};
        }
    }
};

// Filled during static initialisation, so static initialisers in other source files must not rely
// on the category getters.
const Categories s_categories;

} // namespace IConstStore

const ConstStoreItem * ConstGetStoreItem(uint32_t item) {
    ASSERT(item < CONST_STORE_ITEMS);
    return &IConst::STORE_ITEMS[item];
}

uint32_t ConstGetStoreCategoryCount() {
    return IConstStore::s_categories.count;
}

const ConstStoreCategory * ConstGetStoreCategory(uint32_t category) {
    // The number is a position among the runs, not the category value stored in the items.
    ASSERT(category < IConstStore::s_categories.count);
    return &IConstStore::s_categories.pairs[category];
}

uint32_t ConstGetStoreItemForLanguage(uint32_t kind, uint32_t language) {
    if (kind != 2)
        return 1;
    switch (language) {
    case 2: return 3;
    case 3: return 5;
    case 4: return 4;
    case 5: return 6;
    }
    return 2;
}
