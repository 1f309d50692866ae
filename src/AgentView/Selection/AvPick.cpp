// The pick ray: from the screen point through the camera, clipped by the terrain, against each
// visible view's cylinder and, failing that, the models it drew; it also keeps the views the ray
// passes over flagged as hovered.
#include "AgentView/Selection/AvSelect.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace IAvPick {

// Turns a screen point into the view under it. The point becomes a world ray, cut short where it
// meets the terrain. The ray first settles which hovered views keep their flag, then runs through
// the agent table, where visible and selectable views are tested for hovering and for a hit. A
// cylinder hit beats a model hit, and models are tried only while no cylinder has been hit. The
// hover list belongs to the manager and is rebuilt by each pick, with the view flags carrying the
// state across the rebuild.
constexpr float RAY_LENGTH = 5000.0f;
constexpr float NEAR_FRACTION = 0.9f;
constexpr float NEAR_WITHOUT_PLAYER = 500.0f;
constexpr float KEEP_HOVER = 0.125f;
constexpr float START_HOVER = 0.025f;
constexpr float PRIORITY_UNITS = 200.0f;
constexpr float MODEL_NEAREST = 20.0f;

bool Finite(const Vec3 & v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct Ray {
    Vec3  origin;
    Vec3  direction;
    float length;
};

bool MakeRay(const Vec2 & point, Ray * ray) {
    // The comparison is negated so that NaN coordinates are refused along with those outside [-1,
    // 1].
    if (!(std::fabs(point.x) <= 1.0f && std::fabs(point.y) <= 1.0f))
        return false;
    Vec3 far = {};
    GrTransformViewToWorld(&ray->origin, false, point.x, point.y);
    GrTransformViewToWorld(&far, true, point.x, point.y);
    const Vec3 d = {far.x - ray->origin.x, far.y - ray->origin.y, far.z - ray->origin.z};
    const float size = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The division below needs a finite, non-zero length, so a degenerate camera transform ends
    // the pick here.
    if (!Finite(ray->origin) || !std::isfinite(size) || size == 0.0f)
        return false;
    ray->direction = {d.x / size, d.y / size, d.z / size};
    ray->length = RAY_LENGTH;
    MapIntersectTerrain(ray->origin, ray->direction, &ray->length);
    // A length that is not finite falls back to the full ray, because std::clamp would let NaN
    // through.
    ray->length = std::clamp(std::isfinite(ray->length) ? ray->length : RAY_LENGTH, 0.0f, RAY_LENGTH);
    return true;
}

// Sets how far a cylinder hit must lie from the ray's origin, so that things between the camera
// and the player are passed over: with the player 1000 units away the limit is 900.
float NearLimit(const Vec3 & origin) {
    const CAgentView * player = AvManagerFindView(AvManagerGetPlayerAgent());
    if (!player)
        return NEAR_WITHOUT_PLAYER;
    const Vec3 & p = player->position;
    const float dx = p.x - origin.x, dy = p.y - origin.y, dz = p.z - origin.z;
    return NEAR_FRACTION * std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool Selects(CAgentView * view, uint32_t mask) {
    float priority = 0.0f;
    return view->CanSelect(mask, &priority);
}

// Views stay hovered while the wider test still holds.
void KeepHovered(const Ray & ray, uint32_t mask) {
    std::vector<CAgentView *> & hover = AvManagerHoverViews();
    const bool active = AvManagerViewsActive();
    for (CAgentView * view : hover) {
        const bool keep = AvManagerIsVisible(view) && Selects(view, mask) && active &&
                          AvViewHoverTest(view, ray.origin, ray.direction, ray.length, KEEP_HOVER);
        if (!keep)
            AvViewSetFlags(view, AV_VIEW_HOVER, false);
    }
    // Only the list is emptied. Views that passed still carry AV_VIEW_HOVER, and Hover puts them
    // back when the pick loop reaches them, so this has to run before that loop.
    hover.clear();
}

void Hover(CAgentView * view, const Ray & ray) {
    std::vector<CAgentView *> & hover = AvManagerHoverViews();
    if (view->flags & AV_VIEW_HOVER) {
        hover.push_back(view);
    } else if (AvViewHoverTest(view, ray.origin, ray.direction, ray.length, START_HOVER)) {
        hover.push_back(view);
        AvViewSetFlags(view, AV_VIEW_HOVER, true);
    }
}

} // namespace IAvPick

CAgentView * AvManagerPick(uint32_t mask, const Vec2 & point) {
    using namespace IAvPick;
    Ray ray = {};
    const bool aimed = MakeRay(point, &ray);
    if (!aimed) {
        // Nothing under the pointer: nothing stays hovered either.
        for (CAgentView * view : AvManagerHoverViews())
            AvViewSetFlags(view, AV_VIEW_HOVER, false);
        AvManagerHoverViews().clear();
        return nullptr;
    }
    KeepHovered(ray, mask);
    const float nearLimit = NearLimit(ray.origin);
    const bool active = AvManagerViewsActive();
    const ModelRenderList & drawn = AvManagerDrawnModels();
    CAgentView * cylinder = nullptr;
    CAgentView * modelHit = nullptr;
    float bestCylinder = ray.length, bestModel = ray.length;
    for (size_t agent = 0; agent < AvManagerTableSize(); ++agent) {
        CAgentView * view = AvManagerFindView(AgentId(agent));
        float priority = 0.0f;
        if (!view || !AvManagerIsVisible(view) || !view->CanSelect(mask, &priority))
            continue;
        if (active)
            Hover(view, ray);
        float distance = ray.length;
        if (view->IntersectRay(ray.origin, ray.direction, &distance)) {
            // A priority step costs 200 units: a view at 700 with priority 1 ranks as 900 and
            // loses to one at 850 with priority 0. The sum is capped at the ray length, which is
            // also the starting best, so a capped value can still win through <=. On a tie the
            // later agent wins.
            const float value = std::min(ray.length, priority * PRIORITY_UNITS + distance);
            if (value > nearLimit && value <= bestCylinder) {
                cylinder = view;
                bestCylinder = value;
            }
        }
        // Placed after the hover test, so the remaining agents still get their hover state once a
        // cylinder has been hit.
        if (cylinder)
            continue;
        // A model range that reaches past the drawn list is cut to it, and one that starts past it
        // leaves the loop empty.
        const size_t end = std::min<size_t>(size_t(view->modelFirst) + view->modelCount, drawn.size());
        for (size_t i = view->modelFirst; i < end; ++i) {
            distance = ray.length;
            if (!AvViewModelHitTest(view, drawn[i], ray.origin, ray.direction, &distance))
                continue;
            const float value = std::min(ray.length, priority * PRIORITY_UNITS + distance);
            // Models use a fixed minimum instead of the player-based limit, so a model between the
            // camera and the player can still be picked.
            if (value > MODEL_NEAREST && value <= bestModel) {
                modelHit = view;
                bestModel = value;
            }
        }
    }
    return cylinder ? cylinder : modelHit;
}
