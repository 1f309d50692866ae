// A streak's segments: the fading of every slot and the building of a new segment between the
// previous edge and a point of the curve through the last samples.
#include "AgentView/Ground/AvStreakObject.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>

namespace IAvStreak {

namespace {

// Keeps a streak's segments directly in its locked vertices, with no second copy of their
// positions or alphas. Fade lowers the alphas in place and reports the slots that may be
// overwritten. BuildSegment reads the end of the latest segment back from the vertices and
// continues from there, so Fade has to run first in a frame and lastSegment must never name a dead
// slot.
constexpr float U_STEP = 0.1f;

uint32_t Alpha(const Vertex & v) {
    return v.colour >> 24;
}

void SetAlpha(Vertex * v, uint32_t alpha) {
    v->colour = (v->colour & 0x00FFFFFFu) | (alpha << 24);
}

Vec3 Position(const Vertex & v) {
    return {v.x, v.y, v.z};
}

// The three low colour bytes are left 0.
Vertex Make(const Vec3 & p, uint32_t alpha, float u, float v) {
    return {p.x, p.y, p.z, alpha << 24, u, v};
}

Vec3 Blend(float c, const Vec3 & previous, float b, const Vec3 & last, float a, const Vec3 & sample) {
    return {c * previous.x + b * last.x + a * sample.x, c * previous.y + b * last.y + a * sample.y,
            c * previous.z + b * last.z + a * sample.z};
}

// Half way from a previous alpha of 100 to a start of 200 gives 150.
uint32_t AlphaAt(float t, uint32_t start, uint32_t previous) {
    const float a = t * (float(start) - float(previous)) + float(previous);
    return uint32_t(std::clamp(std::nearbyint(a), 0.0f, 255.0f));
}

} // namespace

bool Fade(CStreak * streak, Vertex * vertices, float elapsed, std::vector<uint32_t> * freeSlots) {
    // At 400 per second a frame of 0.016 s takes 6.4, rounded to 6. The cap keeps the conversion
    // to an integer in range.
    const uint32_t fade = uint32_t(std::min(std::nearbyint(elapsed * streak->fadeRate), 255.0f));
    freeSlots->clear();
    for (uint32_t slot = 0; slot < streak->slotCount; ++slot) {
        Vertex * v = vertices + size_t(slot) * SLOT_VERTICES;
        // Stops at 0, where the unsigned subtraction would wrap round to a bright value.
        for (uint32_t i : {0u, 1u, 2u, 5u})
            SetAlpha(&v[i], Alpha(v[i]) > fade ? Alpha(v[i]) - fade : 0u);
        SetAlpha(&v[3], Alpha(v[0]));
        SetAlpha(&v[4], Alpha(v[2]));
        // Vertices 2 and 5 are the newer edge, which is never made fainter than the older one, so
        // the whole slot is invisible once they reach 0.
        if (Alpha(v[2]) == 0 && Alpha(v[5]) == 0) {
            freeSlots->push_back(slot);
            if (streak->lastSegment == int32_t(slot))
                streak->lastSegment = NO_SEGMENT;
        }
    }
    // A new streak has no slots at all, and the emitted test keeps it alive until its first
    // segment.
    return streak->emitted == 0 || freeSlots->size() < streak->slotCount;
}

void Widen(CStreak * streak, const Vec3 & p) {
    streak->boundsMin = {std::min(streak->boundsMin.x, p.x), std::min(streak->boundsMin.y, p.y),
                         std::min(streak->boundsMin.z, p.z)};
    streak->boundsMax = {std::max(streak->boundsMax.x, p.x), std::max(streak->boundsMax.y, p.y),
                         std::max(streak->boundsMax.z, p.z)};
}

void BuildSegment(CStreak * streak, Vertex * vertices, uint32_t slot, float t, const Vec3 & s1, const Vec3 & s2) {
    ASSERT(slot < streak->slotCount);
    // Without a living segment to join, the new one starts at the last sampled edge with full
    // alpha.
    Vec3 e1 = streak->lastP1, e2 = streak->lastP2;
    uint32_t a1 = streak->startAlpha, a2 = streak->startAlpha;
    if (streak->lastSegment != NO_SEGMENT) {
        const Vertex * last = vertices + size_t(streak->lastSegment) * SLOT_VERTICES;
        e1 = Position(last[2]);
        a1 = Alpha(last[2]);
        e2 = Position(last[5]);
        a2 = Alpha(last[5]);
    }
    Vec3 n1 = s1, n2 = s2;
    uint32_t b1 = streak->startAlpha, b2 = streak->startAlpha;
    // The last segment of a sample lands exactly on the sampled edge with full alpha. Others
    // follow a cubic whose weights add up to 1: at t = 0.5 they are a = 0.40625, b = 0.6875 and c
    // = -0.09375.
    if (t != 1.0f) {
        const float t2 = t * t, t3 = t2 * t;
        const float a = 0.5f * t + 0.75f * t2 - 0.25f * t3;
        const float b = 1.0f - 1.5f * t2 + 0.5f * t3;
        const float c = -0.5f * t + 0.75f * t2 - 0.25f * t3;
        n1 = Blend(c, streak->prevP1, b, streak->lastP1, a, s1);
        n2 = Blend(c, streak->prevP2, b, streak->lastP2, a, s2);
        b1 = AlphaAt(t, streak->startAlpha, a1);
        b2 = AlphaAt(t, streak->startAlpha, a2);
    }
    // Emit raises the count after this call, so segment 3 spans u from 0.3 to 0.4 and joins the
    // texture of its neighbours.
    const float u = float(streak->emitted) * U_STEP;
    Vertex * v = vertices + size_t(slot) * SLOT_VERTICES;
    v[0] = Make(e2, a2, u, 0.0f);
    v[1] = Make(e1, a1, u, 1.0f);
    v[2] = Make(n1, b1, u + U_STEP, 1.0f);
    v[3] = v[0];
    v[4] = v[2];
    v[5] = Make(n2, b2, u + U_STEP, 0.0f);
    Widen(streak, n1);
    Widen(streak, n2);
}

} // namespace IAvStreak
