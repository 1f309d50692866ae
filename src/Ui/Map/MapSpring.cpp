#include "Ui/Map/MapSpring.h"

void SpringSmoothValues(float smoothing, float step, uint32_t count, float current[], const float target[],
                        float velocity[]) {
    const float omega = 2.0f / smoothing;
    const float x = omega * step;
    // A cubic stands in for exp(-x): cheap, and exact enough for the steps of a frame.
    const float k = 1.0f / (1.0f + x + x * x / 2.0f + x * x * x / 6.0f);
    for (uint32_t i = 0; i < count; ++i) {
        const float change = current[i] - target[i];
        const float temp = (velocity[i] + omega * change) * step;
        velocity[i] = (velocity[i] - omega * temp) * k;
        current[i] = target[i] + (change + temp) * k;
    }
}

void SpringSmooth2(MapSpring2 * spring, float step) {
    SpringSmoothValues(spring->smoothing, step, 2, spring->current, spring->target, spring->velocity);
}
