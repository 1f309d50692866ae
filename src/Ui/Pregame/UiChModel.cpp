// Stands in for the pre-game character model until the player composite exists.
#include "Ui/Pregame/UiChModel.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCli.h"
#include "Client/CliRecord.h"
#include "Const/ConstColor.h"
#include "Const/ConstItem.h"

#include <algorithm>
#include <cmath>

namespace IUiChModel {
namespace {

// Drives one animated model for the character screens. UiChModelInit makes the object,
// UiChModelSetCharacter creates the model and starts an idle sequence, and UiChModelTick then
// fades it, animates it and gathers its render handles. The dressing calls assert that the model
// exists, so UiChModelSetCharacter has to come first; they hand their values to CCliCall and leave
// the model itself unchanged. The object owns the handles in its list, and a scene receives
// separate duplicates.
constexpr uint32_t HIGHLIGHT_EFFECT = 4;
constexpr float    FADE_PER_SECOND = 4.0f;
constexpr uint32_t PHASE_STEPS = 50;
constexpr float    PHASE_STEP = 0.01f;
constexpr uint32_t DYE_CHOICES = 8;
constexpr uint32_t STARTER_PIECES = 4;
constexpr uint32_t APPEARANCE_PROFESSION = 3;

// A zero leaves that list empty; any other value becomes the list's first key in the constructor.
const uint32_t PRESET_KEYS[UI_CH_MODEL_ANIM_LISTS] = {0, UI_CH_MODEL_IDLE_KEY, 0, 0x7F6FAA22,
                                                      0xC2420D5A, 0xD0EB63A4, 0x372E7A83};

// A plain pointer that holds no reference; the destructor clears it when the current object goes.
UiChModel * s_current;

void CloseHandles(ModelRenderList * handles) {
    for (HGrModel handle : *handles)
        HandleClose(handle);
    handles->clear();
}

// A random key of the idle list, a random sequence of those that carry it, played from its start.
void PlayIdle(UiChModel * m) {
    const std::vector<uint32_t> & idle = m->animLists[UI_CH_MODEL_IDLE_LIST];
    // UiChModelSetAnimList can empty this list, and the remainder below would then divide by zero.
    ASSERT(m->model && !idle.empty());
    const uint32_t key = idle[RandUnsigned() % idle.size()];
    uint32_t count = 0, first = 0;
    ModelGetSequenceInfo(m->model, key, &count, &first);
    // With first 10 and count 3 this picks 10, 11 or 12. A key without sequences falls back to
    // sequence 0.
    m->sequence = count ? first + RandUnsigned() % count : 0;
    uint32_t id = 0, word = 0;
    m->animLength = 0;
    ModelGetSequenceTiming(m->model, m->sequence, &id, &m->animLength, &word);
    m->animTime = 0;
    ModelPlaySequenceIndex(m->model, m->sequence, 0);
}

void Place(UiChModel * m) {
    if (m->model)
        ModelSetPositionForward(m->model, m->position, m->forward);
}

} // namespace
} // namespace IUiChModel

UiChModel::UiChModel(uint32_t file) : fileId(file) {
    using namespace IUiChModel;
    handles.reserve(64);
    for (uint32_t n = 0; n < UI_CH_MODEL_ANIM_LISTS; ++n) {
        animLists[n].reserve(64);
        if (PRESET_KEYS[n])
            animLists[n].push_back(PRESET_KEYS[n]);
    }
}

UiChModel::~UiChModel() {
    using namespace IUiChModel;
    if (s_current == this)
        s_current = nullptr;
    CloseHandles(&handles);
    // The aux model is unlinked while both handles are still open, so this has to precede the
    // closing loop.
    if (aux && model)
        ModelUnlink(model, ModelGetLinkLocation(aux), aux);
    for (HModel h : {model, aux})
        if (h)
            HandleClose(h);
}

UiChModel * UiChModelInit(uint32_t fileId) {
    auto * m = new UiChModel(fileId);
    m->AddRef();
    return m;
}

