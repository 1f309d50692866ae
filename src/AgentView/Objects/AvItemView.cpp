// The item view: its model, glow, name tag and owner, its drop and its pick-up.
#include "AgentView/Objects/AvItemView.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/AvManager.h"
#include "AgentView/Sound/AvSound.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "AgentView/AvViewModels.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Item/ItCliApi.h"
#include "Const/ConstColor.h"
#include "Text/Text.h"

#include <algorithm>

namespace IAvItemView {

constexpr uint32_t MODEL_FLAGS = 2;
constexpr uint32_t REST_PLAY_FLAGS = 3;
constexpr uint32_t TRIGGER_DROP_END = 20;
constexpr uint32_t OTHER_OWNER_COLOR = 0xFF808080;
constexpr uint32_t NAME_OPTIONS = 0xFE;
constexpr uint32_t COMPOSE_OPTIONS = 255;
constexpr TextId   TEXT_NAME_SEPARATOR = 2;
constexpr TextId   TEXT_OWNER_LINE = 2502;
constexpr uint32_t OWNER_PRESENT_MASK = 0x1000000;
// Only these item types are drawn during a cinematic.
constexpr uint32_t CINEMATIC_TYPES[] = {6, 21};

struct SoundRow {
    uint32_t type;
    uint32_t drop;
    uint32_t pickUp;
};
constexpr SoundRow SOUNDS[] = {
    {0, 0x010167D1, 0x010167D2},  {2, 0x010167DB, 0x010167DC},  {4, 0x010167E0, 0x010167E1},
    {5, 0x010167E9, 0x010167EA},  {7, 0x010167D3, 0x010167D4},  {10, 0x010167E2, 0x010167E3},
    {13, 0x010167E0, 0x010167E1}, {15, 0x010167DB, 0x010167DC}, {16, 0x010167DB, 0x010167DC},
    {19, 0x010167D1, 0x010167D2}, {20, 0x010167D5, 0x010167DA}, {24, 0x010167DB, 0x010167DC},
    {26, 0x010167E9, 0x010167EA}, {27, 0x010167E0, 0x010167E1}, {32, 0x010167E0, 0x010167E1},
};
constexpr SoundRow OTHER_SOUNDS = {0, 0x010167D6, 0x010167DD};

// A type without a row, such as 1, gets OTHER_SOUNDS. The 0 in that row is never compared; type 0
// has a row of its own.
const SoundRow & Sounds(uint32_t type) {
    const auto * row = std::find_if(std::begin(SOUNDS), std::end(SOUNDS), [type](const SoundRow & r) {
        return r.type == type;
    });
    return row == std::end(SOUNDS) ? OTHER_SOUNDS : *row;
}

// An entry in s_expected makes AvItemStart leave a new view hidden; s_held names the items a
// gadget shows on activation; s_pickedUp entries are removed when their view is destroyed.
CAvItemPairs s_expected, s_pickedUp, s_held;

// Names need the item's details; an item known only by its id has no tag yet.
bool Named(uint32_t item) {
    const ItCliItem * record = ItCliItemGet(item);
    return record && (record->clientFlags & ITCLI_CLIENT_DETAILS);
}

HModel CreateAt(uint32_t file, const Vec3 & position) {
    return AvModelCreateFile(file, position, MODEL_FLAGS);
}

} // namespace IAvItemView

using namespace IAvItemView;

bool AvItemRead(uint32_t item, AvItemRecord * out) {
    ASSERT(out);
    *out = {};
    // The record is already zeroed here, and callers such as AppearDirectly and Animate ignore the
    // result: an unknown item simply reads as type 0 without flags.
    if (!ItCliItemExists(item))
        return false;
    // The values below are assigned by position, so they must keep the order of AvItemRecord's
    // fields: infoByte becomes the dye and infoWord the colour id.
    const ItemClient::ItemInfo * info = ItCliItemGetInfo(item);
    *out = {info->file, info->type, info->infoByte, info->infoWord, info->itemFlags};
    return true;
}

uint32_t AvItemDropSound(uint32_t type) {
    return Sounds(type).drop;
}

uint32_t AvItemPickUpSound(uint32_t type) {
    return Sounds(type).pickUp;
}

CAvItemPairs & AvItemExpectedDrops() {
    return s_expected;
}

CAvItemPairs & AvItemPickedUpPairs() {
    return s_pickedUp;
}

CAvItemPairs & AvGadgetHeldItems() {
    return s_held;
}

// Loads the model but leaves AV_ITEM_SHOWN unset, so Animate draws nothing until AvItemShow is
// called.
CItemView::CItemView(AgentId agentId, uint32_t item) : CAgentView(agentId, AV_KIND_ITEM), itemId(item) {
    LoadModel();
}

CItemView::~CItemView() {
    // The pair must not outlive the view it was made for.
    if (flags & AV_ITEM_PICKED_UP)
        s_pickedUp.RemoveItem(agent);
    // A drop still under way must not end on a later view of the agent.
    while (auto * trigger = static_cast<AvTrigger *>(ListNext(&triggers, nullptr)))
        AvTriggerCancel(trigger);
    // A carrier still present means the drop has not ended; the model is unlinked before the
    // carrier's handle goes.
    if (carrier) {
        if (model)
            ModelUnlink(carrier, AV_ITEM_CARRIER_LINK, model);
        HandleClose(carrier);
    }
    if (glow)
        HandleClose(glow);
}

