// The character doll's camera: the anchor table and the anchors computed from the model's key
// points, view anchors, zoom framing, mouse turning and zooming, and the eye.
#include "Ui/Skill/GmDollState.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// Turns a framing request or mouse movement into an eye, a target and a field of view.
// GmDollComputeAnchor finds the framing of one table row; GmDollSetViewAnchor makes it the goal of
// the smoothed values, while GmDollApplyZoomFraming blends it in by zoom and overwrites them.
// GmDollEye works from the current values alone. GmDollComputeAnchor also writes heightOffset, so
// the last anchor computed decides the eye's height when zoomed in. z grows downwards, so
// subtracting raises a point.
constexpr float AUTO = std::numeric_limits<float>::infinity();
} // namespace

// zShift counts only when the model gives no camera point: kind 0 then aims 8.7 above its key
// point, kind 1 aims 13.5 below.
const GmDollAnchorRow GmDollAnchorTable[GM_DOLL_ANCHORS] = {
    {0x8EBF, 8.7f, 0.22f, 0, 0},          {0x8EBF, -13.5f, 0.51f, 0, 1},
    {0x9A20, -9.5f, 0.53f, 0, 0},         {0x9A20, 0.1f, AUTO, 0, 0},
    {0x9A20, 0, 0.09f, 0, 0},             {0x9A20, 0.1f, 0.18f, -27.7f, 0},
    {0x2483CC, 34.0f, GM_DOLL_FOV, 0, 0}, {0x5F19EA9B, 3.7f, 0.42f, 0, 0},
    {0x932B878, 3.7f, 0.42f, 0, 0},       {0x8EBF, 0, 0.33f, 0, 0},
    {0x8EBF, -20.0f, 0.5f, 0, 0},         {0x9A20, 0, 0.22f, 0, 0},
    {0x932A411, 12.0f, 0.4f, 0, 0},       {0x932B878, 0, 0.25f, 0, 0},
};

namespace IGmDoll {
namespace {

constexpr float    TWO_PI = 6.2831853f, PI_F = 3.14159265f;
constexpr uint32_t CAMERA_KEY_POINT = 2;
constexpr float    AUTO_DISTANCE = 110.0f, AUTO_BOUNDS_SHARE = 0.7f;
constexpr uint32_t BOUNDS_CORNER = 1;
constexpr float    FULL_FOV = 0.90757126f;
constexpr float    BASE_DISTANCE = 34.0f, FREE_DISTANCE_FACTOR = 1.18f;
constexpr float    TURN_PER_UNIT = 0.002f, ZOOM_PER_UNIT = 0.001f;
constexpr uint32_t HELD_MIDDLE = 2;
constexpr float    RAISED_DISTANCE = 109.18008f, RAISED_HEIGHT = 13.405627f, LEVEL_DISTANCE = 110.0f;
constexpr uint32_t ANCHOR_FREE = 6;

// Shared by every doll for the whole run: cleared, never freed.
std::vector<Vec3> s_positions, s_facings;

float PositiveModulo(float angle) {
    const float m = std::fmod(angle, TWO_PI);
    return m < 0 ? m + TWO_PI : m;
}

// The equivalent of `goal` nearest to `now`.
float NearestTurn(float goal, float now) {
    // With goal -3.0 and now 3.0 the gap is 6.0, so up (3.283) wins over down (-9.283) and the
    // turn is only 0.283.
    if (std::fabs(goal - now) < PI_F)
        return goal;
    const float up = goal + TWO_PI, down = goal - TWO_PI;
    return std::fabs(up - now) < std::fabs(down - now) ? up : down;
}

void Jump(MathSmoothDampRec * c) {
    c->current = c->target;
}

} // namespace
} // namespace IGmDoll

GmDoll::GmDoll() {
    target[0] = {0.25f, 0, 0, 0};
    target[1] = {0.25f, 0, 0, 0};
    target[2] = {0.25f, -34.0f, -34.0f, 0};
    yaw = {0.25f, 1.5707964f, 1.5707964f, 0};
    models.reserve(64);
}

