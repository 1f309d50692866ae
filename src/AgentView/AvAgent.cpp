// The base agent view: construction, the per-frame placement (heading steps, ground with its
// cache, model axes), opacity by distance, model and scale, and the ground ring.
#include "AgentView/AvAgent.h"
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvViewInternal.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace IAvView {

// Keeps a view's place, facing, ground height, opacity, scale and ground ring in step with its
// agent. The constructor copies the agent's state, and Update then follows it: it turns the
// heading by steps, takes the new position, asks AvViewGround for the height and places the model
// with fresh axes. Height grows toward negative z, so up is (0, 0, -1) and a view's top lies at z
// minus its height. Values that are not finite are refused and the last good state stays. The
// view's flags carry the state between these functions, including which ring a locked or targeted
// view shows.
constexpr float    PI = std::numbers::pi_v<float>;
constexpr float    SNAP_ANGLE = 0.017453292f;  // 1 degree
constexpr float    NEAR_RANGE_SQ = 2250000.0f;  // 1500 units
constexpr float    FADE_START = 4750.0f;
constexpr float    FADE_END = 5000.0f;
constexpr uint32_t HEADER_GROUND_ALIGN = 0x8;
constexpr uint32_t HIGHLIGHT_EFFECT = 5;

bool Finite(float v) {
    return std::isfinite(v);
}

} // namespace IAvView

bool AvViewRefuse(CAgentView * view, const char what[]) {
    // One line for each view: once the flag is set, later bad values are refused without another
    // message, whatever they are.
    if (!view->reportedBadValue) {
        view->reportedBadValue = true;
        AvLogPrintf(LOG_LEVEL_ERROR, L"Agent %u: %hs is not a finite number; the view stays where it stood", view->agent,
                    what);
    }
    return true;
}

float AvViewGround(CAgentView * view, float x, float y, uint32_t plane) {
    // A failed query leaves the cached point as it was, so a new point misses the cache anyway.
    // The retry flag matters when the view is back at the cached point, and only off plane 0.
    const bool retry = plane != 0 && (view->flags & AV_VIEW_GROUND_RETRY);
    if (x == view->queryPoint.x && y == view->queryPoint.y && plane == view->queryPlane && !retry)
        return view->ground;
    float altitude = 0.0f;
    Vec3 normal = {0.0f, 0.0f, -1.0f};
    const float radius = view->Radius() * 0.25f;
    // The query covers a quarter of the view's radius; a radius that is not finite counts as 0. On
    // failure the last known ground is returned.
    if (!MapQueryAltitude(x, y, plane, IAvView::Finite(radius) ? radius : 0.0f, &altitude, &normal)) {
        view->flags |= AV_VIEW_GROUND_RETRY;
        return view->ground;
    }
    if (!IAvView::Finite(altitude) || !IAvView::Finite(normal.x) || !IAvView::Finite(normal.y) ||
        !IAvView::Finite(normal.z)) {
        AvViewRefuse(view, "the ground altitude");
        view->flags |= AV_VIEW_GROUND_RETRY;
        return view->ground;
    }
    // The cache key is stored only after altitude and normal have passed the checks, so a bad
    // answer is never served from the cache.
    view->queryPoint = {x, y};
    view->queryPlane = plane;
    // One unit above the surface, since up is negative z: an altitude of 100 gives a ground of 99.
    view->ground = altitude - 1.0f;
    view->groundNormal = normal;
    view->flags &= ~AV_VIEW_GROUND_RETRY;
    return view->ground;
}

