// The pre-game character model: a player composite built from the character's appearance word,
// its model with an optional auxiliary model linked to it, a random idle animation, an opacity
// fade, a highlight and the render handles of the last frame for the scene to draw, lit by the
// shared preview lights while the object lives.
#pragma once
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/HandleArray.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/Model.h"

#include <cstdint>
#include <vector>

constexpr uint32_t UI_CH_MODEL_ANIM_LISTS = 7;
constexpr uint32_t UI_CH_MODEL_SLOTS = 9;
constexpr uint32_t UI_CH_MODEL_IDLE_LIST = 1;
// The idle list's one key of a new model, and of every character placed on the pre-game stand.
constexpr uint32_t UI_CH_MODEL_IDLE_KEY = 0x8985FC38;
// Flags: the next tick starts the idle animation at a random phase.
constexpr uint32_t UI_CH_MODEL_RANDOM_PHASE = 0x1;
// Flags: a character was set (its composite may still have been refused).
constexpr uint32_t UI_CH_MODEL_CHARACTER_SET = 0x2;

class UiChModel : public CRefCounted {
public:
    UiChModel();
    ~UiChModel() override;

    uint32_t                appearance = 0;
    HCompositePlayer        composite = nullptr;
    uint32_t                flags = 0;
    Vec3                    forward{0, 1, 0};
    ModelRenderList         handles;    // owned: produced by the last tick
    uint32_t                highlight = 0;
    uint32_t                slots[UI_CH_MODEL_SLOTS] = {};
    HModel                  aux = nullptr;
    HModel                  model = nullptr;
    float                   targetOpacity = 1.0f;
    float                   opacity = 1.0f;
    Vec3                    position{0, 0, 0};
    std::vector<uint32_t>   animLists[UI_CH_MODEL_ANIM_LISTS];
    float                   animTime = 0;
    float                   animLength = 0;
    uint32_t                sequence = 0;
};

// A new character model without a character, with the creator's reference taken.
UiChModel * UiChModelInit();
// Builds the composite and model for the appearance word: in place when the composite can take
// the word (model, placement and animation kept), else a new composite. A word the composites
// refuse leaves the object without a model (logged).
void  UiChModelSetCharacter(UiChModel * m, uint32_t appearance);
// Rebuilds the composite from the stored appearance word.
void  UiChModelRefreshComposite(UiChModel * m);
// The operations below that dress the composite need a character set first; while its word was
// refused they do nothing.
// Starter armour pieces 0-3 of the campaign (1-5) and the profession, in the colour when it is
// one of the eight dye colours, else in one of them at random.
void  UiChModelDressStarterArmor(UiChModel * m, uint32_t campaign, uint32_t color);
void  UiChModelSetItem(UiChModel * m, uint32_t item, uint32_t color, uint32_t extra);
void  UiChModelClearItems(UiChModel * m);
// Stores equipment slot n (below 9) and applies it as preview models do: a value that names no
// item empties the slot, and the hands (slots 0 and 1) pose the model in their weapon's stance.
void  UiChModelSetSlotItem(UiChModel * m, uint32_t value, uint32_t slot);
void  UiChModelSetPosition(UiChModel * m, const Vec3 & position, const Vec3 & forward);
// Replaces animation key list n (below 7).
void  UiChModelSetAnimList(UiChModel * m, uint32_t n, uint32_t count, const uint32_t keys[]);
void  UiChModelMarkDirty(UiChModel * m);
// The opacity the model fades to (0-1) and the highlight flag (UiChModelUpdateHighlight applies it).
void  UiChModelSetTargetOpacity(UiChModel * m, float opacity);
void  UiChModelSetHighlight(UiChModel * m, uint32_t highlight);
// One frame of `seconds`; the render handles it produces are appended to `scene` when given.
void  UiChModelTick(UiChModel * m, float seconds, ModelRenderList * scene);
// Appends duplicates of the last tick's render handles.
void  UiChModelGetHandles(const UiChModel * m, ModelRenderList * out);
// The model's height at the lowest and the highest body value (low, high) and, optionally, its
// measured height; zeros until a loaded model has drawn.
void  UiChModelGetFraming(const UiChModel * m, float pair[2], float * height);
float UiChModelGetScale(const UiChModel * m);
// Links the model file at its own link location; once only. Dropped when not loaded at once.
void  UiChModelCreateAux(UiChModel * m, uint32_t fileId);
void  UiChModelUpdateHighlight(UiChModel * m);
// The model file's key points that carry the key, once the model is loaded.
void  UiChModelFindKeyPoints(const UiChModel * m, uint32_t key, std::vector<Vec3> * positions);
// This model becomes the current one and its composite the active player composite.
void  UiChModelMakeCurrent(UiChModel * m);
// The current model, or null.
UiChModel * UiChModelGetCurrent();
