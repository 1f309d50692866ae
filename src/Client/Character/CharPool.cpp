// The regenerating pool: a draining value stops at 0 and never drains one already at or below it.
#include "Client/Character/CharPool.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace ICharPool {

// A positive stored value may drain to 0; one at or below 0 stays where it is.
float LowerBound(float stored) {
    return stored > 0.0f ? 0.0f : stored;
}

} // namespace ICharPool

using namespace ICharPool;

// Starts full at 1 of 1 and standing still, with the clock base at 0.
void CharPoolInit(CharPool * pool) {
    ASSERT(pool);
    *pool = {1.0f, 1.0f, 0.0f, 0};
}

// Works out the value without storing it. The unsigned difference survives one wrap of the clock,
// and 0.001 turns ms into seconds. At 50 with rate -20, three seconds give -10, which the lower
// bound raises to 0.
float CharPoolValueAt(const CharPool * pool, uint32_t now) {
    ASSERT(pool);
    const float v = pool->value + float(now - pool->time) * 0.001f * pool->rate;
    if (v > pool->maximum)
        return pool->maximum;
    return std::max(v, LowerBound(pool->value));
}

void CharPoolAdvance(CharPool * pool, uint32_t now) {
    pool->value = CharPoolValueAt(pool, now);
    pool->time = now;
}

// Starts from the caller's base, not the stored value, and restarts the clock. Base 10 with delta
// -30 gives 0 with clamp and -20 without.
float CharPoolAdd(CharPool * pool, uint32_t now, float base, float delta, bool clamp) {
    ASSERT(pool);
    float v = std::min(base + delta, pool->maximum);
    if (clamp)
        v = std::max(v, LowerBound(base));
    pool->value = v;
    pool->time = now;
    return v;
}

void CharPoolSetValue(CharPool * pool, uint32_t now, float value) {
    ASSERT(pool);
    pool->value = std::min(value, pool->maximum);
    pool->time = now;
}

void CharPoolSetFraction(CharPool * pool, uint32_t now, float fraction) {
    ASSERT(pool);
    ASSERT(fraction <= 1.0f);
    pool->value = fraction * pool->maximum;
    pool->time = now;
}

bool CharPoolSetMax(CharPool * pool, uint32_t now, uint32_t maximum, bool keep) {
    ASSERT(pool);
    ASSERT(maximum != 0);
    const float newMax = float(maximum);
    if (newMax == pool->maximum)
        return false;
    // Settles the elapsed time under the old maximum before it changes.
    CharPoolAdvance(pool, now);
    if (keep) {
        const float d = newMax - pool->maximum;
        const float room = newMax - pool->value;
        pool->value += d > 0.0f ? std::min(d, room) : d;
    }
    pool->maximum = newMax;
    return true;
}

bool CharPoolSetRate(CharPool * pool, uint32_t now, float rate) {
    ASSERT(pool);
    if (rate == pool->rate)
        return false;
    // The time already passed must count at the old rate: 10 at rate 2 for 3 seconds is stored as
    // 16 before the new rate applies.
    CharPoolAdvance(pool, now);
    pool->rate = rate;
    return true;
}
