// The pre-game character model over a player composite.
#include "Ui/Pregame/Characters/UiChModel.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCli.h"
#include "Client/CliRecord.h"
#include "Const/ConstColor.h"
#include "Const/ConstItem.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Shell/ModelViews/UiCharModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace IUiChModel {
namespace {

constexpr uint32_t HIGHLIGHT_EFFECT = 4;
// A full fade between 0 and 1 takes a quarter of a second.
constexpr float    FADE_PER_SECOND = 4.0f;
constexpr uint32_t PHASE_STEPS = 50;
constexpr float    PHASE_STEP = 0.01f;
constexpr uint32_t DYE_CHOICES = 8;
constexpr uint32_t STARTER_PIECES = 4;
constexpr uint32_t APPEARANCE_PROFESSION = 3;
constexpr uint32_t APPEARANCE_BODY = 5;
constexpr int32_t  BODY_LOWEST = -8, BODY_HIGHEST = 7;
// Creation flags of the pre-game composites: the alternative skeletons and model flags.
constexpr uint32_t COMPOSITE_FLAGS = 3;
constexpr uint32_t FULL_RESOLUTION = 0;
constexpr uint32_t PLAY_RESTART = 2;

// The constructor copies the nonzero keys into the lists. Lists 0 and 2 therefore start empty, and
// PlayList uses list 1's first key for them.
const uint32_t PRESET_KEYS[UI_CH_MODEL_ANIM_LISTS] = {0, UI_CH_MODEL_IDLE_KEY, 0, 0x7F6FAA22,
                                                      0xC2420D5A, 0xD0EB63A4, 0x372E7A83};

// Not a counted reference: the destructor clears it when the current model goes.
UiChModel * s_current;

// Closes the handles and empties the list, so a second call in a row has nothing left to close.
void CloseHandles(ModelRenderList * handles) {
    HandleArrayClose(uint32_t(handles->size()), handles->data());
    handles->clear();
}

// A random key of list n (list 1's first when n is empty), a random sequence of those that
// carry it, played from its start.
void PlayList(UiChModel * m, uint32_t n, uint32_t playFlags) {
    ASSERT(m->model && n < UI_CH_MODEL_ANIM_LISTS);
    const std::vector<uint32_t> & list = m->animLists[n];
    uint32_t key = 0;
    if (!list.empty()) {
        key = list[RandUnsigned() % list.size()];
    } else {
        ASSERT(!m->animLists[UI_CH_MODEL_IDLE_LIST].empty());
        key = m->animLists[UI_CH_MODEL_IDLE_LIST][0];
    }
    uint32_t count = 0, first = 0;
    ModelGetSequenceInfo(m->model, key, &count, &first);
    // The sequences of a key are a run of indices: with first 12 and count 3 the draw gives 12, 13
    // or 14. A key that no sequence carries falls back to sequence 0.
    m->sequence = count ? first + RandUnsigned() % count : 0;
    uint32_t id = 0, word = 0;
    m->animLength = 0;
    ModelGetSequenceTiming(m->model, m->sequence, &id, &m->animLength, &word);
    m->animTime = 0;
    ModelPlaySequenceIndex(m->model, m->sequence, playFlags);
}

void Place(UiChModel * m) {
    if (m->model)
        ModelSetPositionForward(m->model, m->position, m->forward);
}

// The link location is read from the auxiliary model itself, so unlinking has to come before its
// handle is closed.
void DropAux(UiChModel * m) {
    if (!m->aux)
        return;
    if (m->model)
        ModelUnlink(m->model, ModelGetLinkLocation(m->aux), m->aux);
    HandleClose(m->aux);
    m->aux = nullptr;
}

// Without a composite the object has no model either.
void DropModel(UiChModel * m) {
    // The auxiliary model goes before the model, since unlinking it needs the model's handle.
    CloseHandles(&m->handles);
    DropAux(m);
    for (HandleRec ** h : {&m->composite, &m->model}) {
        HandleCloseSafe(*h);
        *h = nullptr;
    }
}

// Checks the program's own order of calls; a refused word leaves nothing to dress.
bool Dressable(const UiChModel * m) {
    ASSERT(m && (m->flags & UI_CH_MODEL_CHARACTER_SET));
    return m->composite != nullptr;
}

// Replaces the body field and keeps the other bits of the word. The mask is the field filled with
// ones, which relies on CharCliAppearanceMakeField cutting a value to the field's width; a
// negative body such as -8 goes in as the low bits of its two's complement.
uint32_t WithBody(uint32_t appearance, int32_t body) {
    const uint32_t mask = CharCliAppearanceMakeField(APPEARANCE_BODY, ~0u);
    return (appearance & ~mask) | CharCliAppearanceMakeField(APPEARANCE_BODY, uint32_t(body));
}

} // namespace
} // namespace IUiChModel