// Starts from upright axes and tilts them only for a view flagged for ground alignment, which
// takes the full ground normal, or for a model whose file header asks for it, which takes the
// slope along the facing alone.
void AvViewComputeAxes(CAgentView * view) {
    const Vec2 f = view->facing;
    view->forward = {f.x, f.y, 0.0f};
    view->up = {0.0f, 0.0f, -1.0f};
    const bool align = view->flags & AV_VIEW_GROUND_ALIGN;
    if (!align && !(view->model && (ModelGetFileHeaderFlags(view->model) & IAvView::HEADER_GROUND_ALIGN)))
        return;
    const Vec3 n = view->groundNormal;
    Vec3 u = n;
    if (!align) {
        // Only the slope along the facing tilts the model.
        const float along = (n.x * f.x + n.y * f.y) / (f.x * f.x + f.y * f.y);
        // Facing (1, 0) on normal (0.6, 0, -0.8) gives along 0.6 and up (0.6, 0, -0.8). A purely
        // sideways slope, normal (0, 0.6, -0.8), gives 0 and the model stays upright.
        u = {along * f.x, along * f.y, 0.0f};
        // The max keeps rounding from putting a negative number under the root.
        u.z = -std::sqrt(std::max(0.0f, 1.0f - (u.x * u.x + u.y * u.y)));
    }
    // Built to be perpendicular to up while keeping the facing's direction on the map: up (0.6, 0,
    // -0.8) with facing (1, 0) gives (0.8, 0, 0.6).
    Vec3 fw = {-f.x * u.z, -f.y * u.z, f.x * u.x + f.y * u.y};
    const float length = std::sqrt(fw.x * fw.x + fw.y * fw.y + fw.z * fw.z);
    // Written as a negated comparison so that NaN fails it as well as 0.
    if (!(length > 0.0f) || !IAvView::Finite(length))
        return;  // a degenerate normal keeps the upright axes
    view->up = u;
    view->forward = {fw.x / length, fw.y / length, fw.z / length};
}

void AvViewPlaceModel(CAgentView * view) {
    if (!view->model)
        return;
    AvViewComputeAxes(view);
    ModelSetPosition(view->model, view->position, view->forward, view->up);
}

CAgentView::CAgentView(AgentId agentId, uint32_t kindCode) : agent(agentId), kind(kindCode) {
    // The list must know where the link sits inside a trigger before any trigger is linked.
    ListSetLinkOffset(&triggers, ListMemberOffset(&AvTrigger::ownerLink));
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity equals no finite coordinate, so the first ground query cannot hit the empty cache.
    queryPoint = {inf, inf};
    // A view made while the views are suspended starts hidden like the others.
    if (!AvManagerViewsActive())
        flags |= AV_VIEW_HIDDEN;
    if (!agent || !AgIsAgentPresent(agent))
        return;
    const AgPosition at = AgGetAgentPosition(agent);
    const AgVector v = AgGetAgentVelocity(agent);
    const AgVector d = AgGetAgentDirection(agent);
    if (IAvView::Finite(at.x) && IAvView::Finite(at.y)) {
        // The height stays 0 here; the ground is first asked for when a model is set or the view
        // moves.
        position = {at.x, at.y, 0.0f};
        plane = at.plane;
    } else {
        AvViewRefuse(this, "the position");
    }
    if (IAvView::Finite(v.x) && IAvView::Finite(v.y))
        velocity = {v.x, v.y, 0.0f};
    // A zero direction has no angle, so the default facing and heading are kept.
    if (IAvView::Finite(d.x) && IAvView::Finite(d.y) && (d.x != 0.0f || d.y != 0.0f)) {
        facing = {d.x, d.y};
        heading = std::atan2(d.y, d.x);
    }
    forward = {facing.x, facing.y, 0.0f};
}

CAgentView::~CAgentView() {
    // The view must have been unlinked from its cycle list before it is deleted, or its neighbours
    // would point at freed memory.
    ASSERT(cycleLink.prev == &cycleLink);
    if (model)
        HandleClose(model);
    AvViewReleaseRing(this);
    if (AvViewTagShownWith(flags))
        AvViewPostTagHide(this);
}

void CAgentView::GetHighlight(uint32_t, AvHighlight * out) {
    ASSERT(out);
    *out = {0, 2};
}

void CAgentView::GetNameTag(AvNameTag * tag, AvNameText * text) {
    ASSERT(tag);
    *tag = {};
    // The tag is required, while the text may be null when the caller has no use for it.
    if (text)
        *text = {};
}

