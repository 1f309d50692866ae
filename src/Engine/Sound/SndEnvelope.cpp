// Envelopes: points of (value, time) followed at a sound's elapsed time, straight between points.
#include "Base/rtl/EdError.h"
#include "Engine/Sound/SndSound.h"

#include <algorithm>

namespace ISnd {

// Samples, extends, copies and frees envelopes. Both samplers go through Locate, which moves the
// envelope's current point forward and never back, so elapsedMs has to grow between calls and the
// points have to be added in time order. The envelope owns its point array, which grows by a fixed
// step as points are added and is released by SndEnvelopeFree.
constexpr uint32_t ENVELOPE_GROWTH = 32;

// Moves the current point on and answers where the elapsed time lies between it and the next:
// 0..1, or -1 at or after the last point.
float Locate(SndEnvelope * envelope) {
    ASSERT(envelope->count);
    const uint32_t t = envelope->elapsedMs;
    // The <= steps over points that share a time, so the next point lies strictly later than t and
    // the division below never has a zero divisor.
    while (envelope->current + 1 < envelope->count && envelope->points[envelope->current + 1].timeMs <= t)
        ++envelope->current;
    if (envelope->current + 1 >= envelope->count)
        return -1.0f;
    const SndEnvPoint & a = envelope->points[envelope->current];
    const SndEnvPoint & b = envelope->points[envelope->current + 1];
    // Before the first point's time its value simply holds.
    if (t <= a.timeMs)
        return 0.0f;
    // With points at 0 and 1000 ms, 250 ms gives 0.25.
    return float(t - a.timeMs) / float(b.timeMs - a.timeMs);
}

} // namespace ISnd

float SndEnvelopeValue(SndEnvelope * envelope) {
    const float f = ISnd::Locate(envelope);
    const SndEnvPoint & a = envelope->points[envelope->current];
    if (f < 0.0f)
        return a.value;
    return a.value + f * (envelope->points[envelope->current + 1].value - a.value);
}

int32_t SndEnvelopeLevel(SndEnvelope * envelope) {
    const float f = ISnd::Locate(envelope);
    const SndEnvPoint & a = envelope->points[envelope->current];
    if (f < 0.0f)
        return a.level;
    // Doubles keep the difference of two far-apart levels from overflowing int32_t. The result is
    // cut toward zero: halfway from 0 to -1001 gives -500.
    const double step = double(envelope->points[envelope->current + 1].level) - double(a.level);
    return int32_t(double(a.level) + double(f) * step);
}

// An envelope without points never counts as ended.
bool SndEnvelopeEnded(const SndEnvelope & envelope) {
    return envelope.count && envelope.elapsedMs >= envelope.points[envelope.count - 1].timeMs;
}

void SndEnvelopeAdd(SndEnvelope * envelope, SndEnvPoint point) {
    if (envelope->count == envelope->capacity) {
        const uint32_t capacity = envelope->capacity + ISnd::ENVELOPE_GROWTH;
        auto * points = new SndEnvPoint[capacity];
        std::copy(envelope->points, envelope->points + envelope->count, points);
        delete[] envelope->points;
        envelope->points = points;
        envelope->capacity = capacity;
    }
    envelope->points[envelope->count++] = point;
}

// Gives the target its own array. The target's old pointer is dropped without being freed, so it
// must not be the sole owner of an array on entry.
void SndEnvelopeCopy(SndEnvelope * to, const SndEnvelope & from) {
    *to = SndEnvelope{};
    for (uint32_t i = 0; i < from.count; ++i)
        SndEnvelopeAdd(to, from.points[i]);
    // Keeps the index on an existing point, or at 0 when there are none.
    to->current = std::min(from.current, from.count ? from.count - 1 : 0);
    to->elapsedMs = from.elapsedMs;
}

void SndEnvelopeFree(SndEnvelope * envelope) {
    delete[] envelope->points;
    *envelope = SndEnvelope{};
}
