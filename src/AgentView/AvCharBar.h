// A character's status bar (energy is bar 0, health bar 1): fractions of its maximum, a cap the
// value cannot pass, and the rates at which both move.
#pragma once
#include <cstdint>

struct CharBar {
    float    capRate = 0.0f;    // per second
    float    valueRate = 0.0f;  // per second
    float    cap = 1.0f;        // 0..1
    float    value = 1.0f;      // 0..1
    uint32_t max = 0;           // points; 0 = not reported yet
};
static_assert(sizeof(CharBar) == 20);

// min(value, cap) clamped to 0..1.
float CharBarShown(const CharBar & bar);
void  CharBarReset(CharBar * bar);
void  CharBarAdvance(CharBar * bar, float elapsed);
// Adds to the shown value; answers the change actually made.
float CharBarAdd(CharBar * bar, float delta);
// 0 resets the bar; another maximum rescales value, cap and rates so the points stay.
void  CharBarSetMax(CharBar * bar, uint32_t max);