// Can run in the middle of a drop: the old model is taken off the carrier and the new one linked
// in its place, while the carrier and its end trigger carry on. If the item is unknown or creation
// fails, the old model is already gone and the view stays without one.
void CItemView::LoadModel() {
    if (model) {
        if (carrier)
            ModelUnlink(carrier, AV_ITEM_CARRIER_LINK, model);
        AvViewReleaseModel(this);
    }
    AvItemRecord record;
    if (!AvItemRead(itemId, &record)) {
        AvLogPrintf(2, L"Item view of agent %u: item %u is unknown, no model", agent, itemId);
        return;
    }
    HModel created = nullptr;
    if (record.flags & AV_ITEM_FLAG_COMPOSITE) {
        created = CpsCreateItemModel(itemId, position);
    } else {
        created = CreateAt(record.file, position);
        // Only models made straight from a file are tinted here, and only when the colour differs
        // from the default; composite items are created from the item id and skip this step.
        if (created && !ConstIsDefaultItemColor(record.colorId, record.flags)) {
            const ConstColorTransform color = ConstGetItemColorValues(record.colorId, record.flags, record.dye);
            AvModelAdjustTexture(created, 1, &color, false);
        }
    }
    if (!created)
        return;
    // The view takes the model before the local handle is closed; the calls below use the view's
    // member.
    AvViewSetModel(this, created);
    HandleClose(created);
    ModelPlaySequence(model, AV_ITEM_REST_SEQUENCE, REST_PLAY_FLAGS);
    ModelSetPositionForward(model, position, {facing.x, facing.y, 0.0f});
    if (carrier)
        ModelLinkByHandle(carrier, AV_ITEM_CARRIER_LINK, model, 0);
}

bool CItemView::OwnerIsOther() const {
    // An owner of 0 or one who is no longer present does not count as another owner.
    return owner && AgIsAgentPresent(owner) && owner != AvManagerGetPlayerAgent();
}

// Stores its answer in a view flag, so it has to run again when the owner or the player changes.
// Unlike OwnerIsOther, it does not ask whether the owner is present.
void CItemView::UpdateProximity() {
    AvItemRecord record;
    const bool hidden = (AvItemRead(itemId, &record) && (record.flags & AV_ITEM_FLAG_NO_NEAR_TAG)) ||
                        (owner && owner != AvManagerGetPlayerAgent());
    AvViewSetFlags(this, AV_VIEW_NO_NEAR_TAG, hidden);
}

// The last step of every appearance, reached from AvItemShow without a drop or from OnEvent when a
// drop ends. The test on glow keeps a repeated call from creating a second one over a handle still
// held; the sound plays each time.
void CItemView::AppearDirectly() {
    AvItemRecord record;
    AvItemRead(itemId, &record);
    if (!glow && !(record.flags & AV_ITEM_FLAG_NO_GLOW))
        glow = CreateAt(AV_ITEM_GLOW_MODEL, position);
    AvSoundPlayFile(AvItemDropSound(record.type), position, false);
    UpdateProximity();
}

void AvItemShow(CItemView * view, bool withDrop) {
    ASSERT(view);
    AvViewSetFlags(view, AV_ITEM_SHOWN, true);
    if (view->carrier)
        return;  // a drop under way ends on its own
    // Without a model there is nothing to hang on a carrier, so the item appears without the drop.
    if (!withDrop || !view->model) {
        view->AppearDirectly();
        return;
    }
    HModel carrier = CreateAt(AV_ITEM_CARRIER_MODEL, view->position);
    const int32_t index = carrier ? AvSeqPick(carrier, 0, 0) : AV_SEQ_NONE;
    // A carrier that cannot be created or has no sequence to play would give the drop no end time,
    // so the item appears at once instead.
    if (index == AV_SEQ_NONE) {
        if (carrier)
            HandleClose(carrier);
        view->AppearDirectly();
        return;
    }
    view->carrier = carrier;
    ModelPlaySequenceIndex(carrier, uint32_t(index), 0);
    ModelLinkByHandle(carrier, AV_ITEM_CARRIER_LINK, view->model, 0);
    // Due when the carrier's sequence ends, for instance after 1.2 seconds for a sequence of that
    // length. Being on the view's list lets the destructor cancel it.
    AvTrigger * trigger = AvTriggerAdd(TRIGGER_DROP_END, view->agent, AvSeqLength(carrier, index), 0, 0);
    ListLinkTail(&view->triggers, trigger);
}

void AvItemStart(CItemView * view) {
    ASSERT(view);
    // The pair is used up here and the view stays hidden until AvItemShow is called for it.
    if (s_expected.RemoveItem(view->agent))
        return;
    AvItemShow(view, false);
}

