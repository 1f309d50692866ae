/*
 * Computes a half ellipse of points for a frame's aspect, a spline through them and the slot at
 * which each card sits on it. A slot from UiCardSlot may lie outside 0..1, but UiCardArcEvaluate
 * asserts that range, so off-screen cards must be left out first. The field of view stored by
 * UiCardArcBuild is meant for UiCardSetView. Nothing is kept here between calls except what goes
 * onto the transform stacks.
 */
#include "Ui/Cards/UiCardArc.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cmath>
#include <numbers>

namespace IUiCardArc {
namespace {

constexpr float WIDE_VIEW = 1.3089969f;      // 75 degrees
constexpr float HEIGHT_SHARE = 1.2f;         // the arc's width over a card height in a narrow frame
constexpr float NARROW_SLOPE = 0.3836635f;   // tan of half the view over the arc's width there

Vec3 Blend(const Vec3 & a, float wa, const Vec3 & b, float wb, const Vec3 & c, float wc, const Vec3 & d, float wd) {
    return {a.x * wa + b.x * wb + c.x * wc + d.x * wd, a.y * wa + b.y * wb + c.y * wc + d.y * wd,
            a.z * wa + b.z * wb + c.z * wc + d.z * wd};
}

} // namespace
} // namespace IUiCardArc

void UiCardArcBuild(const UiCardSelectParam & param, float aspect, UiCardArc * arc) {
    using namespace IUiCardArc;
    ASSERT(param.visibleCount >= 3);
    // The branches meet at width 2: there the second gives 2 * atan(0.767), the same 75 degrees,
    // so resizing a window causes no jump.
    if (2 / aspect > HEIGHT_SHARE * param.cardHeight) {
        arc->width = 2;
        arc->fieldOfView = WIDE_VIEW;
    } else {
        arc->width = aspect * HEIGHT_SHARE * param.cardHeight;
        arc->fieldOfView = 2 * std::atan(NARROW_SLOPE * arc->width);
    }
    const uint32_t count = param.visibleCount - 1;
    const float r = (param.cardWidth + arc->width) / 2;
    arc->points.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The assertion keeps the divisor at 1 or more. Seven visible positions give six points,
        // 36 degrees apart.
        const float angle = std::numbers::pi_v<float> * float(i) / float(param.visibleCount - 2);
        arc->points[i] = {-r * std::cos(angle), 0,
                          param.endDepth + r * std::sin(angle) * (param.depthFactor - param.endDepth)};
    }
}

void UiCardArcEvaluate(const std::vector<Vec3> & p, float t, Vec3 * position, Vec3 * tangent) {
    using namespace IUiCardArc;
    ASSERT(!p.empty() && t >= 0 && t <= 1);
    const float d = t * float(p.size() - 1);
    const auto i0 = size_t(std::floor(d)), i1 = size_t(std::ceil(d));
    const float f = d - float(i0);
    const Vec3 & p0 = p[i0 > 0 ? i0 - 1 : 0];
    const Vec3 & p1 = p[i0];
    const Vec3 & p2 = p[i1];
    // At t = 1 both indices are the last point and f is 0, so the position is exactly that point
    // and nothing past the end is read.
    const Vec3 & p3 = p[i1 + 1 < p.size() ? i1 + 1 : i1];
    const float f2 = f * f, f3 = f2 * f;
    // 0.5 (2 p1 + (p2 - p0) f + (2 p0 - 5 p1 + 4 p2 - p3) f² + (3 p1 - p0 - 3 p2 + p3) f³)
    *position = Blend(p0, 0.5f * (-f + 2 * f2 - f3), p1, 0.5f * (2 - 5 * f2 + 3 * f3), p2, 0.5f * (f + 4 * f2 - 3 * f3),
                      p3, 0.5f * (-f2 + f3));
    *tangent = Blend(p0, 0.5f * (-1 + 4 * f - 3 * f2), p1, 0.5f * (-10 * f + 9 * f2), p2, 0.5f * (1 + 8 * f - 9 * f2),
                     p3, 0.5f * (-2 * f + 3 * f2));
}

float UiCardSlot(int32_t index, uint32_t count, uint32_t visible, float scroll) {
    // The row is centred on 0.5: of five cards with seven visible, card 2 stands at 0.5 and card 0
    // at 0.5 - 2/6 = 0.167.
    return 0.5f + (float(index) - (float(count) - 1) * 0.5f) / float(visible - 1) + scroll;
}

float UiCardScrollLimit(uint32_t count, uint32_t visible) {
    // Nine cards with seven visible give (4 - 1.5) / 6 = 0.417, which brings card 0 from -0.167 to
    // 0.25.
    return ((float(count) - 1) * 0.5f - (float(visible) * 0.5f - 2)) / float(visible - 1);
}

void UiCardSetView(float width, float height, float fieldOfView) {
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, UI_CARD_EYE_DEPTH}, {0, 0, 0}, {0, 1, 0});
    UiSetModelProjection(width, height, fieldOfView, UI_CARD_FAR);
}