void CAgentView::Update(float elapsed) {
    // Without its agent the view keeps the state of its last update.
    if (!agent || !AgIsAgentPresent(agent))
        return;
    bool turned = false;
    AgVector d = AgGetAgentDirection(agent);
    // Bad facing data skips only the turn; the position below is still followed.
    if (!IAvView::Finite(d.x) || !IAvView::Finite(d.y) || !IAvView::Finite(elapsed)) {
        AvViewRefuse(this, "the facing");
    } else {
        if (d.x == 0.0f && d.y == 0.0f)
            d = {1.0f, 0.0f};
        if (d.x == facing.x && d.y == facing.y) {
            flags &= ~(AV_VIEW_TURN_POS | AV_VIEW_TURN_NEG);
        } else {
            const float target = std::atan2(d.y, d.x);
            const float difference = AvAngleWrap(target - heading);
            if (std::fabs(difference) < IAvView::SNAP_ANGLE) {
                // Takes the agent's exact direction, so the equality test above holds in the next
                // frame and the turn flags clear. Values from cos and sin might never match it.
                facing = {d.x, d.y};
                heading = target;
            } else {
                // The turn is faster the further it has to go: 20 radians a second for a half
                // turn, and never below 5. With a quarter turn left and 0.02 seconds elapsed the
                // rate is 10 and the step 0.2 radians.
                const float rate = std::max(5.0f, std::fabs(difference) * 20.0f / IAvView::PI);
                // Capped at the remaining difference so the heading cannot overshoot; a negative
                // elapsed time counts as 0.
                const float step = std::min(std::max(elapsed, 0.0f) * rate, std::fabs(difference));
                heading = AvAngleWrap(heading + (difference > 0.0f ? step : -step));
                facing = {std::cos(heading), std::sin(heading)};
            }
            flags &= ~(AV_VIEW_TURN_POS | AV_VIEW_TURN_NEG);
            flags |= difference > 0.0f ? AV_VIEW_TURN_POS : AV_VIEW_TURN_NEG;
            turned = true;
        }
    }

    bool moved = false;
    const AgPosition at = AgGetAgentPosition(agent);
    if (!IAvView::Finite(at.x) || !IAvView::Finite(at.y)) {
        AvViewRefuse(this, "the position");
    } else if (at.x != position.x || at.y != position.y) {
        const AgVector v = AgGetAgentVelocity(agent);
        // Averages the agent's velocity with the view's own to smooth it: from 0 toward a steady
        // 100 it reads 50, 75, then 87.5. The z part is left as it was.
        if (IAvView::Finite(v.x) && IAvView::Finite(v.y))
            velocity = {(v.x + velocity.x) * 0.5f, (v.y + velocity.y) * 0.5f, velocity.z};
        moved = true;
    } else if (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f || plane != 0) {
        // The agent stands still: the velocity is zeroed and the view placed once more. Off plane
        // 0 this branch runs in each such frame, which lets AvViewGround repeat a query that
        // failed.
        velocity = {};
        moved = true;
    }
    if (moved) {
        plane = at.plane;
        position = {at.x, at.y, AvViewGround(this, at.x, at.y, at.plane)};
    }

    if ((turned || moved) && model)
        AvViewPlaceModel(this);

    const Vec3 focus = AvManagerGetFocusPoint();
    const float dx = position.x - focus.x, dy = position.y - focus.y, dz = position.z - focus.z;
    // Compares squared distances, 1500 * 1500 = 2250000, so no root is needed.
    const bool near = dx * dx + dy * dy + dz * dz < IAvView::NEAR_RANGE_SQ;
    // The flag setter is called only when the view crosses the range.
    if (near != bool(flags & AV_VIEW_NEAR))
        AvViewSetFlags(this, AV_VIEW_NEAR, near);

    // The overlay takes the facing with x and y swapped, as in AvViewCreateRing.
    if (ring)
        MapOverlaySetPosition(ring, {position.x, position.y, plane, 0}, {facing.y, facing.x});
}

void CAgentView::ProcessTriggers() {
    AvTriggerFlush(&triggers);
}

bool CAgentView::IntersectRay(const Vec3 & origin, const Vec3 & direction, float * distance) {
    ASSERT(distance);
    // A view faded to nothing cannot be picked.
    if (!alpha)
        return false;
    // The cylinder runs from the top, z minus the height, down to the feet at z.
    return AvRayHitsCylinder(position, origin, Radius(), position.z - Height(), position.z, direction, distance);
}