UiChModel::UiChModel() {
    using namespace IUiChModel;
    handles.reserve(64);
    for (uint32_t n = 0; n < UI_CH_MODEL_ANIM_LISTS; ++n) {
        animLists[n].reserve(64);
        if (PRESET_KEYS[n])
            animLists[n].push_back(PRESET_KEYS[n]);
    }
    // Paired with UiCharModelRelease in the destructor.
    UiCharModelSetupLights();
}

UiChModel::~UiChModel() {
    using namespace IUiChModel;
    // The active player is released while the composite still exists; DropModel closes it
    // afterwards.
    if (s_current == this) {
        CpsReleaseActivePlayer();
        s_current = nullptr;
    }
    DropModel(this);
    UiCharModelRelease();
}

UiChModel * UiChModelInit() {
    auto * m = new UiChModel();
    m->AddRef();
    return m;
}

namespace IUiChModel {
namespace {

// Builds the composite and model for the stored appearance word.
void Build(UiChModel * m) {
    const uint32_t appearance = m->appearance;
    if (m->composite && CpsPlayerBuildModel(m->composite, appearance, nullptr))
        return;
    HandleCloseSafe(m->composite);
    HModel model = nullptr;
    m->composite = CpsCreatePlayer(COMPOSITE_FLAGS, FULL_RESOLUTION, appearance, m->position, &model, nullptr);
    // The word comes from the server's summary: a refused one leaves the character without a model.
    if (!m->composite || !model) {
        LogPrintA(LOG_LEVEL_ERROR, "Character model: no composite for appearance %#x", appearance);
        // Either half may be missing, so the new model, not yet stored in the object, is closed
        // here, while DropModel closes the composite and the previous model.
        HandleCloseSafe(model);
        DropModel(m);
        if (s_current == m)
            CpsSetActivePlayer(nullptr);
        return;
    }
    if (s_current == m)
        CpsSetActivePlayer(m->composite);
    // A replaced model starts its idle with a restart and is posed once, at time 0 as PlayList has
    // just reset it, without collecting render handles. A first model just starts playing.
    if (HModel old = std::exchange(m->model, model)) {
        HandleClose(old);
        PlayList(m, UI_CH_MODEL_IDLE_LIST, PLAY_RESTART);
        ModelAnimate(m->model, nullptr, m->animTime, 0);
    } else {
        PlayList(m, UI_CH_MODEL_IDLE_LIST, 0);
    }
    Place(m);
    // These handles were drawn from the previous model. The list stays empty until the next tick,
    // and until then UiChModelGetFraming returns zeros.
    CloseHandles(&m->handles);
}

} // namespace
} // namespace IUiChModel

void UiChModelSetCharacter(UiChModel * m, uint32_t appearance) {
    ASSERT(m);
    // Build reads the word from the object, so it is stored first.
    m->appearance = appearance;
    m->flags |= UI_CH_MODEL_CHARACTER_SET;
    CCliCall("UiChModelSetCharacter").U(appearance);
    IUiChModel::Build(m);
}

void UiChModelRefreshComposite(UiChModel * m) {
    ASSERT(m && (m->flags & UI_CH_MODEL_CHARACTER_SET));
    CCliCall("UiChModelRefreshComposite");
    IUiChModel::Build(m);
}

