// PvP items and their upgrades.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

// The item number is the row index, below CONST_PVP_ITEMS.
const ConstPvpItem * ConstGetPvpItem(uint32_t item) {
    ASSERT(item < CONST_PVP_ITEMS);
    return &IConst::PVP_ITEMS[item];
}

// Upgrades have their own numbering, separate from the items.
const ConstPvpUpgrade * ConstGetPvpItemUpgrade(uint32_t upgrade) {
    ASSERT(upgrade < CONST_PVP_UPGRADES);
    return &IConst::PVP_UPGRADES[upgrade];
}
