// The object behind an "HModel" handle: one placed copy of a model, holding counted
// references to the shared `ModelFile` and `ModelGeometry` of its name.
#pragma once
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/MdlFrameHead.h"
#include "Engine/Model/MdlRecords.h"
#include "Engine/Model/Model.h"
#include "Engine/Sound/Snd.h"

#include <array>
#include <cstring>
#include <limits>
#include <vector>

constexpr Vec3     MODEL_DEFAULT_FORWARD = {0, 1, 0};
constexpr Vec3     MODEL_DEFAULT_UP = {0, 0, -1};

struct ModelSequenceState {
    uint8_t  flags = 0;
    int32_t  time = 0;  // 1e-5 s
    const ModelSequence * sequence = nullptr;
    float    speed = 1.0f;  // sequence time per model time
};

// A sound of the instance and its offset in model space.
struct ModelSound {
    HSound sound;
    Vec3   offset;
};

// A sequence that drives one bone on top of the primary pose.
struct ModelLayeredSequence {
    ModelSequenceState state;
    uint32_t           bone;  // from 0
    float              weight;
};

// A streak point's two direction vectors as the bone pass turned them.
struct ModelStreakVectors {
    Vec3 first{}, second{};
};

constexpr int64_t MODEL_NO_FADE_IN = std::numeric_limits<int64_t>::min();

class ModelInstance : public ModelFrameHead {
public:
    // Takes a reference on both records.
    ModelInstance(ModelFile * file, ModelGeometry * geometry, uint32_t flags, const Vec3 & position);
    ~ModelInstance() override;

    ModelGeometry *    geometry = nullptr;
    ModelFile *        file = nullptr;
    Vec3               position{};  // moved through `ModelMoveInstance`
    // A linked child between the parent's bone pass, which puts it at its link offset for the
    // rest of the pass, and the parent's frame update, which settles it: where the pass found it.
    Vec3               beforeLinkPass{};
    bool               inLinkPass = false;
    Vec3               forward = MODEL_DEFAULT_FORWARD;
    Vec3               up = MODEL_DEFAULT_UP;
    float              scale = 1.0f;
    bool               placeholder = false;  // the render model is the stand-in cylinder
    float              impostorDistanceSq = std::numeric_limits<float>::infinity();
    uint32_t           impostor = 0;  // its use in the impostor manager, 0 none
    ModelSequenceState primary;
    // The sequence fading out (cross-fade) or blended in (overlay), with the blend's elapsed
    // time, duration, fade-in and fade-out (1e-5 s) and its factor.
    ModelSequenceState secondary;
    int32_t            blendElapsed = 0, blendDuration = 0, fadeIn = 0, fadeOut = 0;
    float              blendFactor = 0;
    std::vector<ModelLayeredSequence> layered;  // sorted by bone
    Vec3               lightningStart{}, lightningEnd{};  // model-space ends for lightning that asks for them
    std::array<HandleRec *, MODEL_TEXTURE_SLOTS> textures{};
    uint32_t           visibility = ~0u;
    uint32_t           groupsOn = 0;  // visibility tracks whose group is shown, by track
    uint32_t           requestedOpacity = 255;
    int64_t            fadeInStart = MODEL_NO_FADE_IN;  // model clock when the textures became ready
    // Texture parameter records: 0 the tint, 3 the colours re-applied by the animation.
    std::array<std::array<float, 4>, 4> textureParams{{{}, {}, {}, {0.4f, 0.4f, 0.5f, 1.0f}}};
    std::array<uint8_t, 4> effects{};  // material effect ids, largest first, zeros last
    ModelMaterialSet *     opaqueSet = nullptr;
    ModelMaterialSet *     translucentSet = nullptr;
    // Per-instance render objects in part order after the geosets, and the lights.
    std::vector<HandleRec *> clouds, cloth, lightning, streaks, lights;
    std::vector<uint8_t>     cloudActive;  // per cloud, off while its visibility group is
    int32_t                  cloudTime = 0;  // gathered until clouds are stepped (1e-5 s)
    std::vector<uint32_t>    streakColorTracks;  // per streak point: 1-based colour track, 0 none
    std::vector<uint32_t>    streakTrails;       // per streak point: its trail within its streak
    std::vector<ModelStreakVectors> streakVectors;  // per streak point
    std::vector<ModelSound>  sounds;  // started by sound events
    std::vector<ModelSound>  ambientSounds;
    std::vector<std::pair<uint32_t, uint32_t>> soundValues;  // (key, value) sorted by key
    // Debug views: texture mode (0-2), overlay kind and its render model, and the opaque-only
    // flag as it was before texture mode 2 forced it.
    int32_t            textureMode = 0;
    int32_t            overlayKind = 0;
    uint32_t           opaqueOnlyBeforeMode2 = 0;
};

ModelInstance * ModelFromHandleChecked(HModel model);
// Inline for a live handle of the type: frames resolve instances by the thousand.
inline ModelInstance * ModelFromHandle(HModel model) {
    if (ModelIsLiveHandle(model))
        return static_cast<ModelInstance *>(model->object);
    return ModelFromHandleChecked(model);
}
// Every move of an instance: a new position has its level of detail chosen again.
inline void ModelMoveInstance(ModelInstance * instance, const Vec3 & position) {
    if (std::memcmp(&instance->position, &position, sizeof(Vec3)) != 0) {
        instance->position = position;
        instance->ForgetDetail();
    }
}
// Position and axes (own axes or the defaults), dirty, and the same placement for the impostor.
void ModelSetPlacement(ModelInstance * instance, const Vec3 & position, const Vec3 & forward, const Vec3 & up,
                       bool ownAxes);
// The wind that `ModelSetWind` last set.
const Vec3 &    ModelWind();
// The render objects of a new instance from its two records: the placeholder cylinder for a
// model without parts or sequences.
void            ModelBuildRender(ModelInstance * instance);
// The instance's effect key: its four effect ids, largest in the low byte.
int32_t         ModelEffectKey(const ModelInstance * instance);
// Slot textures resolved, then the opaque set of the effect key and the translucent set.
void            ModelAcquireMaterialSets(ModelInstance * instance);
// The colour of every geoset part and cloth part (cloth parts follow the geosets and clouds).
void            ModelSetMeshAndClothColor(ModelInstance * instance, uint32_t argb);
// Each geoset and cloth part takes the material of its index from the set in use.
void            ModelApplyPartMaterials(ModelInstance * instance);
void            ModelApplyEffectConstants(ModelInstance * instance, const ModelMaterialSet * set);
// The material index of every part in part order.
std::vector<uint32_t> ModelPartMaterialIndexes(const ModelGeometry * geometry);
// An instance of loaded records behind a new handle (the creators' common end).
HModel          ModelCreateInstance(ModelFile * file, ModelGeometry * geometry, uint32_t flags, const Vec3 & position,
                                    HandleRec * const * textures);
// The number of texture-transform slots the file's own animations use; effect projections follow.
uint32_t        ModelTransformBase(const ModelInstance * instance);
// The projected-texture transform into its slot of the render model.
void            ModelSetProjectedTransform(ModelInstance * instance);
bool            ModelMaterialsReady(const ModelInstance * instance);
// Request mode (1) or apply mode (0); 0 (nothing done) unless the instance was built.
uint32_t        ModelSetOpacityInternal(ModelInstance * instance, uint32_t value, uint32_t mode);