bool CAgentView::CanSelect(uint32_t mask, float * priority) {
    if (priority)
        *priority = 0.0f;
    // The kind code doubles as a bit of the selection mask.
    return (mask & kind) != 0;
}

void CAgentView::OnEvent(const AvTrigger *) {}

void AvViewUpdateFade(CAgentView * view) {
    ASSERT(view);
    const float d = AvGetCameraDistance(view->position);
    if (!(d <= IAvView::FADE_END)) {
        // Beyond the fade (or no distance at all): invisible and not pickable.
        if (view->alpha) {
            view->alpha = 0;
            if (view->model)
                ModelSetOpacity(view->model, 0);
        }
        return;
    }
    // The cinematic mode overrides the view's alpha limit with full opacity unless the view keeps
    // its own; the fade by distance applies either way.
    const bool cinematic = AvTestModeFlag() && !(view->flags & AV_VIEW_KEEP_ALPHA);
    const int32_t base = cinematic ? 255 : view->alphaLimit;
    int32_t value = base;
    // The factor 0.004 is 1 / 250, the length of the fade: with base 200, a distance of 4875 takes
    // off 125 * 200 * 0.004 = 100 and leaves 100.
    if (d > IAvView::FADE_START)
        value = std::max(0, base - int32_t(std::nearbyint((d - IAvView::FADE_START) * float(base) * 0.004f)));
    if (uint8_t(value) == view->alpha)
        return;
    view->alpha = uint8_t(value);
    if (view->model)
        ModelSetOpacity(view->model, view->alpha);
}

void AvViewSetModel(CAgentView * view, HModel model) {
    ASSERT(view);
    if (view->model)
        HandleClose(view->model);
    // The view holds a duplicate of its own, so the caller still has to close the handle it passed
    // in.
    view->model = model ? HandleDuplicate(model) : nullptr;
    if (!view->model)
        return;
    for (uint32_t n = 0; n < 3; ++n) {
        float first = 0.0f, second = 0.0f, third = 0.0f;
        ModelGetSizeRecord(view->model, n, &first, &second, &third);
        // Bounds are stored already scaled: a record of 40, 90 and 10 at scale 2 gives size 80 and
        // extent 160.
        view->bounds[n] = {first * view->scale, (second - third) * view->scale};
    }
    // The constructor left the height at 0, so the ground is needed before the first placement.
    view->position.z = AvViewGround(view, view->position.x, view->position.y, view->plane);
    AvViewPlaceModel(view);
    if (view->alpha != 255)
        ModelSetOpacity(view->model, view->alpha);
}

void AvViewSetScale(CAgentView * view, float scale, bool apply) {
    ASSERT(view);
    if (scale == 0.0f)
        scale = 1.0f;
    // The model takes scales in (0, 10000) only.
    if (!IAvView::Finite(scale) || scale < 0.0f || scale >= 10000.0f) {
        AvViewRefuse(view, "the scale");
        return;
    }
    // The stored bounds already contain the old scale, so only the ratio is applied: going from 2
    // to 3 multiplies by 1.5 and a size of 80 becomes 120. Scale 0 was turned into 1 above, which
    // keeps the next division valid.
    const float ratio = scale / view->scale;
    for (CAgentView::Bound & bound : view->bounds)
        bound = {bound.size * ratio, bound.extent * ratio};
    view->scale = scale;
    // Without apply, only the view's numbers change and the model keeps its scale until someone
    // sets it.
    if (apply && view->model)
        ModelSetScale(view->model, scale);
}

void AvViewSetGroundAlign(CAgentView * view, bool on) {
    ASSERT(view);
    if (bool(view->flags & AV_VIEW_GROUND_ALIGN) == on)
        return;
    AvViewSetFlags(view, AV_VIEW_GROUND_ALIGN, on);
    view->position.z = AvViewGround(view, view->position.x, view->position.y, view->plane);
    // Unlike AvViewPlaceModel, this updates forward and up even for a view without a model.
    AvViewComputeAxes(view);
    if (view->model)
        ModelSetPosition(view->model, view->position, view->forward, view->up);
}

void AvViewSetAlphaLimit(CAgentView * view, uint8_t value) {
    ASSERT(view);
    // Takes effect at the next AvViewUpdateFade, which uses it as the base opacity.
    view->alphaLimit = value;
}

