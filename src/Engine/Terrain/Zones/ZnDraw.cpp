// Drawing the ground cover: the objects of a pass's list animated into the frame's list, with
// the main pass fading them; then the wind's phase for the shaders.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Terrain/Zones/ZnFade.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <cmath>

namespace IZnDraw {
namespace {

constexpr float    TWO_PI = 6.2831855f;
// Neighbouring objects sway a little out of step.
constexpr float    STEP_FACTORS[4] = {1.0f, 1.01f, 0.99f, 1.005f};
constexpr uint32_t ANIMATE_REFLECTION = MODEL_ANIMATE_KEEP_DETAIL;
constexpr float    WIND_CONSTANT[3] = {16.0f, 0.2f, 0.0f};

// Rounds to the nearest step, so an opacity of 0.5 becomes 128.
uint32_t OpacityByte(float opacity) {
    return uint32_t(std::lround(opacity * 255));
}

// The see-through fade runs only when ZnFadeDistance returns false. The list and its length before
// this object was animated go to the view test, so Fade has to follow ModelAnimate. The model is
// told only when the rounded byte changes: 0.5 to 0.501 stays at 128 and makes no call.
void Fade(ZnGroundMap * map, ZnInstance * instance, float distance, const ModelRenderList & list, size_t added,
          float seconds) {
    const float before = instance->opacity;
    if (!ZnFadeDistance(map, *instance, distance, &instance->opacity))
        ZnFadeSeeThrough(instance, ZnFadeBlocksView(map, *instance, list, added), seconds);
    if (OpacityByte(instance->opacity) != OpacityByte(before))
        ModelSetOpacity(instance->model, OpacityByte(instance->opacity));
}

} // namespace
} // namespace IZnDraw

void ZnDraw(ZnZones * zones, uint32_t pass, float seconds, float windSway, uint32_t frame, ModelRenderList * list) {
    using namespace IZnDraw;
    ASSERT(zones && list && pass < ZN_PASSES);
    ZnGroundMap & map = zones->map;
    if (map.stale)
        ZnMapBuildDrawLists(&map);
    // Starting from the frame number moves the factors along by one each frame, so an object that
    // keeps its place in the count gets all four in turn and does not drift steadily from its
    // neighbours.
    uint32_t k = frame & 0xFF;
    for (ZnInstance * instance : map.drawList[pass]) {
        if (!instance->model)
            continue;
        const float dx = instance->position.x - map.viewer.x, dy = instance->position.y - map.viewer.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (pass == 0 && distance > ZnMapFadeEnd(&map, instance->level))
            continue;
        float step = 0;
        // An object drawn in several passes of one frame advances only in the first; later ones
        // pass a step of 0. The passes of a frame must therefore share its number.
        if (instance->frameStamp != frame)
            step = seconds * STEP_FACTORS[(k + 1) % 4];
        ++k;
        const size_t added = list->size();
        ModelAnimate(instance->model, list, step, pass == 1 ? ANIMATE_REFLECTION : 0);
        if (pass == 0)
            Fade(&map, instance, distance, *list, added, seconds);
        instance->frameStamp = frame;
    }
    for (ZnBatch * batch : map.batchList[pass]) {
        ZnBatchFade(zones, batch);
        if (batch->flags & ZN_BATCH_TINTED)
            ZnBatchTextureTransform(batch);
        if (batch->alpha > 0)
            list->push_back(batch->model);
    }
    // Kept within one turn, so the phase does not lose float precision as time adds up.
    map.windPhase = std::fmod(map.windPhase + seconds * windSway, TWO_PI);
    static const uint32_t windRegister = GrMatConstGetRegister("znAfs");
    const float wind[4] = {WIND_CONSTANT[0], WIND_CONSTANT[1], WIND_CONSTANT[2], map.windPhase};
    GrDeviceSetShaderConstant(nullptr, windRegister, wind);
}
