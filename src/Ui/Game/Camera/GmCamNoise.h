// The smooth noise shake: random control points a period apart, blended by a cubic B-spline.
#pragma once
#include "Base/rtl/RtlMath.h"

struct GmCamNoise {
    float amplitude = 0.0f;
    float period = 0.0f;
    float t = 0.0f;  // 0..1 between p1 and p2
    Vec3  p0{}, p1{}, p2{};
};

void GmCamNoiseReset(GmCamNoise * noise);
void GmCamNoiseInit(GmCamNoise * noise, float amplitude, float period);
void GmCamNoiseAdvance(GmCamNoise * noise, float dt);
Vec3 GmCamNoiseSample(const GmCamNoise & noise);
