// The in-game store's catalogue and its categories.
#pragma once
#include "Const/ConstTypes.h"

constexpr uint32_t CONST_STORE_ITEMS = 100;

struct ConstStoreItem {
    uint32_t index;
    uint32_t category;    // low byte: the category (sort key); second byte: a further value
    uint32_t order;
    TextId   texts[2];
    uint32_t kind;
    TextId   text3;
    FileId   images[4];   // 0 when absent
};
static_assert(sizeof(ConstStoreItem) == 11 * 4);

// A run of the items sorted by category: first to last inclusive.
struct ConstStoreCategory {
    const ConstStoreItem * const * first;
    const ConstStoreItem * const * last;
};

const ConstStoreItem *     ConstGetStoreItem(uint32_t item);
uint32_t                   ConstGetStoreCategoryCount();
const ConstStoreCategory * ConstGetStoreCategory(uint32_t category);
uint32_t                   ConstGetStoreItemForLanguage(uint32_t kind, uint32_t language);
