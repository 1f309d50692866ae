// The burst over a new quest marker: two orange squares that grow for half a second, shrink for
// the next, turn against each other and fade in and out; then the frame removes itself.
#include "Ui/Game/Compass/CompassTarget.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Const/ConstTypes.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/UiRamp.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ICompassQuestEffect {
namespace {

constexpr FileId   TEXTURE_FILE = 111831;
constexpr uint32_t TEXTURE_FLAGS = 0, OP = 4, STAGE_FLAGS = 410, MATERIAL_FLAGS = 992, SORT = 0;
constexpr uint32_t CONTENT_LAYER = 4;
// The ages are in seconds. SMALLEST is the target that the squares shrink towards, so the target
// is never exactly zero.
constexpr float    SMOOTHING = 0.5f, SMALLEST = 0.0001f, LIFE = 1.0f, HALF_LIFE = 0.5f;
// OUTER is the second square's size relative to the first. The turns are radians per second of
// age: over the whole life the inner square turns -162 degrees and the outer one 270.
constexpr float    OUTER = 1.65f, INNER_TURN = -2.8274336f, OUTER_TURN = 4.712389f;
constexpr float    MOST_ALPHA = 0.85f;
// Holds no alpha; Render puts it in the top byte.
constexpr uint32_t ORANGE = 0xFF8019;

// The layout has to match GR_FVF_POSITION | GR_FVF_TEX0: three position floats, then two texture
// floats.
struct Vertex {
    float x, y, z, u, v;
};
// Centred on the origin so that scaling and turning happen about the middle. The side is 2, so a
// scale of s draws a square 2s wide.
constexpr Vertex SQUARE[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
constexpr uint16_t INDICES[6] = {0, 1, 2, 2, 1, 3};

// The state of one burst. It is allocated on FR_MSG_CREATE, kept in the frame's parameter and
// deleted on FR_MSG_DESTROY; the model comes later, with the first draw.
struct CEffect {
    FrameId           frame = 0;
    float             size = COMPASS_QUEST_EFFECT_SIZE;
    HandleRec *       model = nullptr;
    MathSmoothDampRec scale{SMOOTHING, SMALLEST, 0, 0};
    float             age = 0;
    uint32_t          alpha = 0;
    Vec2              half{};

    ~CEffect() {
        if (model)
            HandleClose(model);
    }

    // Made while the frame draws: a model binds to the view current at its making.
    void MakeModel() {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(TEXTURE_FILE, name);
        HandleRec * texture = GrTextureLoad(name, TEXTURE_FLAGS);
        HGrMaterial material = GrMaterialCreate(1, &texture, &OP, &STAGE_FLAGS, nullptr, nullptr, MATERIAL_FLAGS, SORT);
        // The material is built, so the local texture handle is no longer needed.
        HandleCloseSafe(texture);
        ASSERT(material);
        // Two squares, parts 0 and 1, each on its own transform slot.
        HandleRec * squares[2] = {};
        for (uint32_t part = 0; part < 2; ++part) {
            squares[part] = GrGeosetCreateEx(4, GR_FVF_POSITION | GR_FVF_TEX0, SQUARE, 6, INDICES, 1, nullptr, 1,
                                             &part, 0);
            ASSERT(squares[part]);
        }
        HandleRec * const materials[2] = {material, material};
        model = GrModelCreate(2, squares, materials, nullptr, nullptr);
        ASSERT(model);
        // The model keeps the squares and the material in use; only the local handles end here.
        for (HandleRec * square : squares)
            HandleClose(square);
        HandleClose(material);
    }

    // Returns false once the burst is over.
    bool Render(float dt) {
        using namespace ICompassQuestEffect;
        age += dt;
        // Capped at LIFE, so a long last step can't turn the squares past their end angles or run
        // the fade beyond its end.
        float b = age;
        if (age >= LIFE) {
            scale.target = SMALLEST;
            b = LIFE;
        } else {
            // Only the target jumps, from 1 to SMALLEST at half life; the smoothing below turns
            // the jump into a gradual shrink.
            scale.target = age >= HALF_LIFE ? SMALLEST : 1;
        }
        MathSmoothDamp(&scale, dt);
        // The ramp is clamped first, so the alpha reaches at most 216 (0.85 * 255 = 216.75,
        // floored) and fits the byte it is shifted into.
        alpha = uint32_t(std::floor(std::clamp(UiRampInOut(b), 0.0f, 1.0f) * MOST_ALPHA * 255));
        // Age, scale and alpha advance even before the first draw has made the model, so a burst
        // that is never drawn still ends.
        if (!model)
            return age <= LIFE;
        GrModelSetColor(model, alpha << 24 | ORANGE);
        // Opposite signs make the squares turn against each other: at age 0.5 the angles are about
        // -1.41 and 2.36 radians.
        const float turns[2] = {b * INNER_TURN, b * OUTER_TURN};
        const float sizes[2] = {size * scale.current, size * scale.current * OUTER};
        for (uint32_t part = 0; part < 2; ++part) {
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            // The calls apply to a vertex from last to first: it is turned, scaled, then moved to
            // the frame's middle. Moving it earlier would swing the square around the frame's
            // corner.
            GrTransformTranslate(GR_TRANSFORM_WORLD, {half.x, half.y, 0});
            GrTransformScaleUniform(GR_TRANSFORM_WORLD, sizes[part]);
            GrTransformRotate(GR_TRANSFORM_WORLD, {0, 0, -1}, turns[part]);
            GrModelSetTransform(model, part);
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
        }
        // An age of exactly 1 still counts as alive; the next step of positive length ends the
        // burst.
        return age <= LIFE;
    }
};

#ifdef OV_DEV
// Lets the test lookup find a burst's state by its frame; entries are added on create and erased
// on destroy.
std::vector<CEffect *> s_live;
#endif

CEffect * Of(const FrameMsg * msg) {
    // Null both when the message has no parameter and when the parameter holds zero, as it does
    // after the destroy message.
    return msg->param ? reinterpret_cast<CEffect *>(*msg->param) : nullptr;
}

} // namespace
} // namespace ICompassQuestEffect

void CompassQuestEffectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICompassQuestEffect;
    if (msg->message == FR_MSG_CREATE) {
        auto * effect = new CEffect;
        effect->frame = msg->frame;
        // On entry the parameter may point at the wanted size, and on exit it holds the effect.
        // The size is copied here because CCompassTarget::ShowQuest passes the address of a local
        // variable.
        if (*msg->param)
            effect->size = *reinterpret_cast<const float *>(*msg->param);
        effect->half = {effect->size / 2, effect->size / 2};
        *msg->param = reinterpret_cast<uintptr_t>(effect);
#ifdef OV_DEV
        s_live.push_back(effect);
#endif
        FrSubscribeMessage(msg->frame, FR_MSG_RENDER);
        FrSetMouseFlags(msg->frame, 0, ~0u);
        return;
    }
    CEffect * effect = Of(msg);
    // Without an effect there is nothing to work on, so the message goes to the default handling.
    if (!effect) {
        FrDefaultProc(msg, data, result);
        return;
    }
    switch (msg->message) {
    case FR_MSG_DESTROY:
#ifdef OV_DEV
        std::erase(s_live, effect);
#endif
        // The parameter is zeroed right after, so a later message can't reach the deleted effect.
        delete effect;
        *msg->param = 0;
        break;
    case FR_MSG_DRAW_CONTENT: {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        // The middle follows the size the frame is really drawn at, replacing the guess made on
        // create.
        effect->half = {record.width / 2, record.height / 2};
        if (!effect->model)
            effect->MakeModel();
        if (record.layers & (1u << CONTENT_LAYER))
            FrAddLayerRecords(msg->frame, CONTENT_LAYER, 1, &effect->model);
        break;
    }
    case FR_MSG_RENDER:
        // A missing time step counts as 0. Destroying the frame leads to the branch that deletes
        // the effect, so it must not be used after this call.
        if (!effect->Render(data ? *reinterpret_cast<const float *>(data) : 0))
            FrDestroy(msg->frame);
        break;
    default: FrDefaultProc(msg, data, result); break;
    }
}

#ifdef OV_DEV
// Returns false and leaves the outputs untouched when the burst has already gone.
bool CompassQuestEffectTestState(FrameId burst, float * age, float * scale, uint32_t * alpha) {
    for (const ICompassQuestEffect::CEffect * effect : ICompassQuestEffect::s_live)
        if (effect->frame == burst) {
            *age = effect->age;
            *scale = effect->scale.current;
            *alpha = effect->alpha;
            return true;
        }
    return false;
}
#endif