void UiChModelDressStarterArmor(UiChModel * m, uint32_t campaign, uint32_t color) {
    using namespace IUiChModel;
    if (!Dressable(m))
        return;
    UiChModelClearItems(m);
    // Zero stands for no match, so a requested colour of 0 ends in the random choice too.
    uint32_t dye = 0;
    for (uint32_t choice = 0; choice < DYE_CHOICES; ++choice)
        if (ConstGetItemColorSlot(choice) == color)
            dye = color;
    if (!dye)
        dye = ConstGetItemColorSlot(RandUnsigned() % DYE_CHOICES);
    const uint32_t profession = CharCliAppearanceGetField(APPEARANCE_PROFESSION, m->appearance);
    for (uint32_t piece = 0; piece < STARTER_PIECES; ++piece) {
        uint32_t extra = 0;
        // A piece without an item is skipped, as UiChModelSetItem asserts a nonzero one.
        if (const FileId item = ConstGetPreviewEquipment(campaign, profession, piece, &extra))
            UiChModelSetItem(m, item, dye, extra);
    }
}

void UiChModelSetItem(UiChModel * m, uint32_t item, uint32_t color, uint32_t extra) {
    ASSERT(item);
    if (!IUiChModel::Dressable(m))
        return;
    CCliCall("UiChModelSetItem").U(item).U(color).U(extra);
    CpsSetItem(m->composite, item, color, extra);
}

void UiChModelClearItems(UiChModel * m) {
    if (!IUiChModel::Dressable(m))
        return;
    CCliCall("UiChModelClearItems");
    CpsPlayerClearItems(m->composite);
}

void UiChModelSetSlotItem(UiChModel * m, uint32_t value, uint32_t slot) {
    ASSERT(slot < UI_CH_MODEL_SLOTS);
    if (!IUiChModel::Dressable(m))
        return;
    // Stored before the call, because the whole array is passed on and not just this value. A
    // value given while there is no composite is not kept.
    m->slots[slot] = value;
    CCliCall("UiChModelSetSlotItem").U(slot).Words(m->slots, UI_CH_MODEL_SLOTS);
    UiCharModelSetSlot(m->composite, m->model, m->slots, nullptr, slot, 0);
}

void UiChModelSetPosition(UiChModel * m, const Vec3 & position, const Vec3 & forward) {
    ASSERT(m);
    // Kept even without a model: Build places a new model from these values.
    m->position = position;
    m->forward = forward;
    IUiChModel::Place(m);
    const float values[6] = {position.x, position.y, position.z, forward.x, forward.y, forward.z};
    CCliCall("UiChModelSetPosition").Floats(values, 6);
}

void UiChModelSetAnimList(UiChModel * m, uint32_t n, uint32_t count, const uint32_t keys[]) {
    ASSERT(m && n < UI_CH_MODEL_ANIM_LISTS && (keys || !count));
    // The animation that is playing goes on; the new keys count the next time PlayList draws from
    // the list. The idle list must not be left empty, since PlayList falls back on it and asserts
    // that it has a key.
    m->animLists[n].assign(keys, keys + count);
    CCliCall("UiChModelSetAnimList").U(n).Words(keys, count);
}

void UiChModelMarkDirty(UiChModel * m) {
    ASSERT(m);
    // Nothing is rebuilt. The flag waits for the next tick that finds a model with an opacity
    // above 0.
    m->flags |= UI_CH_MODEL_RANDOM_PHASE;
}

void UiChModelSetTargetOpacity(UiChModel * m, float opacity) {
    ASSERT(m && opacity >= 0 && opacity <= 1);
    m->targetOpacity = opacity;
}

void UiChModelSetHighlight(UiChModel * m, uint32_t highlight) {
    ASSERT(m);
    m->highlight = highlight;
}

