/*
 * Translates codes and flag bits stored in model files into the values the engine works with. Most
 * functions index a small table with the stored code; a code past its end is logged and replaced
 * by a fallback, so loading can go on. Flag words are translated bit by bit, and stage flags are
 * then cleared of combinations that contradict each other. The functions share nothing but
 * constant tables and can be called in any order.
 */
#include "Engine/Model/MdlConvert.h"
#include "Base/rtl/Log.h"

#include <iterator>

namespace IMdlConvert {

constexpr uint32_t NO_SLOT = 6;

// Stored bit n of the stage flags → converted bit.
constexpr uint32_t STAGE_BITS[17] = {0x1,    0x2,   0x8,   0x20,    0x200000, 0x40000, 0x800, 0x80,   0x100,
                                     0x200,  0x400, 0x10,  0x40,    0x4000,   0x8000,  0x20000, 0x80000};

// Index is the stored code.
constexpr uint32_t SORT_ORDERS[] = {0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15};
constexpr uint32_t TEXTURE_OPS[] = {0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6};
constexpr uint32_t SLOTS[] = {NO_SLOT, 0, 1, 2, 3, 4, 5};
// Particle-cloud shapes (ring, line, model surface, ball, rectangle), lightning end shapes
// (circle, hemisphere, ball), light types (point, directional).
constexpr uint32_t EMITTER_SHAPES[] = {0, 1, 2, 4, 3};
// Equal to the converted value of stored shape 3, so the result alone doesn't tell an unknown
// shape from that one.
constexpr uint32_t EMITTER_SHAPE_UNKNOWN = 4;
constexpr uint32_t ENDPOINT_SHAPES[] = {0, 1, 2};
constexpr uint32_t LIGHT_TYPES[] = {1, 0};

void Trace(const char format[], uint32_t value) {
    LogPrintA(LOG_LEVEL_INFO, format, value);
}

}  // namespace IMdlConvert

// Bits 0x02 and 0x04 together set a further flag: 0x06 gives flags 0xE0000 and aux 0x02. The top
// two bits are ignored.
ModelTextureFlags ModelConvertTextureFlags(uint8_t f) {
    ModelTextureFlags out{0, 0};
    if (f & 0x01)
        out.flags |= 0x80;
    if (f & 0x02) {
        out.flags |= 0x20000;
        out.aux |= 0x02;
    }
    if (f & 0x04)
        out.flags |= 0x80000;
    if ((f & 0x06) == 0x06)
        out.flags |= 0x40000;
    if (f & 0x08)
        out.flags |= 0x40;
    if (f & 0x10)
        out.aux |= 0x04;
    if (f & 0x20)
        out.aux |= 0x08;
    return out;
}

uint32_t ModelConvertStageFlags(uint32_t stored) {
    uint32_t c = 0;
    for (uint32_t bit = 0; bit < std::size(IMdlConvert::STAGE_BITS); ++bit)
        if (stored & (1u << bit))
            c |= IMdlConvert::STAGE_BITS[bit];
    // Two flags that exclude each other are both dropped, with no preference for either.
    auto both = [&](uint32_t a, uint32_t b) {
        if ((c & a) && (c & b))
            c &= ~(a | b);
    };
    both(0x1, 0x2);
    both(0x8, 0x20);
    both(0x10, 0x40);
    // The two groups need each other, and this runs after the pairs are cleared because that can
    // empty a group. Stored 0x7 becomes 0xB, loses 0x1 and 0x2, then 0x8, and ends as 0; stored
    // 0x5 stays 0x9.
    if (!(c & (0x1 | 0x2)))
        c &= ~(0x8u | 0x10 | 0x20 | 0x40);
    if (!(c & (0x8 | 0x10 | 0x20 | 0x40)))
        c &= ~(0x1u | 0x2);
    return c;
}

uint32_t ModelConvertSortOrder(uint8_t stored) {
    // The top bit is not part of the code: 0x88 is read as 8 and gives 11.
    const uint32_t code = stored & 0x7f;
    if (code < std::size(IMdlConvert::SORT_ORDERS))
        return IMdlConvert::SORT_ORDERS[code];
    IMdlConvert::Trace("Model: Unknown mtl sort order %u", code);
    return 0;
}

uint32_t ModelConvertTextureOp(uint32_t stored) {
    if (stored < std::size(IMdlConvert::TEXTURE_OPS))
        return IMdlConvert::TEXTURE_OPS[stored];
    IMdlConvert::Trace("Model: Unknown texture op %u", stored);
    return 0;
}

uint32_t ModelConvertSlot(uint8_t stored) {
    const uint32_t code = stored & 0x1f;
    // Bit 0x20 passes through beside the translated code, so 0x23 gives 0x22. For an unknown code
    // the bit is dropped.
    if (code < std::size(IMdlConvert::SLOTS))
        return IMdlConvert::SLOTS[code] | (stored & 0x20);
    IMdlConvert::Trace("Model: Unknown tex blit id %u", code);
    return IMdlConvert::NO_SLOT;
}

uint32_t ModelConvertObstacle(uint32_t stored) {
    if (stored <= 3)
        return stored;
    IMdlConvert::Trace("Model: Unknown obstacle type %u", stored);
    return 0;
}

bool ModelConvertCoordSource(int32_t stored, int32_t * converted) {
    *converted = stored;
    // The value is handed over even when it is refused, so callers must go by the result.
    return stored >= -3;
}

uint32_t ModelConvertEmitterShape(uint32_t stored) {
    if (stored < std::size(IMdlConvert::EMITTER_SHAPES))
        return IMdlConvert::EMITTER_SHAPES[stored];
    IMdlConvert::Trace("Model: Unknown emitter shape %u", stored);
    return IMdlConvert::EMITTER_SHAPE_UNKNOWN;
}

uint32_t ModelConvertEndpointShape(uint32_t stored) {
    if (stored < std::size(IMdlConvert::ENDPOINT_SHAPES))
        return IMdlConvert::ENDPOINT_SHAPES[stored];
    IMdlConvert::Trace("Model: Unknown endpoint shape %u", stored);
    return 0;
}

uint32_t ModelConvertLightType(uint32_t stored) {
    if (stored < std::size(IMdlConvert::LIGHT_TYPES))
        return IMdlConvert::LIGHT_TYPES[stored];
    IMdlConvert::Trace("Model: Unknown light type %u", stored);
    // The fallback is the converted form of stored type 0, which is 1 and not 0.
    return IMdlConvert::LIGHT_TYPES[0];
}
