// The digits of a model number and the atlas they are drawn from.
#include "Ui/Game/Labels/AtModelNumber.h"

namespace IAtModelNumberDigits {
namespace {

constexpr float    CELL = 16.0f, HEIGHT = 52.0f;
constexpr uint32_t ATLAS_POSITIVE = 265565, ATLAS_KIND_2 = 265566, ATLAS_OTHER_SOURCE = 265567;
constexpr uint32_t ATLAS_FRIENDLY_SOURCE = 265568, ATLAS_OTHER_KINDS = 265569;

// Counts the sign's cell too: 0 takes 1 cell, 7 takes 2, 10 takes 3, and from 10000 on it stays at
// 6.
uint32_t Cells(int64_t magnitude) {
    if (magnitude == 0)
        return 1;
    uint32_t cells = 2;
    for (int64_t bound = 10; cells < AT_DIGIT_CELLS && magnitude >= bound; bound *= 10)
        ++cells;
    return cells;
}

} // namespace
} // namespace IAtModelNumberDigits

AtDigits AtModelNumberDigits(int32_t value) {
    using namespace IAtModelNumberDigits;
    // Widened before the negation, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
    AtDigits d = {};
    d.cells = Cells(magnitude);
    d.width = CELL * float(d.cells);
    d.height = HEIGHT;
    d.firstX = -CELL / 2 * float(d.cells);
    // Zero has no sign; its single glyph is already 0 from the initialisation.
    if (value == 0)
        return d;
    d.glyphs[0] = uint8_t(value < 0 ? AT_GLYPH_MINUS : AT_GLYPH_PLUS);
    // Fills from the right and stops before the sign: -123 gives 10, 1, 2, 3 with firstX = -32,
    // and 123456 loses its leading 1.
    int64_t rest = magnitude;
    for (uint32_t k = d.cells - 1; k >= 1; --k, rest /= 10)
        d.glyphs[k] = uint8_t(rest % 10);
    return d;
}

uint32_t AtModelNumberAtlas(uint32_t kind, int32_t value, bool friendlySource) {
    using namespace IAtModelNumberDigits;
    if (kind == 2)
        return ATLAS_KIND_2;
    if (kind != 0)
        return ATLAS_OTHER_KINDS;
    // The sign matters for kind 0 alone, and a value of 0 goes with the negative ones.
    if (value > 0)
        return ATLAS_POSITIVE;
    return friendlySource ? ATLAS_FRIENDLY_SOURCE : ATLAS_OTHER_SOURCE;
}