bool GmDollComputeAnchor(GmDoll * doll, uint32_t kind, GmDollAnchor * r) {
    using namespace IGmDoll;
    ASSERT(doll && r && kind < GM_DOLL_ANCHORS);
    if (!doll->model || !ModelIsLoaded(doll->model))
        return false;
    // An unprepared model is animated by zero seconds before its points are read; the list is then
    // emptied, so callers can't rely on doll->models surviving.
    if (!ModelIsPrepared(doll->model)) {
        ModelAnimate(doll->model, &doll->models, 0, 0);
        doll->models.clear();
    }
    const GmDollAnchorRow & row = GmDollAnchorTable[kind];
    *r = {};
    r->fieldOfView = row.fieldOfView;
    r->yawFlag = row.yawFlag;
    float extent = 0;
    const bool camera = ModelGetAnchorPoint(doll->model, CAMERA_KEY_POINT, &r->position, &extent) != 0;
    if (!camera || row.yawFlag) {
        // The lists are shared by the dolls, so old points must go first; the fallbacks below then
        // make index 0 valid for the later reads.
        s_positions.clear();
        s_facings.clear();
        ModelFindKeyPoints(doll->model, row.key, &s_positions, &s_facings);
        if (s_positions.empty())
            s_positions.push_back({0, 0, 0});
        if (s_facings.empty())
            s_facings.push_back({0, 1, 0});
        if (!camera) {
            r->position = s_positions[0];
            r->position.z -= row.zShift;
        }
        if (row.yawFlag) {
            r->yawNow = PositiveModulo(doll->yaw.current);
            // Negating the facing makes GmDollEye look along it: facing (0, 1, 0) gives yaw -1.571
            // and view (0, 1, 0), so the eye is behind the model.
            r->yawGoal = NearestTurn(std::atan2(-s_facings[0].y, -s_facings[0].x), r->yawNow);
        }
    }
    if (std::isinf(r->fieldOfView)) {
        const float scale = ModelGetScale(doll->model);
        float y = 0;
        if (camera) {
            y = scale * extent;
        } else {
            float a = 0, b = 0, c = 0;
            ModelGetSizeRecord(doll->model, BOUNDS_CORNER, &a, &b, &c);
            y = std::fabs(-(scale * b) - s_positions[0].z) * AUTO_BOUNDS_SHARE;
        }
        // Without a camera point, a gap of 55 between bound and key point gives y = 38.5 and 2 *
        // atan(38.5 / 110) = 0.673; y below about 9.6 ends at the minimum.
        r->fieldOfView = std::max(2 * std::atan2(y, AUTO_DISTANCE), GM_DOLL_MIN_FOV);
    }
    doll->heightOffset = row.heightOffset;
    return true;
}

void GmDollSmooth(GmDoll * doll, float dt) {
    for (MathSmoothDampRec * c : {&doll->fieldOfView, &doll->yaw, &doll->zoom, &doll->target[0], &doll->target[1],
                                  &doll->target[2]})
        MathSmoothDamp(c, dt);
}

void GmDollSetViewAnchor(GmDoll * doll, uint32_t kind, bool immediate) {
    using namespace IGmDoll;
    ASSERT(kind <= GM_DOLL_NO_ANCHOR);
    GmDollAnchor a;
    // GM_DOLL_NO_ANCHOR also comes this way and, by being stored, drops a request still pending;
    // viewAnchor and the smoothed goals stay untouched.
    if (kind == GM_DOLL_NO_ANCHOR || !GmDollComputeAnchor(doll, kind, &a)) {
        doll->pendingAnchor = kind;
        doll->pendingImmediate = immediate;
        return;
    }
    doll->pendingAnchor = GM_DOLL_NO_ANCHOR;
    const float fov = doll->boundsFlag ? GM_DOLL_MIN_FOV : a.fieldOfView;
    doll->viewAnchor = kind;
    // When another kind is the zoom anchor, kind 6 only sends zoom back to 0, and only from a goal
    // above 0.9; a partial zoom such as 0.5 is kept.
    if (kind == doll->zoomAnchor || kind != ANCHOR_FREE || doll->zoomAnchor == GM_DOLL_NO_ANCHOR) {
        doll->zoom.target = kind == doll->zoomAnchor ? 1.0f : 0.0f;
        doll->fieldOfView.target = fov;
        doll->target[0].target = a.position.x;
        doll->target[1].target = a.position.y;
        doll->target[2].target = a.position.z;
        if (a.yawFlag) {
            // The wrapped value differs by whole turns, so the view doesn't change, but the
            // smoothed turn stays within half a circle.
            doll->yaw.current = a.yawNow;
            doll->yaw.target = a.yawGoal;
        }
    } else if (doll->zoom.target > 0.9f) {
        doll->zoom.target = 0;
    }
    if (immediate)
        for (MathSmoothDampRec * c : {&doll->fieldOfView, &doll->yaw, &doll->zoom, &doll->target[0],
                                      &doll->target[1], &doll->target[2]})
            Jump(c);
}

