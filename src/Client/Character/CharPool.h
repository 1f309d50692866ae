// A regenerating value (health, energy and the like): it moves at a rate between updates and
// stays between its lower bound and its maximum.
#pragma once
#include <cstdint>

struct CharPool {
    float    value;
    float    maximum;
    float    rate;    // units per second, may be negative
    uint32_t time;    // ms clock value of the last update
};
static_assert(sizeof(CharPool) == 16);

void     CharPoolInit(CharPool * pool);
float    CharPoolValueAt(const CharPool * pool, uint32_t now);
void     CharPoolAdvance(CharPool * pool, uint32_t now);
// value = base + delta below the maximum; with clamp also not below base's lower bound.
float    CharPoolAdd(CharPool * pool, uint32_t now, float base, float delta, bool clamp);
void     CharPoolSetValue(CharPool * pool, uint32_t now, float value);
void     CharPoolSetFraction(CharPool * pool, uint32_t now, float fraction);
// Answer true when the maximum changed; with keep the value follows the change.
bool     CharPoolSetMax(CharPool * pool, uint32_t now, uint32_t maximum, bool keep);
bool     CharPoolSetRate(CharPool * pool, uint32_t now, float rate);
