// The window placements: 0-50 visible by default, 51-101 hidden; all kept with the account
// except window 70 (local, never stored) and window 93 (character).
#include "App/PrConst.h"
#include "App/PrConstTable.h"
#include "Base/rtl/EdError.h"

#include <iterator>

namespace IPrConst {

// Indexed by window id; the entry is the window's number in stored blobs. Window 0 is stored as 49
// and window 7 as 0. Reordering entries would make existing blobs place the wrong windows.
const uint32_t WINDOW_STORED_IDS[] = {
    49, 50, 55, 44, 3,  58, 103, 0,  77, 78, 7,  82, 5,  48, 56, 76, 54, 53, 57, 59, 10,
    6,  60, 4,  45, 61, 29, 62,  11, 13, 12, 8,  63, 9,  1,  14, 15, 28, 18, 19, 20, 90,
    21, 22, 23, 47, 24, 25, 80,  26, 27, 68, 69, 70, 31, 17, 39, 81, 32, 33, 93, 89, 34,
    42, 35, 46, 36, 91, 51, 65,  66, 85, 30, 16, 84, 86, 87, 88, 79, 37, 64, 38, 92, 52,
    83, 71, 72, 73, 74, 75, 40,  67, 43, 94, 95, 96, 97, 98, 99, 100, 101, 102,
};
static_assert(std::size(WINDOW_STORED_IDS) == PREF_WINDOW_COUNT);

constexpr uint32_t LAST_VISIBLE = 50;
constexpr uint32_t LOCAL_WINDOW = 70;
constexpr uint32_t CHARACTER_WINDOW = 93;

struct WindowTable {
    PrefWindowDef defs[PREF_WINDOW_COUNT];

    // The loop fills the table from the id alone, so the group and visibility rules stand in one
    // place. Window 50 gets the visible flag and window 51 does not.
    constexpr WindowTable() : defs() {
        for (uint32_t id = 0; id < PREF_WINDOW_COUNT; ++id) {
            const uint32_t group = id == LOCAL_WINDOW       ? PREF_GROUP_LOCAL
                                   : id == CHARACTER_WINDOW ? PREF_GROUP_CHARACTER
                                                            : PREF_GROUP_ACCOUNT;
            defs[id] = {nullptr, WINDOW_STORED_IDS[id], group, id <= LAST_VISIBLE ? PREF_WINDOW_DEF_VISIBLE : 0u};
        }
    }
};

// Being constexpr, the table is built during compilation and can be read by the initializers of
// other static objects.
constexpr WindowTable WINDOWS;

} // namespace IPrConst

const PrefWindowDef & PrConstWindow(uint32_t id) {
    ASSERT(id < PREF_WINDOW_COUNT);
    return IPrConst::WINDOWS.defs[id < PREF_WINDOW_COUNT ? id : 0];
}

// Window 93 is found by its stored number 94; an unknown number gives PREF_WINDOW_COUNT.
uint32_t PrConstFindWindow(uint32_t storedId) {
    return PrConstFindStored(IPrConst::WINDOWS.defs, &PrefWindowDef::storedId, storedId);
}

// The character group has one window, so a search from 0 gives 93 and one from 94 gives
// PREF_WINDOW_COUNT.
uint32_t PrConstNextWindow(uint32_t group, uint32_t from) {
    return PrConstNextOfGroup(IPrConst::WINDOWS.defs, group, from);
}
