// The model labels' three motion profiles, their keys as the exact 32-bit floats they are made of,
// and the evaluation of a curve: a binary search for the keys around the time, then a straight
// line between them or the cubic through them and their neighbours.
#include "Ui/Game/Labels/AtCurve.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <bit>

namespace IAtCurve {
namespace {

constexpr float F(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

constexpr float POP = F(0x3F41E508);     // 0.757401
constexpr float END = F(0x3FA00000);     // 1.25
constexpr float HOLD = F(0x3F8F5C29);    // 1.12
constexpr float LOW = F(0x42286899);     // 42.102146
constexpr float HIGH = F(0x43160000);    // 150
constexpr float WORD = F(0x41B0D132);    // 22.102146

constexpr AtCurveKey SCALE_0[] = {{0, POP}};
constexpr AtCurveKey ALPHA_0[] = {{0, F(0x3A83126F)},          {F(0x3E4DAF8E), F(0x3EBE2435)},
                                  {F(0x3ED91BA4), 1},          {F(0x3F565F42), 1},
                                  {F(0x3F8A5A25), F(0x3EBE2435)}, {END, 0}};
constexpr AtCurveKey RISE[] = {{0, LOW}, {END, HIGH}};
constexpr AtCurveKey SCALE_1[] = {{0, POP}, {F(0x3DA15CA7), F(0x3F9D740C)}, {F(0x3E7EDBF9), F(0x3F625700)}};
constexpr AtCurveKey FADE[] = {{0, 1}, {HOLD, 1}, {END, 0}};
constexpr AtCurveKey SCALE_2[] = {{0, F(0x3EDD40AB)}, {F(0x3E5FF089), POP}};
constexpr AtCurveKey RISE_2[] = {{0, WORD}};

template <size_t N> constexpr AtCurve Curve(const AtCurveKey (&keys)[N], bool cubic) {
    return {keys, cubic, uint32_t(N)};
}

// The durations stay 0 until AtModelFloatGetProfile fills them in. Each then comes out as 1.25,
// the END of its fade or rise, even where a one-key curve ends at 0.
AtModelFloatProfile s_profiles[AT_PROFILE_COUNT] = {
    {0, Curve(SCALE_0, true), Curve(ALPHA_0, true), Curve(RISE, false)},
    {0, Curve(SCALE_1, true), Curve(FADE, true), Curve(RISE, true)},
    {0, Curve(SCALE_2, false), Curve(FADE, false), Curve(RISE_2, false)},
};
bool s_timed;

// Takes the last key for the latest, so keys must stand in ascending time order, as the search in
// AtCurveEvaluate needs too.
float LastTime(const AtCurve & curve) {
    return curve.count ? curve.keys[curve.count - 1].time : 0.0f;
}

} // namespace
} // namespace IAtCurve

const AtModelFloatProfile & AtModelFloatGetProfile(uint32_t index) {
    using namespace IAtCurve;
    ASSERT(index < AT_PROFILE_COUNT);
    if (!s_timed) {
        s_timed = true;
        for (AtModelFloatProfile & p : s_profiles)
            p.duration = std::max({LastTime(p.scale), LastTime(p.alpha), LastTime(p.rise)});
    }
    return s_profiles[index];
}

// Times outside the keys hold the nearest end value. RISE taken as a line at 0.625 is half way:
// 42.102146 + 0.5 * 107.897854 = 96.051073.
float AtCurveEvaluate(const AtCurveKey keys[], uint32_t count, float t, bool cubic) {
    if (count == 0)
        return 0.0f;
    const AtCurveKey * end = keys + count;
    const AtCurveKey * at = std::lower_bound(keys, end, t, [](const AtCurveKey & k, float v) { return k.time < v; });
    if (at == end || count == 1)
        return keys[count - 1].value;
    // The search gives the first key at or after the time, so the segment starts one key earlier,
    // or at key 0.
    const uint32_t i = at == keys ? 0 : uint32_t(at - keys) - 1;
    const AtCurveKey & a = keys[i];
    const AtCurveKey & b = keys[i + 1];
    if (t < a.time)
        return a.value;
    // Equal times get here when the first two keys share the time asked for; the guard then avoids
    // 0 / 0.
    const float s = b.time == a.time ? 0.0f : (t - a.time) / (b.time - a.time);
    if (!cubic)
        return a.value + s * (b.value - a.value);
    // At either end the segment's own key stands in for the missing neighbour. The cubic meets
    // both keys but can swing past them in between: FADE half way to HOLD has p0 = p1 = p2 = 1 and
    // p3 = 0, giving 1 + 0.125 - 0.0625 = 1.0625.
    const float p0 = keys[i == 0 ? 0 : i - 1].value, p1 = a.value, p2 = b.value;
    const float p3 = keys[i + 2 < count ? i + 2 : i + 1].value;
    return p1 + s * (p2 - p0) / 2 + s * s * (p0 - 2.5f * p1 + 2 * p2 - 0.5f * p3) +
           s * s * s * (1.5f * p1 - 0.5f * p0 - 1.5f * p2 + 0.5f * p3);
}