// Closes the last frame's handles, moves the fade, then animates and collects new handles. A model
// that is missing or fully transparent yields none, so it is not drawn.
void UiChModelTick(UiChModel * m, float seconds, ModelRenderList * scene) {
    using namespace IUiChModel;
    ASSERT(m);
    CloseHandles(&m->handles);
    if (!m->model)
        return;
    if (m->opacity != m->targetOpacity) {
        const float step = FADE_PER_SECOND * seconds;
        // The clamp lands exactly on the target, which lets the comparison above end the fade.
        // From 1 towards 0, a tick of 0.1 seconds gives a step of 0.4, an opacity of 0.6 and the
        // value 153 for the model.
        m->opacity = m->opacity < m->targetOpacity ? std::min(m->opacity + step, m->targetOpacity)
                                                   : std::max(m->opacity - step, m->targetOpacity);
        ModelSetOpacity(m->model, uint32_t(std::lround(m->opacity * 255)));
    }
    m->animTime += seconds;
    if (m->opacity == 0)
        return;
    if (m->flags & UI_CH_MODEL_RANDOM_PHASE) {
        m->flags &= ~UI_CH_MODEL_RANDOM_PHASE;
        // Picks a start within the first half of the animation, in steps of a hundredth: with a
        // length of 2 seconds and a draw of 25 the phase is 0.5 seconds, and the highest draw, 49,
        // gives 0.98. The phase replaces this tick's own time step.
        const float phase = float(RandUnsigned() % PHASE_STEPS) * m->animLength * PHASE_STEP;
        m->animTime = phase;
        seconds = phase;
    }
    ModelAnimate(m->model, &m->handles, seconds, 0);
    // Each entry becomes a duplicate, so the list has references of its own for CloseHandles to
    // close.
    for (HGrModel & handle : m->handles)
        handle = HandleDuplicate(handle);
    if (!m->handles.empty())
        UiCharModelAttach(uint32_t(m->handles.size()), m->handles.data());
    if (scene)
        UiChModelGetHandles(m, scene);
}

void UiChModelGetHandles(const UiChModel * m, ModelRenderList * out) {
    ASSERT(m && out);
    // The caller owns the duplicates and has to close them; they outlast this object's next tick.
    for (HGrModel handle : m->handles)
        out->push_back(HandleDuplicate(handle));
}

void UiChModelGetFraming(const UiChModel * m, float pair[2], float * height) {
    using namespace IUiChModel;
    ASSERT(m && pair);
    pair[0] = pair[1] = 0;
    if (height)
        *height = 0;
    if (!m->composite || !m->model || !ModelIsLoaded(m->model) || m->handles.empty())
        return;
    float low = 1, high = 1;
    // The composite is built at both ends of the body range to get the two factors, and the third
    // call brings it back to the stored word.
    CpsPlayerBuildModel(m->composite, WithBody(m->appearance, BODY_LOWEST), &low);
    CpsPlayerBuildModel(m->composite, WithBody(m->appearance, BODY_HIGHEST), &high);
    CpsPlayerBuildModel(m->composite, m->appearance, nullptr);
    const float point[2] = {0, 0};
    float reach = 0, range[2] = {0, 0};
    GrModelsGetExtent(1, m->handles.data(), point, &reach, range);
    const float measured = range[1] - range[0];
    if (height)
        *height = measured;
    const float scale = ModelGetScale(m->model);
    // Dividing by the present scale gives the height at scale 1, which the two factors then
    // multiply. A measured height of 72 at scale 0.9 gives 80; factors of 0.9 and 1.1 make the
    // pair 72 and 88.
    const float k = scale > 0 ? measured / scale : 0;
    pair[0] = low * k;
    pair[1] = high * k;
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
    // Closing the handle here leaves the field null, so a later call may try again.
    if (!ModelIsLoaded(aux) || !m->model) {
        HandleClose(aux);
        return;
    }
    m->aux = aux;
    ModelLinkByHandle(m->model, ModelGetLinkLocation(aux), aux, 0);
}

// Setting the highlight flag has no effect on the model until this runs, and Build does not call
// it for a new model.
void UiChModelUpdateHighlight(UiChModel * m) {
    using namespace IUiChModel;
    ASSERT(m);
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
    // No reference is taken, so the caller must keep the object alive. The composite may be null
    // here when no character was set or its word was refused.
    IUiChModel::s_current = m;
    CpsSetActivePlayer(m->composite);
}

UiChModel * UiChModelGetCurrent() {
    return IUiChModel::s_current;
}
