// Critically damped springs that ease panel and screen values towards their targets.
#pragma once
#include <cstdint>

struct MapSpring2 {
    float smoothing = 1.0f;  // seconds
    float current[2] = {};
    float target[2] = {};
    float velocity[2] = {};
};

// Advances `count` values sharing one smoothing time by `step` seconds.
void SpringSmoothValues(float smoothing, float step, uint32_t count, float current[], const float target[],
                        float velocity[]);
void SpringSmooth2(MapSpring2 * spring, float step);
