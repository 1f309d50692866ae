// The noise shake's control points and their blend.
#include "Ui/Game/Camera/GmCamNoise.h"
#include "Base/rtl/Rand.h"

#include <algorithm>
#include <cmath>

namespace IGmCamNoise {
namespace {

// Makes a smooth random offset from three control points, which Step shifts along by one, drawing
// a new last one. GmCamNoiseInit must set the period before GmCamNoiseAdvance divides by it;
// advancing moves t and steps at each whole period, and sampling only reads.
void Step(GmCamNoise * noise) {
    noise->p0 = noise->p1;
    noise->p1 = noise->p2;
    const float x = (RandFloat() - 0.5f) * noise->amplitude;
    const float y = (RandFloat() - 0.5f) * noise->amplitude;
    const float z = (RandFloat() - 0.5f) * noise->amplitude;
    noise->p2 = {x, y, z};
}

} // namespace
} // namespace IGmCamNoise

void GmCamNoiseReset(GmCamNoise * noise) {
    *noise = {};
}

void GmCamNoiseInit(GmCamNoise * noise, float amplitude, float period) {
    GmCamNoiseReset(noise);
    noise->amplitude = amplitude;
    noise->period = period;
    // Three steps replace all the zeroed points with random ones.
    for (int i = 0; i < 3; ++i)
        IGmCamNoise::Step(noise);
}

void GmCamNoiseAdvance(GmCamNoise * noise, float dt) {
    noise->t += dt / noise->period;
    if (!(noise->t >= 1.0f))
        return;
    // Past three steps every control point is new: a long frame or a tiny period steps no more.
    const float steps = std::floor(noise->t);
    for (float i = 0.0f; i < std::min(steps, 3.0f); i += 1.0f)
        IGmCamNoise::Step(noise);
    // A t of 2.3 takes two steps and keeps 0.3. An infinite t would leave no number, so it
    // restarts at 0.
    noise->t = std::isfinite(steps) ? noise->t - steps : 0.0f;
}

Vec3 GmCamNoiseSample(const GmCamNoise & noise) {
    const float t = noise.t, t2 = t * t, t3 = t2 * t;
    // The weights add up to 1. They give exactly p1 at t = 0 and p2 at t = 1, so the shift in Step
    // causes no jump.
    const float w0 = -0.5f * t + 0.75f * t2 - 0.25f * t3;
    const float w1 = 1.0f - 1.5f * t2 + 0.5f * t3;
    const float w2 = 0.5f * t + 0.75f * t2 - 0.25f * t3;
    return {w0 * noise.p0.x + w1 * noise.p1.x + w2 * noise.p2.x, w0 * noise.p0.y + w1 * noise.p1.y + w2 * noise.p2.y,
            w0 * noise.p0.z + w1 * noise.p1.z + w2 * noise.p2.z};
}