void UiChModelSetCharacter(UiChModel * m, uint32_t appearance) {
    using namespace IUiChModel;
    ASSERT(m);
    m->appearance = appearance;
    CCliCall("UiChModelSetCharacter").U(m->fileId).U(appearance);
    // One file plays every appearance: a built model is rebuilt in place.
    if (m->model)
        return;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(m->fileId, name);
    // Drawn at once: its textures load as it is drawn.
    m->model = ModelCreate(name, m->position, MODEL_CREATE_TEXTURES_READY, nullptr);
    PlayIdle(m);
    // ModelCreate was given the position but no facing; Place adds the forward vector, which may
    // have been stored before the model existed.
    Place(m);
    CloseHandles(&m->handles);
}

void UiChModelDressStarterArmor(UiChModel * m, uint32_t campaign, uint32_t color) {
    using namespace IUiChModel;
    ASSERT(m && m->model);
    CCliCall("UiChModelClearItems");
    uint32_t dye = 0;
    // The colour counts only if one of the eight slots offers it. Otherwise, or if it is 0, dye
    // stays 0 and a random slot's colour is taken.
    for (uint32_t choice = 0; choice < DYE_CHOICES; ++choice)
        if (ConstGetItemColorSlot(choice) == color)
            dye = color;
    if (!dye)
        dye = ConstGetItemColorSlot(RandUnsigned() % DYE_CHOICES);
    const uint32_t profession = CharCliAppearanceGetField(APPEARANCE_PROFESSION, m->appearance);
    for (uint32_t piece = 0; piece < STARTER_PIECES; ++piece) {
        uint32_t extra = 0;
        if (const FileId item = ConstGetPreviewEquipment(campaign, profession, piece, &extra))
            UiChModelSetItem(m, item, dye, extra);
    }
}

void UiChModelSetItem(UiChModel * m, uint32_t item, uint32_t color, uint32_t extra) {
    ASSERT(m && m->model);
    CCliCall("UiChModelSetItem").U(item).U(color).U(extra);
}

void UiChModelSetSlotItem(UiChModel * m, uint32_t value, uint32_t slot) {
    ASSERT(m && m->model && slot < UI_CH_MODEL_SLOTS);
    m->slots[slot] = value;
    CCliCall("UiChModelSetSlotItem").U(slot).Words(m->slots, UI_CH_MODEL_SLOTS);
}

void UiChModelRefreshComposite(UiChModel * m) {
    ASSERT(m && m->model);
    CCliCall("UiChModelRefreshComposite");
}

void UiChModelSetPosition(UiChModel * m, const Vec3 & position, const Vec3 & forward) {
    ASSERT(m);
    m->position = position;
    m->forward = forward;
    IUiChModel::Place(m);
    const float values[6] = {position.x, position.y, position.z, forward.x, forward.y, forward.z};
    CCliCall("UiChModelSetPosition").Floats(values, 6);
}

void UiChModelSetAnimList(UiChModel * m, uint32_t n, uint32_t count, const uint32_t keys[]) {
    ASSERT(m && n < UI_CH_MODEL_ANIM_LISTS && (keys || !count));
    // Replaces the preset keys. The sequence now playing goes on, since the idle list is read only
    // when a model is created.
    m->animLists[n].assign(keys, keys + count);
    CCliCall("UiChModelSetAnimList").U(n).Words(keys, count);
}

void UiChModelMarkDirty(UiChModel * m) {
    ASSERT(m);
    m->flags |= UI_CH_MODEL_RANDOM_PHASE;
}