void GmDollApplyZoomFraming(GmDoll * doll) {
    using namespace IGmDoll;
    if (doll->zoomAnchor == GM_DOLL_NO_ANCHOR)
        return;
    const float z = doll->zoom.current;
    GmDollAnchor a;
    if (!GmDollComputeAnchor(doll, doll->zoomAnchor, &a)) {
        a.position = {doll->target[0].current, doll->target[1].current, doll->target[2].current};
        a.fieldOfView = doll->fieldOfView.current;
    }
    // At zoom 0.5 an anchor field of 0.22 gives (0.22 - 0.9076) * 0.5 + 0.9076 = 0.564; the target
    // leaves base by the same share.
    const float fov = (a.fieldOfView - FULL_FOV) * z + FULL_FOV;
    const float d = doll->style & GM_DOLL_STYLE_FIXED_HEIGHT ? BASE_DISTANCE : BASE_DISTANCE * FREE_DISTANCE_FACTOR;
    const Vec3 base{0, 0, -d};
    const Vec3 target = Vec3Add(base, Vec3MulScalar(Vec3Sub(a.position, base), z));
    doll->fieldOfView.current = doll->fieldOfView.target = fov;
    const float values[3] = {target.x, target.y, target.z};
    for (uint32_t i = 0; i < 3; ++i)
        doll->target[i].current = doll->target[i].target = values[i];
}

void GmDollZoomBy(GmDoll * doll, float amount) {
    // A vertical motion of 100 units arrives as 0.1 and adds 0.2, so 500 units cover the range;
    // setting the target too stops zoom smoothing from pulling back.
    const float zoom = std::clamp(amount * 2 + doll->zoom.current, 0.0f, 1.0f);
    doll->zoom.current = doll->zoom.target = zoom;
    GmDollApplyZoomFraming(doll);
}

void GmDollMouseTrack(GmDoll * doll, float dx, float dy, uint32_t held) {
    using namespace IGmDoll;
    if (held != HELD_MIDDLE)
        doll->yaw.current = doll->yaw.target = doll->yaw.current - dx * TURN_PER_UNIT;
    if (doll->zoomAnchor != GM_DOLL_NO_ANCHOR)
        GmDollZoomBy(doll, dy * ZOOM_PER_UNIT);
}

Vec3 GmDollEye(const GmDoll * doll, Vec3 * view) {
    using namespace IGmDoll;
    const float yaw = doll->yaw.current;
    *view = {-std::cos(yaw), -std::sin(yaw), 0};
    const Vec3 t{doll->target[0].current, doll->target[1].current, doll->target[2].current};
    // This point is 109.18 back and 13.41 up, so 110 from the target, as AUTO_DISTANCE assumes.
    // Zoom 0 uses it, zoom 1 the level point, 0.5 their midpoint.
    Vec3 raised = Vec3Sub(t, Vec3MulScalar(*view, RAISED_DISTANCE));
    raised.z -= RAISED_HEIGHT;
    Vec3 level = Vec3Sub(t, Vec3MulScalar(*view, LEVEL_DISTANCE));
    level.z += doll->heightOffset;
    return Vec3Add(raised, Vec3MulScalar(Vec3Sub(level, raised), doll->zoom.current));
}
