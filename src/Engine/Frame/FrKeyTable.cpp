// The key table: which action each key triggers, for the whole run; and the key state queries.
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace IFrame {
namespace {

// Holds the one table from key to action that the functions here share. It starts as the identity,
// so a key triggers the action of its own number until FrSetKeyBindings replaces the whole table.
std::array<uint32_t, KEY_COUNT> & Table() {
    static std::array<uint32_t, KEY_COUNT> s_table = [] {
        std::array<uint32_t, KEY_COUNT> table{};
        std::iota(table.begin(), table.end(), 0u);
        return table;
    }();
    return s_table;
}

} // namespace

uint32_t KeyBinding(uint32_t key) {
    ASSERT(key < KEY_COUNT);
    return Table()[key];
}

} // namespace IFrame

static_assert(FR_KEY_COUNT == IFrame::KEY_COUNT);

// The copy comes before the broadcast, so handlers already read the new bindings.
void FrSetKeyBindings(uint32_t count, const uint32_t entries[]) {
    ASSERT(count == IFrame::KEY_COUNT && entries);
    std::copy_n(entries, IFrame::KEY_COUNT, IFrame::Table().begin());
    FrMsgBroadcast(FR_MSG_KEYS_CHANGED, 0, 0);
}

void FrGetKeyBindings(uint32_t count, uint32_t entries[]) {
    ASSERT(count == IFrame::KEY_COUNT && entries);
    std::copy_n(IFrame::Table().begin(), IFrame::KEY_COUNT, entries);
}

// Start with a cursor of 0 and call until it returns 0, which leaves both outputs untouched. If
// keys 4 and 9 trigger the action, the calls give 4 with cursor 5, then 9 with cursor 10.
int FrFindKeyForAction(uint32_t action, uint32_t * cursor, uint32_t * key) {
    ASSERT(cursor && key);
    for (uint32_t k = *cursor; k < IFrame::KEY_COUNT; ++k) {
        if (IFrame::Table()[k] == action) {
            *key = k;
            *cursor = k + 1;
            return 1;
        }
    }
    return 0;
}

int FrIsKeyDown(uint32_t key) {
    ASSERT(key < IFrame::KEY_COUNT);
    return EvtIsKeyDown(key) ? 1 : 0;
}

int FrIsKeyToggled(uint32_t key) {
    ASSERT(key == 5);
    return EvtGetKeyToggle(key) ? 1 : 0;
}
