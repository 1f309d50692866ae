#include "Base/crypt/BigNum.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace {

// Mixed into each seed word the first time it is used.
constexpr uint32_t SEED_MIX = 0x9e3779b9;

uint32_t NextState(uint32_t state) {
    return (state / 44488 + state * 48271) & 0x7fffffff;
}

} // namespace

void BigNumFromSeed(BigNum * number, uint32_t bits, BigNum * seed) {
    ASSERT(number && seed);
    ASSERT(number != seed);
    if (seed->words.Empty())
        seed->words.Push(0);
    const size_t count = (size_t(bits) + 31) / 32;
    number->words.Reserve(count);
    uint32_t * out = number->words.Data();
    uint32_t * state = seed->words.Data();
    const size_t seedCount = seed->words.Count();
    size_t i = 0;
    for (size_t k = 0; k < count; ++k) {
        uint32_t s = state[i];
        if (i == k)
            s ^= SEED_MIX;
        s = NextState(s);
        const uint32_t low = s & 0xffff;
        s = NextState(s);
        out[k] = low | (s & 0xffff) << 16;
        state[i] = s;
        if (++i == seedCount)
            i = 0;
    }
    if (bits % 32)
        out[count - 1] &= (1u << (bits % 32)) - 1;
    BigNumTrim(number, count);
    // The next call starts with the first word not used yet.
    std::rotate(state, state + i, state + seedCount);
}