void CItemView::OnEvent(const AvTrigger * trigger) {
    ASSERT(trigger);
    // Without a carrier there is no drop to end, so such an event is ignored.
    if (trigger->kind != TRIGGER_DROP_END || !carrier)
        return;
    if (model)
        ModelUnlink(carrier, AV_ITEM_CARRIER_LINK, model);
    HandleClose(carrier);
    // Clearing the member makes Animate draw the model itself again and keeps the destructor from
    // closing the handle twice.
    carrier = nullptr;
    // The model has come off the carrier and is put back at the view's own place, facing level.
    if (model)
        ModelSetPositionForward(model, position, {facing.x, facing.y, 0.0f});
    AppearDirectly();
}

void CItemView::GetHighlight(uint32_t variant, AvHighlight * out) {
    AvObjectHighlight(variant, out);
}

void CItemView::GetNameTag(AvNameTag * tag, AvNameText * text) {
    ASSERT(tag);
    *tag = {};
    if (text)
        *text = {};
    // An item with no owner, or whose owner has left, counts as the player's own and gets the
    // ordinary colour.
    bool mine = true, ownerKnown = false;
    if (owner && AgIsAgentPresent(owner)) {
        mine = owner == AvManagerGetPlayerAgent();
        ownerKnown = true;
    }
    // This changes the view: asking for the text makes it forget an absent owner, while asking for
    // the tag alone does not.
    if (text && !ownerKnown)
        owner = 0;  // an owner who left is forgotten
    if (!Named(itemId))
        return;
    // Colour 0 sets no special colour. The lowest name option follows the same choice: 0xFF for
    // the player's own items, 0xFE for those of others.
    const uint32_t color = mine ? 0 : OTHER_OWNER_COLOR;
    *tag = {ItCliItemGetName(itemId, NAME_OPTIONS | (mine ? 1u : 0u), 0), 1, color, color, 0};
    if (!text)
        return;
    const uint16_t * composed = ItCliItemComposeName(itemId, COMPOSE_OPTIONS, 0);
    text->text = composed;
    // Presence alone is not enough for the owner line; the owner must also be a known character
    // with a name. Otherwise the text remains the composed name.
    const uint16_t * ownerName = ownerKnown && CharCliFindCharacter(owner) ? CharCliCharacterGetName(owner) : nullptr;
    if (!ownerName)
        return;
    text->text = composed ? TextConcatIdParams(TextConcatId(composed, TEXT_NAME_SEPARATOR), TEXT_OWNER_LINE,
                                                   TEXT_PARAM_TEXT1, ownerName, TEXT_PARAM_END)
                              : TextEncodeIdParams(TEXT_OWNER_LINE, TEXT_PARAM_TEXT1, ownerName, TEXT_PARAM_END);
}

void CItemView::Update(float elapsed) {
    // A picked-up view skips the base update but is still drawn by Animate.
    if (!(flags & AV_ITEM_PICKED_UP))
        CAgentView::Update(elapsed);
}

bool CItemView::IntersectRay(const Vec3 & origin, const Vec3 & direction, float * distance) {
    ASSERT(distance);
    if (!alpha)
        return false;
    // The target is wider and often taller than the model: radius 20 and height 10 give a cylinder
    // of radius 30 reaching 25 below position.z in value, so small items can still be hit.
    return AvRayHitsCylinder(position, origin, 1.5f * Radius(), position.z - std::max(Height(), 25.0f), position.z,
                             direction, distance);
}

bool CItemView::CanSelect(uint32_t mask, float * priority) {
    if (priority)
        *priority = 0.0f;
    if (!(mask & AV_KIND_ITEM) || (flags & AV_ITEM_PICKED_UP))
        return false;
    // The owner matters only when the caller sets this mask bit; then items of another present
    // owner are refused.
    return !(mask & OWNER_PRESENT_MASK) || !OwnerIsOther();
}

bool CItemView::Animate(bool culled, float elapsed, ModelRenderList * models) {
    if (culled)
        return false;
    if (AvManagerTestModeFlags(AV_MODE_CINEMATIC)) {
        AvItemRecord record;
        AvItemRead(itemId, &record);
        // An unknown item reads as type 0, which is not in the list, so it is hidden too. This
        // return comes before the fade update.
        if (std::find(std::begin(CINEMATIC_TYPES), std::end(CINEMATIC_TYPES), record.type) ==
            std::end(CINEMATIC_TYPES))
            return false;
    }
    AvViewUpdateFade(this);
    if (!(flags & AV_ITEM_SHOWN) || !alpha)
        return false;
    // During a drop the carrier is animated in place of the model linked to it; with neither, the
    // glow alone may be drawn.
    if (HModel shown = carrier ? carrier : model)
        AvModelAnimateInto(shown, models, elapsed);
    if (glow)
        AvModelAnimateInto(glow, models, elapsed);
    flags |= AV_VIEW_ANIMATED;
    return true;
}

CItemView * AvItemViewOf(CAgentView * view) {
    // The kind alone is no proof: an item view's fields written into another view land past its end.
    return view && view->kind == AV_KIND_ITEM ? dynamic_cast<CItemView *>(view) : nullptr;
}
