// Glow colours.
#include "Const/ConstView.h"
#include "Base/rtl/EdError.h"

namespace IConstGlow {

// The getter indexes by position, so the first value of a row must equal its place in the list.
const ConstGlow GLOWS[CONST_GLOWS] = {
    {0, 0x005E94}, {1, 0x409400}, {2, 0xC00000}, {3, 0x008000}, {4, 0x800080}, {5, 0x0000C0},
    {6, 0xE987A7}, {7, 0xC8C800}, {8, 0x848EB5}, {9, 0x8CF7F7}, {10, 0x606000},
};

} // namespace IConstGlow

const ConstGlow * ConstGetGlow(uint32_t glow) {
    ASSERT(glow < CONST_GLOWS);
    return &IConstGlow::GLOWS[glow];
}
