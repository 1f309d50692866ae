// The compass's layout and the mapping between the world and its square.
#include "Ui/Game/Compass/Compass.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"

#include <algorithm>
#include <cmath>

namespace ICompassMath {
namespace {

// The reciprocal of HEIGHT_PER_WIDTH, rounded: the compass is 1.1 times as high as it is wide, so
// a height of 220 goes with a width of about 200.
constexpr float WIDTH_PER_HEIGHT = 0.9090909f;
constexpr float HEIGHT_PER_WIDTH = 1.1f;
// Compared with a squared length, so a heading counts only when the view's horizontal part is
// longer than about 0.032.
constexpr float MIN_HEADING_SQUARED = 0.001f;

} // namespace
} // namespace ICompassMath

// The square ends at y1 = height and leaves the spare strip below y0. For 300 x 220 the side is
// about 200 and the rectangle is about (0, 20, 200, 220).
FrRect CompassLayoutRect(float width, float height) {
    using namespace ICompassMath;
    const float side = std::min(width, height * WIDTH_PER_HEIGHT);
    // An exact 1.1 proportion returns the width itself, not the height times a rounded reciprocal.
    const float right = width * HEIGHT_PER_WIDTH == height ? width : height * WIDTH_PER_HEIGHT;
    return {0, height - side, right, height};
}

// Shrinks whichever side is too long for the 1.1 proportion: 300 x 220 gives about 200 x 220, and
// 100 x 220 gives 100 x 110.
Vec2 CompassMeasure(float width, float height) {
    using namespace ICompassMath;
    if (width * HEIGHT_PER_WIDTH > height)
        return {height * WIDTH_PER_HEIGHT, height};
    if (width < height * WIDTH_PER_HEIGHT)
        return {width, width * HEIGHT_PER_WIDTH};
    return {width, height};
}

// In double: a frame point round-trips to the world point it came from within a thousandth of
// a unit, across the maps' coordinates.
Vec2 CompassWorldToFrame(const CompassView & view, Vec2 world) {
    const double k = double(COMPASS_RING) / COMPASS_RANGE;
    const double dx = (double(world.x) - view.centre.x) * k, dy = (double(world.y) - view.centre.y) * k;
    const Vec2 & r = view.orientation;
    // Turns the offset so that the orientation's direction lands on +y; the orientation (0, 1)
    // leaves it unchanged. The vector must have length 1, or distances are scaled too.
    const double qx = dx * r.y - dy * r.x, qy = dx * r.x + dy * r.y;
    const double w = double(view.rect.x1) - view.rect.x0, h = double(view.rect.y1) - view.rect.y0;
    return {float((qx + 0.5) * w), float((qy + 0.5) * h + view.rect.y0)};
}

// Undoes CompassWorldToFrame when origin equals the view's centre: e runs along the orientation, f
// across it. The rectangle must have a width and a height, as both are divisors.
Vec2 CompassFrameToWorld(const CompassView & view, Vec2 origin, Vec2 point) {
    const double w = double(view.rect.x1) - view.rect.x0, h = double(view.rect.y1) - view.rect.y0;
    const double e = (double(point.y) - view.rect.y0) / h - 0.5, f = point.x / w - 0.5;
    const Vec2 & r = view.orientation;
    const double units = double(COMPASS_RANGE) / COMPASS_RING;
    return {float((e * r.x + f * r.y) * units + origin.x), float((e * r.y - f * r.x) * units + origin.y)};
}

// The ring itself is outside. An empty rectangle gives infinite or NaN offsets, for which the
// comparison is false.
bool CompassInRing(const FrRect & rect, Vec2 point) {
    const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    const float x = point.x / w - 0.5f, y = (point.y - rect.y0) / h - 0.5f;
    return x * x + y * y < COMPASS_RING_SQUARED;
}

Vec2 CompassHeading(Vec3 view, Vec2 previous) {
    const float squared = view.x * view.x + view.y * view.y;
    // The negated comparison also catches NaN. A view close to vertical, such as (0.01, 0.02, -1)
    // with 0.0005 here, keeps the previous heading, as its direction would jitter.
    if (!(squared > ICompassMath::MIN_HEADING_SQUARED) || !std::isfinite(squared))
        return previous;
    const float length = std::sqrt(squared);
    return {view.x / length, view.y / length};
}

Vec2 CompassOffset(Vec2 world, Vec2 centre) {
    constexpr float k = COMPASS_RING / COMPASS_RANGE;
    return {(world.x - centre.x) * k, (world.y - centre.y) * k};
}

Vec2 CompassTurn(Vec2 d, Vec2 r) {
    return {d.x * r.y - d.y * r.x, d.x * r.x + d.y * r.y};
}

// Each quad expects its four vertices in the order of two rows: quad 1 becomes 4, 5, 6, 6, 5, 7.
// Indices are 16 bits wide, so more than 16384 quads would wrap.
void CompassQuadIndices(uint32_t quads, std::vector<uint16_t> * out) {
    out->clear();
    for (uint32_t q = 0; q < quads; ++q) {
        const auto k = uint16_t(q * 4);
        out->insert(out->end(), {k, uint16_t(k + 1), uint16_t(k + 2), uint16_t(k + 2), uint16_t(k + 1), uint16_t(k + 3)});
    }
}

const uint32_t * CompassWorldRegion() {
    const uint32_t map = MsCliGetMapId();
    // The id is checked against the table's end before the lookup; the result is null when there
    // is no mission, so callers must test it.
    const ConstMission * mission = map < CONST_MAP_NONE ? ConstGetMission(map) : nullptr;
    return mission ? mission->rects[MsCliGetInstanceKind() == 0 ? 0 : 1] : nullptr;
}
