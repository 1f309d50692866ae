// The rig's interpolation helpers and its smoothed points.
#include "Ui/Game/Camera/GmCamRig.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Moves angles, distances and points part of the way to a target on each call, by a share of rate
// times dt that is capped at 1 so a long frame lands on the target without passing it. The angle
// helpers take the shorter way round. The two point smoothers keep their state in
// GmCamSmoothedPoint and jump straight to a target that is far from the last one, GmCamSmoothPoint
// only if asked.
constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * PI;
// Up to here one added or removed turn is enough; larger angles need fmod first.
constexpr float WRAP_LIMIT = 9.424778f;   // 3 pi
constexpr float SNAP_SQUARED = 250000.0f;  // 500 units
constexpr float ABOUT_RATE = 10.0f;

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// A target 500 units or more from the last one (or the first one: the last is unset).
bool Snaps(GmCamSmoothedPoint * point, const Vec3 & target) {
    // Compares targets, not the smoothed position: a target that moves 50 units a call never
    // snaps, however far current lags behind.
    const Vec3 d = Vec3Sub(target, point->target);
    if (!(Vec3Dot(d, d) >= SNAP_SQUARED))
        return false;
    point->current = point->target = target;
    return true;
}

struct Spherical {
    float r, yaw, elevation;
};

Spherical ToSpherical(const Vec3 & p, const Vec3 & centre) {
    const Vec3 d = Vec3Sub(p, centre);
    const float r = std::sqrt(Vec3Dot(d, d));
    // A point on the centre has no direction: level, along x.
    const float elevation = r > 0.0f ? std::asin(std::clamp(d.z / r, -1.0f, 1.0f)) : 0.0f;
    return {r, std::atan2(d.y, d.x), elevation};
}

} // namespace

float GmCamLerp(float a, float b, float rate, float dt) {
    return a + (b - a) * Clamp01(rate * dt);
}

float GmCamWrapAngle(float a) {
    // For example 10 becomes 3.717 by fmod, then -2.566. The result lies within -pi to pi.
    if (std::fabs(a) > WRAP_LIMIT)
        a = std::fmod(a, TWO_PI);
    if (a > PI)
        a -= TWO_PI;
    else if (a < -PI)
        a += TWO_PI;
    return a;
}

float GmCamLerpAngle(float a, float b, float rate, float dt) {
    a = GmCamWrapAngle(a);
    b = GmCamWrapAngle(b);
    // From 3 to -3 the gap of 6 exceeds pi, so b becomes 3.283 and the step is 0.283 forward. The
    // result isn't wrapped again and can pass pi.
    if (b - a > PI)
        a += TWO_PI;
    else if (a - b > PI)
        b += TWO_PI;
    return a + (b - a) * Clamp01(rate * dt);
}

float GmCamAutoPitch(const GmCamRig * rig, float distance) {
    // The power is 1 at the near distance and rises steeply at first: with near 100 and far 1100,
    // a distance of 200 already gives t of about 0.39.
    const auto u = [rig](float x) { return std::pow(x + 1.0f - rig->nearDistance, 0.35f); };
    const float ud = u(distance), uFar = u(rig->farDistance);
    float t;
    if (!(ud > 1.0f))
        t = 0.0f;  // also below the near distance, where the power has no real value
    else if (ud >= uFar)
        t = 1.0f;
    else
        t = (ud - 1.0f) / (uFar - 1.0f);
    return rig->nearPitch + (rig->farPitch - rig->nearPitch) * t;
}

void GmCamSmoothPoint(GmCamSmoothedPoint * point, float dt, float maxSpeed, float rate, const Vec3 & target, bool snap) {
    if (snap && Snaps(point, target))
        return;
    point->target = target;
    const Vec3 & current = point->current;
    const Vec3 c = Vec3Add(current, Vec3MulScalar(Vec3Sub(target, current), Clamp01(dt * rate)));
    const Vec3 step = Vec3Sub(c, current);
    const float limit = dt * maxSpeed;  // not a number for an unlimited speed and no time: no limit
    float squared = Vec3Dot(step, step);
    // With dt 0.1, rate 5 and a target 100 away the step is 50; a maxSpeed of 200 allows 20, so it
    // is scaled by 0.4.
    if (std::sqrt(squared) > limit) {
        const float scale = MathFastInvSqrt(squared) * limit;
        point->current = Vec3Add(current, Vec3MulScalar(step, scale));
    } else {
        point->current = c;
    }
}

void GmCamSmoothPointAbout(GmCamSmoothedPoint * point, float dt, const Vec3 & target, const Vec3 & centre) {
    if (Snaps(point, target))
        return;
    point->target = target;
    const Spherical a = ToSpherical(point->current, centre);
    Spherical b = ToSpherical(target, centre);
    if (b.yaw - a.yaw > PI)
        b.yaw -= TWO_PI;
    else if (a.yaw - b.yaw > PI)
        b.yaw += TWO_PI;
    // Radius and angles are blended separately, so the point swings round the centre. Halfway
    // through a quarter turn at radius 100 it is still 100 away, where a straight line would pass
    // at 71.
    const float k = Clamp01(dt * ABOUT_RATE);
    const float r = a.r + (b.r - a.r) * k;
    const float yaw = a.yaw + (b.yaw - a.yaw) * k;
    const float elevation = a.elevation + (b.elevation - a.elevation) * k;
    point->current = {centre.x + r * std::cos(elevation) * std::cos(yaw),
                      centre.y + r * std::cos(elevation) * std::sin(yaw), centre.z + r * std::sin(elevation)};
}
