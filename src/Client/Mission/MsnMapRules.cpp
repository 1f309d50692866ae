#include "Client/Mission/MsnMapRules.h"

namespace {

struct RegionSlotRow {
    uint32_t slot;
    uint32_t marker;   // 1: applies to a zero flag, 0: to a non-zero flag
    uint32_t key;
};

// Searched in order: key 13 stands twice among the marker-1 rows and the first wins.
constexpr RegionSlotRow kRegionSlots[] = {
    {5, 1, 1},  {5, 1, 0},  {5, 1, 6},  {5, 1, 7},  {5, 1, 15}, {15, 1, 19}, {0, 1, 13}, {3, 1, 5},
    {3, 1, 8},  {3, 1, 9},  {3, 1, 10}, {3, 1, 11}, {3, 1, 13}, {2, 1, 4},   {7, 1, 12},
    {16, 0, 20}, {6, 0, 16}, {6, 0, 1},  {6, 0, 0},  {6, 0, 6},  {6, 0, 7},  {4, 0, 5},  {4, 0, 8},
    {4, 0, 9},   {4, 0, 11}, {1, 0, 2},  {1, 0, 14}, {1, 0, 18}, {10, 0, 3}, {8, 0, 12},
};
static_assert(sizeof(kRegionSlots) / sizeof(kRegionSlots[0]) == 30);

constexpr uint32_t kMapFlagTypeText = 0x40000;

} // namespace

uint32_t MsnRegionSlotLookup(uint32_t flag, uint32_t key) {
    const uint32_t marker = flag ? 0 : 1;
    for (const RegionSlotRow & row : kRegionSlots)
        if (row.marker == marker && row.key == key)
            return row.slot;
    return MSN_REGION_SLOT_NONE;
}

int MsnCheckMapTypeRule(int32_t territory, uint32_t instanceKind, uint32_t mapType, uint32_t mapFlags) {
    if (mapType == 4 || territory == -2)
        return 1;
    return instanceKind == 1 && ((mapFlags & kMapFlagTypeText) || mapType == 6) ? 1 : 0;
}
