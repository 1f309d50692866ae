/*
 * Produces repeatable pseudo-random numbers by joining two multiply-with-carry generators. The
 * RandGen functions work on a generator the caller passes, while the Rand functions use the one in
 * the calling thread's property slot, which must be filled.
 */
#include "Base/rtl/Rand.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"

#include <bit>

namespace IRand {

constexpr uint32_t DEFAULT_A = 0x1F123BB5;
constexpr uint32_t DEFAULT_B = 0x159A55E5;

// The largest float below 2^-32: an unsigned value times it stays below 1.
const float UNSIGNED_TO_UNIT = std::bit_cast<float>(0x2F7FFFFFu);

} // namespace IRand

void RandGenInit(RandGen * gen, uint32_t a, uint32_t b) {
    RandGenSeed(gen, a, b);
}

void RandGenSeed(RandGen * gen, uint32_t a, uint32_t b) {
    ASSERT(gen);
    // A zero seed selects the default, because a zero state would never change.
    gen->seedA = a ? a : IRand::DEFAULT_A;
    gen->seedB = b ? b : IRand::DEFAULT_B;
    RandGenReset(gen);
}

void RandGenReset(RandGen * gen) {
    ASSERT(gen);
    gen->w = gen->seedA;
    gen->z = gen->seedB;
}

uint32_t RandGenUnsigned(RandGen * gen) {
    ASSERT(gen);
    // The low 16 bits are multiplied and the high 16 are the carry. The largest result, 36969 *
    // 65535 + 65535 = 2422828950, fits in 32 bits.
    gen->z = 36969 * (gen->z & 0xFFFF) + (gen->z >> 16);
    if (!gen->z)
        gen->z = IRand::DEFAULT_B;
    gen->w = 18000 * (gen->w & 0xFFFF) + (gen->w >> 16);
    if (!gen->w)
        gen->w = IRand::DEFAULT_A;
    return (gen->z << 16) + gen->w;
}

float RandGenFloat(RandGen * gen) {
    // The conversion can round up: 0xFFFFFFFF becomes 2^32, and the product is then 1 - 2^-24,
    // still below 1.
    return float(RandGenUnsigned(gen)) * IRand::UNSIGNED_TO_UNIT;
}

namespace IRand {

constexpr unsigned PROP_SLOT = 0;

// Threads without a context of their own share this one (the default context's).
RandGen s_defaultGen{DEFAULT_A, DEFAULT_B, DEFAULT_A, DEFAULT_B};

void * CreateSlot() {
    auto * gen = static_cast<RandGen *>(ALLOC(sizeof(RandGen), 0));
    // Fills the memory, which was not requested zeroed, and starts each new context on the same
    // default sequence.
    RandGenSeed(gen, 0, 0);
    return gen;
}

void DestroySlot(void * value) {
    // The default context's generator is a static object and must not be freed when the exit pass
    // hands it over.
    if (value != &s_defaultGen)
        FREE(value);
}

const bool s_registered = [] {
    PropRegisterSlotCreate(PROP_SLOT, CreateSlot);
    PropRegisterSlotDestroy(PROP_SLOT, DestroySlot);
    PropSetSlot(PROP_SLOT, &s_defaultGen);
    return true;
}();

RandGen * ThreadGen() {
    auto * gen = static_cast<RandGen *>(PropGetSlot(PROP_SLOT));
    ASSERT(gen);
    return gen;
}

} // namespace IRand

void RandSeed(uint32_t a, uint32_t b) {
    RandGenSeed(IRand::ThreadGen(), a, b);
}

uint32_t RandUnsigned() {
    return RandGenUnsigned(IRand::ThreadGen());
}

int32_t RandRange(int32_t low, int32_t high) {
    ASSERT(high > low);
    // Unsigned arithmetic keeps wide ranges from overflowing. The result excludes high: for -5 to
    // 5 the span is 10, and a draw of 13 gives -2.
    uint32_t span = uint32_t(high) - uint32_t(low);
    return int32_t(uint32_t(low) + RandUnsigned() % span);
}

float RandFloat() {
    return RandGenFloat(IRand::ThreadGen());
}

float RandFloatRange(float low, float high) {
    return low + RandFloat() * (high - low);
}
