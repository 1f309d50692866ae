/*
 * Encodes a single colour as a DXT colour block without a search: each channel picks two
 * neighbouring levels around its value, and one index is repeated for all sixteen pixels.
 * Positions count twelfths of the way from e0 to e1.
 */
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgDxtChannels.h"

#include <utility>

void ImgDxtEncodeSolid(uint32_t block[2], uint32_t colour, bool allowThreeColour) {
    static constexpr uint32_t kWidth[3] = {5, 6, 5};  // red, green, blue
    uint32_t value[3] = {IImgDxt::Red(colour), IImgDxt::Green(colour), IImgDxt::Blue(colour)};
    uint32_t e0 = 0, e1 = 0, sum = 0, differing = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t w = kWidth[c], v = value[c];
        uint32_t q = (v - (v >> w)) >> (8 - w);
        auto expand = [w](uint32_t level) { return level << (8 - w) | level >> (2 * w - 8); };
        uint32_t lo = expand(q), hi = expand(q + 1);
        uint32_t p = 12 * (v - lo) / (hi - lo);
        uint32_t l0 = p < 6 ? q : q + 1;
        uint32_t l1 = p < 2 ? q : p < 6 ? q + 1 : p < 10 ? q : q + 1;
        e0 = e0 << w | l0;
        e1 = e1 << w | l1;
        if (l0 != l1) {
            ++differing;
            // Red 102 lies between levels 12 and 13 (99 and 107): p = 12 * 3 / 8 = 4, a third of
            // the way.
            sum += l0 == q ? p : 12 - p;
        }
    }
    uint32_t position = differing ? (sum + differing / 2) / differing : 0;
    bool three = allowThreeColour && (differing == 0 || position == 5 || position == 6);
    // Four colours need unequal endpoints, so one moves a step and the position stays on the
    // other.
    if (differing == 0 && !three) {
        if (e1 == 0xFFFF) {
            --e0;
            position = 12;
        } else {
            ++e1;
            position = 0;
        }
    }
    // The order of the endpoints selects the mode: e0 > e1 means four colours, otherwise three.
    if ((e1 >= e0) != three) {
        std::swap(e0, e1);
        position = 12 - position;
    }
    uint32_t index = three ? 2 : position < 2 ? 0 : position < 6 ? 2 : position < 10 ? 3 : 1;
    block[0] = e0 | e1 << 16;
    block[1] = index * 0x55555555u;
}
