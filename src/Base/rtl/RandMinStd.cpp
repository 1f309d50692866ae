// The Park-Miller generator alone: portable, without the thread's generator.
#include "Base/rtl/Rand.h"
#include "Base/rtl/EdError.h"

#include <bit>

namespace IRand {

// What seed 0 stands for: the terrain's sequences (texture set, zones, ground cover) start from it.
constexpr uint32_t MINSTD_DEFAULT_SEED = 123459876;
constexpr uint32_t MINSTD_ZERO_STATE = 0x075BD924;
// 2^-31 for the 31-bit Park-Miller state.
const float MINSTD_TO_UNIT = std::bit_cast<float>(0x30000000u);

} // namespace IRand

void RandMinStdSeed(RandMinStd * gen, uint32_t seed) {
    ASSERT(gen);
    gen->seed = seed ? seed : IRand::MINSTD_DEFAULT_SEED;
    RandMinStdReset(gen);
}

void RandMinStdReset(RandMinStd * gen) {
    ASSERT(gen);
    gen->state = gen->seed;
}

uint32_t RandMinStdUnsigned(RandMinStd * gen) {
    ASSERT(gen);
    // Wrapping 32-bit arithmetic; a negative result is folded back by adding 2^31 (not the
    // textbook 2^31 - 1): this rule defines the sequence, which recorded runs replay exactly.
    uint32_t s = gen->state;
    uint32_t t = 48271u * s - (s / 44488u) * 0x7FFFFFFFu;
    if (int32_t(t) < 0)
        t += 0x80000000u;
    if (!t)
        t = IRand::MINSTD_ZERO_STATE;
    gen->state = t;
    return t;
}

float RandMinStdFloat(RandMinStd * gen) {
    return float(RandMinStdUnsigned(gen)) * IRand::MINSTD_TO_UNIT;
}

uint32_t RandMinStdRange(RandMinStd * gen, uint32_t low, uint32_t high) {
    ASSERT(high >= low);
    uint32_t value = RandMinStdUnsigned(gen);
    uint32_t span = high - low + 1;
    // The full 32-bit range has no representable span.
    return span ? low + value % span : value;
}
