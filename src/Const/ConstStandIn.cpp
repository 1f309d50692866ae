// Stands in for the key-action tables: the default key map binds slots 0-63 to made-up actions 128-191.
#include "Const/Const.h"

const uint32_t * ConstGetDefaultKeyMap() {
    struct KeyMap {
        uint32_t actions[117];
        constexpr KeyMap() : actions() {
            for (uint32_t slot = 0; slot < 64; ++slot)
                actions[slot] = 128 + slot;
        }
    };
    static constexpr KeyMap s_map;
    return s_map.actions;
}