void UiChModelTick(UiChModel * m, float seconds, ModelRenderList * scene) {
    using namespace IUiChModel;
    ASSERT(m);
    CloseHandles(&m->handles);
    if (!m->model)
        return;
    // min and max stop the fade exactly on the target, which lets this test end it. At 4 per
    // second a tick of 0.05 s moves 0.2, so 0 to 1 takes 0.25 s; opacity 0.2 is sent as 51.
    if (m->opacity != m->targetOpacity) {
        const float step = FADE_PER_SECOND * seconds;
        m->opacity = m->opacity < m->targetOpacity ? std::min(m->opacity + step, m->targetOpacity)
                                                   : std::max(m->opacity - step, m->targetOpacity);
        ModelSetOpacity(m->model, uint32_t(std::lround(m->opacity * 255)));
    }
    m->animTime += seconds;
    // The handle list, emptied above, stays empty at zero opacity, and a pending random phase
    // waits for a visible tick.
    if (m->opacity == 0)
        return;
    if (m->flags & UI_CH_MODEL_RANDOM_PHASE) {
        m->flags &= ~UI_CH_MODEL_RANDOM_PHASE;
        // Yields 0 to 0.49 of the sequence: a draw of 25 with length 4 gives 1. That value
        // replaces the frame time, so this tick moves the model ahead by it.
        const float phase = float(RandUnsigned() % PHASE_STEPS) * m->animLength * PHASE_STEP;
        m->animTime = phase;
        seconds = phase;
    }
    ModelAnimate(m->model, &m->handles, seconds, 0);
    // Each handle is swapped for a duplicate that this list owns, because CloseHandles closes them
    // on the next tick.
    for (HGrModel & handle : m->handles)
        handle = HandleDuplicate(handle);
    if (scene)
        UiChModelGetHandles(m, scene);
}

void UiChModelGetHandles(const UiChModel * m, ModelRenderList * out) {
    ASSERT(m && out);
    // Whoever owns the receiving list has to close these duplicates.
    for (HGrModel handle : m->handles)
        out->push_back(HandleDuplicate(handle));
}

void UiChModelGetFraming(const UiChModel * m, float pair[2], float * height) {
    ASSERT(m && pair);
    pair[0] = pair[1] = 0;
    if (height)
        *height = 0;
    // The results stay 0 until a visible tick has filled the handle list, so a model just created
    // has no framing yet.
    if (!m->model || !ModelIsLoaded(m->model) || m->handles.empty())
        return;
    // One file for every body: the lowest and the highest body are the same height.
    float radius = 0, top = 0, bottom = 0;
    ModelGetSizeRecord(m->model, 0, &radius, &top, &bottom);
    const float measured = (top - bottom) * ModelGetScale(m->model);
    pair[0] = pair[1] = measured;
    if (height)
        *height = measured;
}

float UiChModelGetScale(const UiChModel * m) {
    ASSERT(m);
    return m->model ? ModelGetScale(m->model) : 1.0f;
}

void UiChModelCreateAux(UiChModel * m, uint32_t fileId) {
    ASSERT(m && !m->aux);
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(fileId, name);
    HModel aux = ModelCreate(name, {0, 0, 0}, 0, nullptr);
    // On failure m->aux stays null, so the call can be repeated later.
    if (!ModelIsLoaded(aux) || !m->model) {
        HandleClose(aux);
        return;
    }
    m->aux = aux;
    ModelLinkByHandle(m->model, ModelGetLinkLocation(aux), aux, 0);
}

void UiChModelUpdateHighlight(UiChModel * m) {
    using namespace IUiChModel;
    ASSERT(m);
    // UiChModelSetCharacter does not apply the highlight, so a flag set before the model exists
    // needs another call afterwards.
    if (!m->model)
        return;
    if (m->highlight)
        ModelAddMaterialEffect(m->model, HIGHLIGHT_EFFECT);
    else
        ModelRemoveMaterialEffect(m->model, HIGHLIGHT_EFFECT);
}

void UiChModelFindKeyPoints(const UiChModel * m, uint32_t key, std::vector<Vec3> * positions) {
    ASSERT(m && positions);
    if (m->model && ModelIsLoaded(m->model))
        ModelFindKeyPoints(m->model, key, positions, nullptr);
}

void UiChModelMakeCurrent(UiChModel * m) {
    ASSERT(m);
    IUiChModel::s_current = m;
}

UiChModel * UiChModelGetCurrent() {
    return IUiChModel::s_current;
}
