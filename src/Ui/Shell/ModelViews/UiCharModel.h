// Character models shown outside the world (selection, creation, the character doll): equipment
// and appearance values put into composite slots, the idle stance that suits the held weapon, and
// the shared two-light setup the preview models are attached to.
#pragma once
#include "AgentView/Composite/Cps.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/Model.h"

#include <cstdint>

// Flags of UiCharModelSetSlot.
enum : uint32_t {
    UI_CHAR_MODEL_EMPTY_SLOT_4 = 0x1,
    UI_CHAR_MODEL_POSE         = 0x2,   // the stance plays with the pose flag
    UI_CHAR_MODEL_EMPTY_SLOT_7 = 0x4,
    UI_CHAR_MODEL_EMPTY_SLOT_8 = 0x8,
};
constexpr uint32_t UI_CHAR_MODEL_STANCES = 12;
// Item information flag of weapons held in both hands.
constexpr uint32_t UI_CHAR_MODEL_TWO_HANDED = 0x200000;

// Puts the slot's value (an item id from the character's server data; one that names no item
// empties the slot) into the composite with its dye (none without a dye list). The two hands,
// slots 0 and 1, are set together and pose the model.
void     UiCharModelSetSlot(HComposite composite, HModel model, const uint32_t values[], const uint32_t dyes[],
                            uint32_t slot, uint32_t flags);
// Plays the idle stance of the held item (0: none): the first sequence of the stance's codes that
// the model has, else sequence 0.
void     UiCharModelSetStance(HModel model, uint32_t item, bool pose);
// The stance of the item (0-11), by its item type.
uint32_t UiCharModelGetStance(uint32_t item);
// The animation sequence id of a stance code letter.
uint32_t UiCharModelSequenceId(uint32_t code);
// The stance's codes in order of preference, zeros after the last.
const uint8_t * UiCharModelStanceCodes(uint32_t stance);

// A preview's camera: the projection of a target of that size (UiSetModelProjection) and a view
// from the eye to the point, up along -z, pushed on the transform stacks and told to the models;
// UiCharModelPopCamera goes back.
void     UiCharModelPushCamera(Vec2 size, float fieldOfView, float farPlane, const Vec3 & eye, const Vec3 & target);
void     UiCharModelPopCamera();
// Draws the models into the render target, cleared as given (GR_CLEAR_*, to 0), the first `bound`
// of them bound to the current view, once the scene's queued drawing went out; the back buffer
// is the target again after.
void     UiCharModelDrawInto(HandleRec * target, uint32_t clear, uint32_t bound, uint32_t count, const HGrModel models[]);

// The preview light zone, shared by every user: each setup is paired with a release.
void     UiCharModelSetupLights();
void     UiCharModelAttach(uint32_t count, const HGrModel models[]);
void     UiCharModelRelease();
// The zone while set up, else null.
HandleRec * UiCharModelGetLightZone();
