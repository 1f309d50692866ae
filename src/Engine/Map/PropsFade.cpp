// Fading of big props that stand between the camera and its focus: a wait, then down to a fifth;
// once clear, a shorter wait and back up.
#include "Engine/Map/PropsInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/Model.h"

#include <algorithm>

namespace IPropsFade {
namespace {

constexpr float TALL = 36.0f;          // props no taller than this never block the view
constexpr float FLOOR = 0.2f;
constexpr float FADE_OUT = 2.0f;       // opacity a second: 0.4 s down to the floor
constexpr float FADE_IN = 4.0f;        // 0.2 s back up
constexpr float BLOCK_DELAY = 1.5f;
constexpr float CLEAR_DELAY = 0.5f;

bool Blocks(const Props * props, const IProps::Prop * prop) {
    const Vec3 & u = props->direction;
    const float length = Vec3Dot(u, u);
    if (length < 0.8f || length > 1.2f) {
        const Vec3 & e = props->eye;
        LogPrintA(LOG_LEVEL_ERROR, "Props: uVec=(%g,%g,%g) pos=(%g,%g,%g) dist=%g", double(u.x), double(u.y),
                  double(u.z), double(e.x), double(e.y), double(e.z), double(props->distance));
        ASSERTMSG(false, "Props::UpdateOpacity");
    }
    float t1 = 0.0f, t2 = 0.0f;
    if (!MathSegmentCircleIntersect({prop->position.x, prop->position.y}, prop->file->radius,
                                    {props->eye.x, props->eye.y}, {props->toFocus.x, props->toFocus.y}, &t1, &t2))
        return false;
    const std::vector<HandleRec *> & models = props->frameModels;
    for (uint32_t i = 0; i < prop->renderModelCount; ++i) {
        float distance = props->distance;
        if (GrModelIntersectRay(models[prop->firstRenderModel + i], props->eye, u, 0.0f, &distance, 0))
            return true;
    }
    return false;
}

} // namespace
} // namespace IPropsFade

void PropsUpdateOpacity(Props * props, IProps::Prop * prop, float elapsed) {
    using namespace IPropsFade;
    const float before = prop->opacity;
    const bool tested = !props->fadingDisabled && !(prop->file->flags & PROP_FILE_NEVER_FADES) && prop->file->top > TALL;
    if (tested && props->distance == 0.0f) {
        // The camera on its focus looks nowhere: nothing is in the way.
        prop->opacity = 1.0f;
        prop->fadeDelay = BLOCK_DELAY;
    } else if (tested && Blocks(props, prop)) {
        if (prop->fadeDelay != 0.0f)
            prop->fadeDelay = std::max(0.0f, prop->fadeDelay - elapsed);
        else
            prop->opacity = std::max(prop->opacity - FADE_OUT * elapsed, FLOOR);
    } else if (prop->fadeDelay < CLEAR_DELAY) {
        prop->fadeDelay = std::min(CLEAR_DELAY, prop->fadeDelay + elapsed);
    } else {
        prop->opacity += FADE_IN * elapsed;
        if (prop->opacity >= 1.0f) {
            prop->opacity = 1.0f;
            prop->fadeDelay = BLOCK_DELAY;
        }
    }
    if (prop->opacity != before)
        ModelSetOpacity(prop->model, uint32_t(MathRoundToInt(prop->opacity * 255.0f)));
}

void PropsEnableFading(Props * props, bool enable) {
    ASSERT(props);
    props->fadingDisabled = !enable;
}