void AvViewSetKeepAlpha(CAgentView * view, bool on) {
    AvViewSetFlags(view, AV_VIEW_KEEP_ALPHA, on);
}

Vec3 AvViewGetCenter(CAgentView * view, uint32_t key) {
    ASSERT(view);
    Vec3 point = {};
    if ((view->flags & AV_VIEW_ANIMATED) && view->model && AvModelGetKeyPoint(view->model, key, &point))
        return point;
    // Without a usable key point, the middle of the view: half its height above the feet.
    return {view->position.x, view->position.y, view->position.z - view->Height() * 0.5f};
}

Vec3 AvViewGetVelocity(CAgentView * view) {
    ASSERT(view);
    const float ground = AvViewGround(view, view->position.x, view->position.y, view->plane);
    // The vertical part is ten times the offset from the ground: position 80 over ground 100 gives
    // -200, which points up. It is stored in the view as well as returned.
    view->velocity.z = (view->position.z - ground) * 10.0f;
    return view->velocity;
}

void AvViewReleaseModel(CAgentView * view) {
    ASSERT(view && view->model);
    // The frame being built may still draw it: closed at the manager's next update.
    AvManagerReleaseLater(view->model);
    // The handle now belongs to the manager, so the view only forgets it and must not close it.
    view->model = nullptr;
}

// Variant 0 is the ring of a locked view and variant 1 that of a targeted one. While the views are
// suspended no ring is made and an existing one is left in place.
void AvViewCreateRing(CAgentView * view, uint32_t variant) {
    ASSERT(view && variant <= 1);
    if (!AvManagerViewsActive())
        return;
    // A view has at most one ring, so the old one goes before its handle is overwritten.
    AvViewReleaseRing(view);
    AvHighlight highlight = {};
    view->GetHighlight(variant, &highlight);
    view->ring = AvSelectCreateRing(highlight.ringKind, view->Radius());
    view->ringVariant = variant;
    // Placed right away, because Update would move it only when it next runs.
    MapOverlaySetPosition(view->ring, {view->position.x, view->position.y, view->plane, 0},
                          {view->facing.y, view->facing.x});
    MapOverlaySetColor(view->ring, highlight.color);
}

void AvViewReleaseRing(CAgentView * view) {
    ASSERT(view);
    if (!view->ring)
        return;
    MapOverlayDestroy(view->ring);
    view->ring = nullptr;
}

void AvViewSetLocked(CAgentView * view, bool on) {
    ASSERT(view);
    if (bool(view->flags & AV_VIEW_LOCKED) == on)
        return;
    // The player's own view gets a ring but not the highlight effect on its model.
    const bool own = view->agent && view->agent == AvManagerGetPlayerAgent();
    const bool targeted = view->flags & AV_VIEW_TARGETED;
    if (view->model && !own) {
        if (on)
            ModelAddMaterialEffect(view->model, IAvView::HIGHLIGHT_EFFECT);
        else
            ModelRemoveMaterialEffect(view->model, IAvView::HIGHLIGHT_EFFECT);
    }
    // The target ring takes precedence: while the view is targeted, locking changes only the
    // effect and the flag.
    if (!targeted) {
        if (on)
            AvViewCreateRing(view, 0);
        else
            AvViewReleaseRing(view);
    }
    AvViewSetFlags(view, AV_VIEW_LOCKED, on);
}

void AvViewSetTargeted(CAgentView * view, bool on) {
    ASSERT(view);
    if (bool(view->flags & AV_VIEW_TARGETED) == on)
        return;
    if (on) {
        // Replaces the lock ring, if there is one, with the target ring.
        AvViewReleaseRing(view);
        AvViewCreateRing(view, 1);
        AvViewSetFlags(view, AV_VIEW_TARGETED, true);
        return;
    }
    AvViewSetFlags(view, AV_VIEW_TARGETED, false);
    AvViewReleaseRing(view);
    // Still locked, so the lock ring that targeting had replaced comes back.
    if (view->flags & AV_VIEW_LOCKED)
        AvViewCreateRing(view, 0);
}

void AvViewSetSecondary(CAgentView * view, bool on) {
    AvViewSetFlags(view, AV_VIEW_SECONDARY, on);
}
