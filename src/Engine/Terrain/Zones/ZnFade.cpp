/*
 * Computes the opacity of ground-cover instances from two causes. The distance ramp is stateless
 * and writes an opacity only where it has a say; the see-through fade advances the timer and
 * opacity stored in the instance step by step. ZnFadeBlocksView gives the kind of answer that
 * ZnFadeSeeThrough takes as `blocking`.
 */
#include "Engine/Terrain/Zones/ZnFade.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Terrain/Zones/ZnDef.h"
#include "Engine/Terrain/Zones/ZnModel.h"

#include <algorithm>

namespace IZnFade {
namespace {

constexpr float FOOTPRINT_MIN = 36.0f;  // smaller objects never hide the view
constexpr float FADE_OUT_RATE = 2.0f;   // opacity per second
constexpr float FADE_IN_RATE = 4.0f;

} // namespace
} // namespace IZnFade

bool ZnFadeDistance(const ZnGroundMap * map, const ZnInstance & instance, float distance, float * opacity) {
    const ZnDefEntry * entry = instance.entry;
    const float end = ZnMapFadeEnd(map, instance.level);
    const float start = std::max(entry->fadeDistances[instance.modelIndex], entry->fadeStart);
    // With start 600 and end 1000, a distance of 700 gives 0.75. A start at or past the end leaves
    // no ramp, so the object vanishes right beyond its start.
    if (distance > start) {
        *opacity = end > start ? std::clamp((end - distance) / (end - start), 0.0f, 1.0f) : 0.0f;
        return true;
    }
    if (instance.level == 1) {
        *opacity = 1;
        return true;
    }
    return false;
}

float ZnFadeDistanceOpacity(const ZnGroundMap * map, const ZnInstance & instance, float distance) {
    float opacity = instance.opacity;
    ZnFadeDistance(map, instance, distance, &opacity);
    return opacity;
}

// A full timer of 1.5 s must run out before the opacity drops, from 1 to the floor in 0.4 s. Once
// clear, a spent timer climbs to 0.5 s, then the opacity returns in 0.2 s, and only full opacity
// rearms the timer.
void ZnFadeSeeThrough(ZnInstance * instance, bool blocking, float seconds) {
    using namespace IZnFade;
    if (blocking) {
        if (instance->fadeTimer > 0)
            instance->fadeTimer = std::max(instance->fadeTimer - seconds, 0.0f);
        else if (instance->opacity > ZN_SEE_THROUGH_FLOOR)
            instance->opacity = std::max(instance->opacity - FADE_OUT_RATE * seconds, ZN_SEE_THROUGH_FLOOR);
    } else if (instance->fadeTimer < ZN_SEE_THROUGH_DELAY) {
        instance->fadeTimer = std::min(instance->fadeTimer + seconds, ZN_SEE_THROUGH_DELAY);
    } else {
        instance->opacity = std::min(instance->opacity + FADE_IN_RATE * seconds, 1.0f);
        if (instance->opacity >= 1)
            instance->fadeTimer = ZN_FADE_TIMER;
    }
    ASSERT(instance->opacity >= 0 && instance->opacity <= 1);
}

bool ZnFadeBlocksView(const ZnGroundMap * map, const ZnInstance & instance, const ModelRenderList & added,
                      size_t first) {
    const ZnDefEntry * entry = instance.entry;
    const auto * model = static_cast<const ZnModel *>(entry->modelSlots[instance.modelIndex]);
    if (map->seeThroughOff || !model || model->footprintRadius <= IZnFade::FOOTPRINT_MIN || model->noSeeThrough)
        return false;
    const Vec3 & v = map->viewer;
    float t1, t2;
    // Height is left out here: a flat test that spares most objects the ray tests below.
    if (!MathSegmentCircleIntersect({instance.position.x, instance.position.y}, entry->radius, {v.x, v.y},
                                    {map->target.x - v.x, map->target.y - v.y}, &t1, &t2))
        return false;
    for (size_t i = first; i < added.size(); ++i) {
        // Set anew for each model, since the intersection takes it by pointer.
        float distance = map->distance;
        if (GrModelIntersectRay(added[i], v, map->direction, 0, &distance, 0))
            return true;
    }
    return false;
}
