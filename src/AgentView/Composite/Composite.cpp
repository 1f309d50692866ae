// The Composite folder: composite models: players, monsters, their data file, textures and
// tabards.
// The composite base class: slots, costume overrides, attach points and their build.
#include "AgentView/Composite/Composite.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstColor.h"
#include "Const/ConstView.h"
#include "Engine/Gr/GrTexture.h"

#include <algorithm>
#include <vector>

namespace ICps {

// Link keys of the attach points on the composite's model.
constexpr uint32_t ATTACH_KEYS[CPS_ATTACH_POINTS] = {0x0932B878, 0x5F19EA9B, 0x00009A20, 0x002AE38F};
constexpr uint32_t ATTACH_MODEL_FLAGS = 2;
// The costume in slot 7 governs the slots in COSTUME_SLOTS, and the headgear in slot 8 governs
// slot 4.
constexpr uint32_t SLOT_COSTUME = 7, SLOT_HEADGEAR = 8, SLOT_UNDER_HEADGEAR = 4;
// Slots a costume replaces, in the order its refresh sets them, with the costume part of each.
constexpr uint32_t COSTUME_SLOTS[] = {5, 3, 6, 2};
// Indexed by slot: slots 5, 3, 6 and 2 have parts 0, 1, 2 and 3. The other zeros are fillers, as
// ComputeOverride asks IsCostumeSlot first.
constexpr uint32_t COSTUME_PART[CPS_SLOTS] = {0, 0, 3, 1, 0, 0, 2, 0, 0};
// Held items are scaled to bodies outside this height range.
constexpr float HEIGHT_LOW = 48, HEIGHT_HIGH = 96, HEIGHT_UNIT = 1.0f / 72;
// The first two bound the scale derived from body height; SCALE_LIMIT is the bound for the final
// value, including a scale from the model file.
constexpr float SCALE_LOW = 0.8f, SCALE_HIGH = 1.2f, SCALE_LIMIT = 10000;
constexpr ImgBltMode BLT_MASK = IMG_BLT_ALPHA_ONLY;
constexpr ImgBltMode BLT_COLOR_OVER = IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY;

// Plain pointers without ownership: the constructor adds a composite and the destructor takes it
// out.
std::vector<CIComposite *> s_live;
// Composites waiting for Build. The `pending` flag keeps one from being listed twice.
std::vector<CIComposite *> s_pending;

// A composite that is not in the list changes nothing, so the destructor need not ask whether it
// was pending.
void Remove(std::vector<CIComposite *> & list, CIComposite * composite) {
    list.erase(std::remove(list.begin(), list.end(), composite), list.end());
}

bool IsCostumeSlot(uint32_t slot) {
    return std::find(std::begin(COSTUME_SLOTS), std::end(COSTUME_SLOTS), slot) != std::end(COSTUME_SLOTS);
}

// The colour id and dye byte of `from` in `record`, whose item-type byte stays.
void TakeCostumeColor(CpsSlotRecord & record, const CpsSlotRecord & from) {
    // 0x00050218 taking its colour from 0x00090307 becomes 0x00090318.
    record.color = (record.color & 0xFF) | (from.color & 0xFFFFFF00);
}

uint32_t ItemFile(uint32_t item) {
    CpsSlotRecord record;
    // Item 0 has to be sorted out first, since CpsReadItem asserts on it.
    return item && CpsReadItem(item, &record) ? record.file : 0;
}

} // namespace ICps

using namespace ICps;

// The record is cleared before the checks, so after a false return it is empty rather than stale.
bool CpsReadItem(uint32_t item, CpsSlotRecord * record) {
    ASSERT(item && record);
    *record = {};
    if (!ItCliItemExists(item)) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: item %u is unknown; the slot stays empty", item);
        return false;
    }
    const ItemClient::ItemInfo * info = ItCliItemGetInfo(item);
    if ((info->itemFlags & CPS_ITEM_COMPOSITE) && !CpsDataIsItem(info->file)) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: item %u names composite %u, which is no item; the slot stays empty",
                  item, info->file);
        return false;
    }
    record->file = info->file;
    // Type in the lowest byte, dye in the next, colour id in the upper half: type 24, dye 2 and
    // colour 5 give 0x00050218. The colour helpers rely on this layout.
    record->color = uint32_t(info->type) | uint32_t(info->infoByte) << 8 | uint32_t(info->infoWord) << 16;
    record->third = info->extraCount;
    record->flags = info->itemFlags;
    return true;
}

// The composite takes over the model handle and closes it in its destructor.
CIComposite::CIComposite(HModel model) : model(model) {
    ASSERT(model);
    s_live.push_back(this);
}

CIComposite::~CIComposite() {
    for (uint32_t point = 0; point < CPS_ATTACH_POINTS; ++point) {
        if (!attached[point])
            continue;
        // Unlinked while both handles are still open; closing comes after.
        ModelUnlink(model, ATTACH_KEYS[point], attached[point]);
        HandleClose(attached[point]);
    }
    HandleClose(model);
    // Must come before the test for an empty list, or the last composite would still be counted
    // and the texture caches would stay.
    Remove(s_live, this);
    if (s_live.empty())
        CpsTextureCachesEmpty();
    // Otherwise CpsUpdatePending would call Build on a destroyed object.
    Remove(s_pending, this);
}

// Maps an item type to the attach points it shows on, bit n for point n. Type 32 takes points 0
// and 1 together; a type that gives 0 has no linked model.
uint32_t CIComposite::AttachMask(uint32_t type) {
    switch (type) {
    case 5: case 12: case 15: case 35:
        return 0x1;
    case 1: case 2: case 6: case 22: case 26: case 27: case 28: case 36: case 42:
        return 0x2;
    case 16:
        return 0x4;
    case 24:
        return 0x8;
    case 32:
        return 0x3;
    default:
        return 0;
    }
}

// Answers from the model that is linked now. After a change of item it may still be the old one,
// or 0, until the queued build has run.
uint32_t CIComposite::GetItemClassFlags(uint32_t slot) {
    ASSERT(slot < CPS_SLOTS);
    for (uint32_t point = 0; point < CPS_ATTACH_POINTS; ++point)
        if (attachSlots[point] == slot && attached[point])
            return ModelGetFileFlags(attached[point]);
    return 0;
}

// The slot's record must already hold the new item, as its type selects the points. A point held
// by another slot is taken over, so the item set last is the one shown.
void CIComposite::OnSlotSet(uint32_t slot) {
    const uint32_t mask = AttachMask(slots[slot].Type());
    for (uint32_t point = 0; point < CPS_ATTACH_POINTS; ++point)
        if (mask >> point & 1)
            attachSlots[point] = uint8_t(slot);
    attachDirty |= mask;
    if (mask)
        QueueBuild();
}

// Goes by who holds the points now, not by the item's type, so a point lost to another slot is not
// rebuilt for this one.
void CIComposite::OnSlotRefresh(uint32_t slot) {
    uint32_t mask = 0;
    for (uint32_t point = 0; point < CPS_ATTACH_POINTS; ++point)
        if (attachSlots[point] == slot)
            mask |= 1u << point;
    attachDirty |= mask;
    if (mask)
        QueueBuild();
}

// Has to run before the slot's record is cleared or replaced, because it reads the old item's type
// from it.
void CIComposite::RemoveItem(uint32_t slot) {
    // Only the points that still show this slot: another slot's item may have taken one since.
    uint32_t mask = AttachMask(slots[slot].Type());
    for (uint32_t point = 0; point < CPS_ATTACH_POINTS; ++point) {
        if (!(mask >> point & 1))
            continue;
        if (attachSlots[point] == slot)
            attachSlots[point] = CPS_ATTACH_NONE;
        else
            mask &= ~(1u << point);
    }
    // By now the mask holds just the points that were released; those kept by other slots need no
    // rebuild.
    attachDirty |= mask;
    if (mask)
        QueueBuild();
}

uint32_t CIComposite::Build() {
    // The dirty mask is shifted along with the point, so bit 0 stands for the current one: 0b101
    // builds points 0 and 2. The mask ends at 0 unless it had bits beyond the last point.
    for (uint32_t point = 0; point < CPS_ATTACH_POINTS; ++point, attachDirty >>= 1)
        if (attachDirty & 1)
            BuildPoint(point);
    ASSERT(!attachDirty);
    // Nonzero means finished; CpsUpdatePending keeps a composite queued while it gets 0.
    return 1;
}

// The base class takes any model. On a 0, BuildPoint closes the new model and leaves the point
// empty.
uint32_t CIComposite::AcceptAttachModel(HModel) {
    return 1;
}

uint32_t CIComposite::GetProfession() {
    return CPS_PROFESSION_NONE;
}

void CIComposite::QueueBuild() {
    // Several slot changes before the next update thus lead to one build. CpsUpdatePending clears
    // the flag when the build is done.
    if (pending)
        return;
    pending = true;
    s_pending.push_back(this);
}

// Finds the model file that replaces the slot's own item and stores it in `overrides`; 0 means no
// replacement. Without a profession from 1 to 10 there is none. Returns whether one applies now,
// while `*changed` tells whether it differs from before.
bool CIComposite::ComputeOverride(uint32_t slot, uint32_t item, bool * changed) {
    uint32_t next = 0;
    const uint32_t profession = GetProfession();
    if (profession >= 1 && profession <= 10) {
        // A costume or headgear counts as its own override, which gives its record the costume
        // flag in SetSlotItem.
        if (slot == SLOT_COSTUME || slot == SLOT_HEADGEAR) {
            next = ItemFile(item);
        } else if (IsCostumeSlot(slot) && slotItems[SLOT_COSTUME]) {
            // The costume is looked up by its file, and the piece by part and by profession
            // counted from 0. If it isn't found, the slot keeps its own item.
            const uint32_t costume = ConstFindCostume(ItemFile(slotItems[SLOT_COSTUME]), 0);
            if (costume)
                next = ConstGetCostumePiece(costume, COSTUME_PART[slot], profession - 1);
        } else if (slot == SLOT_UNDER_HEADGEAR && slotItems[SLOT_HEADGEAR]) {
            const uint32_t costume = ConstFindCostume2(ItemFile(slotItems[SLOT_HEADGEAR]), 0);
            if (costume)
                next = ConstGetCostumeValue2(costume, profession - 1);
        }
    }
    *changed = next != overrides[slot];
    overrides[slot] = next;
    return next != 0;
}

// Ends in one of three ways: the slot is emptied, its record is renewed for the same item, or the
// old item is removed and the new one set. A costume can fill a slot that has no item, so
// emptiness depends on the override too.
void CIComposite::SetSlotItem(uint32_t slot, uint32_t item, uint32_t colorOverride) {
    ASSERT(slot < CPS_SLOTS);
    CpsSlotRecord record = {};
    // An item that can't be read is treated as no item.
    if (item && !CpsReadItem(item, &record))
        item = 0;
    bool changed = false;
    const bool present = ComputeOverride(slot, item, &changed);
    // Also true when an override has just gone, so that taking off a costume brings back the
    // pieces under it.
    const bool refresh = present || changed;
    if (!item && !overrides[slot]) {
        // Nothing was there and nothing changed, so no build is queued.
        if (!slotItems[slot] && !slots[slot].file && !changed)
            return;
        RemoveItem(slot);
        slots[slot] = {};
        slotItems[slot] = 0;
    } else {
        if (overrides[slot]) {
            // Only the file is replaced. The type byte stays that of the slot's own item and goes
            // on deciding the attach points.
            record.file = overrides[slot];
            record.flags |= CPS_ITEM_COSTUME;
            if (slot == SLOT_COSTUME || slot == SLOT_HEADGEAR) {
                if (colorOverride)
                    record.color = (record.color & 0xFFFF) | colorOverride << 16;
            } else {
                // Covered pieces follow the colour of the costume or headgear, whose record must
                // therefore be stored before its pieces are refreshed.
                TakeCostumeColor(record, slots[slot == SLOT_UNDER_HEADGEAR ? SLOT_HEADGEAR : SLOT_COSTUME]);
            }
        } else if (colorOverride) {
            // Replaces the colour id and keeps type and dye: 0x00050218 with colour 9 becomes
            // 0x00090218.
            record.color = (record.color & 0xFFFF) | colorOverride << 16;
            record.flags |= CPS_ITEM_OWN_COLOR;
        }
        // The same item with the same override can differ only in colour; if that matches as well,
        // nothing is rebuilt.
        if (item == slotItems[slot] && !changed) {
            const CpsSlotRecord & old = slots[slot];
            if ((old.flags & CPS_ITEM_OWN_COLOR) == (record.flags & CPS_ITEM_OWN_COLOR) &&
                old.ColorId() == record.ColorId())
                return;
            slots[slot] = record;
            OnSlotRefresh(slot);
        } else {
            if (slotItems[slot] || slots[slot].file)
                RemoveItem(slot);
            slotItems[slot] = item;
            slots[slot] = record;
            // Called once the new record is in place, since it reads the type from there.
            OnSlotSet(slot);
        }
    }
    // Calls back into SetSlotItem for the dependent slots. Those are neither costume nor headgear,
    // so the recursion ends there.
    if (refresh)
        CostumeRefresh(slot);
}

void CIComposite::CostumeRefresh(uint32_t slot) {
    if (slot == SLOT_COSTUME) {
        // Setting the same item again makes each piece compute its override and colour anew from
        // the costume.
        for (uint32_t piece : COSTUME_SLOTS)
            SetSlotItem(piece, slotItems[piece], 0);
        // With the server value at 0 a costume change stops here; otherwise the headgear's
        // dependent slot is refreshed as well.
        if (MsCliGetServerValue("CostumeRefreshFix", 1) == 0)
            return;
        slot = SLOT_HEADGEAR;
    }
    if (slot == SLOT_HEADGEAR)
        SetSlotItem(SLOT_UNDER_HEADGEAR, slotItems[SLOT_UNDER_HEADGEAR], 0);
}

// Reads the item's data again while item and override stay as they are. An item that has become
// unreadable empties the slot.
void CIComposite::RefreshSlot(uint32_t slot) {
    CpsSlotRecord record;
    if (!CpsReadItem(slotItems[slot], &record)) {
        SetSlotItem(slot, 0, 0);
        return;
    }
    slots[slot] = record;
    if (overrides[slot]) {
        slots[slot].file = overrides[slot];
        slots[slot].flags |= CPS_ITEM_COSTUME;
        if (slot == SLOT_HEADGEAR) {
            // The dependent slots hold copies of this colour, so they are updated and rebuilt too.
            TakeCostumeColor(slots[SLOT_UNDER_HEADGEAR], slots[slot]);
            OnSlotRefresh(SLOT_UNDER_HEADGEAR);
        } else if (slot == SLOT_COSTUME) {
            for (uint32_t piece : COSTUME_SLOTS) {
                TakeCostumeColor(slots[piece], slots[slot]);
                OnSlotRefresh(piece);
            }
        } else {
            // A covered slot has just received its item's own colour and takes that of its costume
            // or headgear again.
            TakeCostumeColor(slots[slot], slots[slot == SLOT_UNDER_HEADGEAR ? SLOT_HEADGEAR : SLOT_COSTUME]);
        }
    }
    OnSlotRefresh(slot);
}

// A scale in the model's file wins over the body height. With a file scale of 1, a height of 36
// gives 0.5, raised to 0.8; 108 gives 1.5, cut to 1.2; and 90 lies within the normal range and
// leaves 1.
float CIComposite::HeldScale() const {
    float scale = ModelGetFileScale(model);
    if (scale == 1) {
        float radius = 0, top = 0, bottom = 0;
        ModelGetSizeRecord(model, 0, &radius, &top, &bottom);
        const float height = (top - bottom) * ModelGetScale(model);
        if (height < HEIGHT_LOW || height > HEIGHT_HIGH)
            scale = std::clamp(height * HEIGHT_UNIT, SCALE_LOW, SCALE_HIGH);
    }
    // The file's own scale comes from content: one the model system cannot take counts as 1.
    return scale > 0 && scale < SCALE_LIMIT ? scale : 1.0f;
}

void CIComposite::ColorAttached(HModel attachedModel, const CpsSlotRecord & record) const {
    // The default colour needs no change to the texture.
    if (ConstIsDefaultItemColor(record.ColorId(), record.flags))
        return;
    HGrTexture texture = nullptr, mask = nullptr;
    ModelGetTexture(attachedModel, 1, &texture, &mask);
    if (!texture) {
        LogPrintA(LOG_LEVEL_ERROR,
                  "Linked item specifies a custom color but uses a model file %xthat does not define an armor texture.",
                  record.file);
        // The mask may have been handed out even without a texture, and its handle still has to be
        // closed.
        HandleCloseSafe(mask);
        return;
    }
    // With a mask, the colour is worked out on a second handle; without one, `work` is the texture
    // itself, changed directly and closed once at the end.
    HGrTexture work = mask ? GrTextureAddHandle(texture) : texture;
    const ConstColorTransform c = ConstGetItemColorValues(record.ColorId(), record.flags, record.Dye());
    GrTextureAdjustColor(work, c.offset, c.scale, c.hue, c.saturation, c.lightness);
    if (mask) {
        // The mask supplies the alpha of the coloured image, which the next blit uses to blend its
        // colour over the texture, so the order of the two matters.
        GrTextureBlt(work, 0, 0, mask, BLT_MASK);
        GrTextureBlt(texture, 0, 0, work, BLT_COLOR_OVER);
        HandleClose(work);
        HandleClose(mask);
    }
    HandleClose(texture);
}

// Takes down what the point shows, then links the model of the slot that now holds it. Each early
// return leaves the point empty, with `attached` null.
void CIComposite::BuildPoint(uint32_t point) {
    if (attached[point]) {
        ModelUnlink(model, ATTACH_KEYS[point], attached[point]);
        HandleClose(attached[point]);
        attached[point] = nullptr;
    }
    const uint32_t slot = attachSlots[point];
    // The test for no slot comes first because that value is not an index into `slots`.
    if (slot == CPS_ATTACH_NONE || !slots[slot].file)
        return;
    const CpsSlotRecord & record = slots[slot];
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(record.file, name);
    if (!FileArchiveExistsName(nullptr, name))
        return;
    HModel child = ModelCreate(name, {0, 0, 0}, ATTACH_MODEL_FLAGS, nullptr);
    if (!child || !ModelIsLoaded(child)) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: model file %#x of slot %u cannot be shown", record.file, slot);
        HandleCloseSafe(child);
        return;
    }
    if (!AcceptAttachModel(child)) {
        HandleClose(child);
        return;
    }
    // The scale is worked out from the body at build time; a body that changes size later affects
    // the held item at its next build.
    ModelSetScale(child, HeldScale());
    ModelLinkByHandle(model, ATTACH_KEYS[point], child, 0);
    // From here the composite owns the child's handle, until the next build of this point or the
    // destructor closes it.
    attached[point] = child;
    ColorAttached(child, record);
}

// CpsFromHandle must use the same access key and gets back the pointer stored here as a
// CIComposite.
HandleRec * CpsCreateHandle(CIComposite * composite, const char typeName[]) {
    ASSERT(composite && typeName);
    return HandleCreate(composite, typeName, CPS_ACCESS_KEY, nullptr, nullptr);
}

CIComposite * CpsFromHandle(HandleRec * handle) {
    ASSERT(handle);
    return static_cast<CIComposite *>(HandleGetObject(handle, CPS_ACCESS_KEY));
}

uint32_t CpsLiveCount() {
    return uint32_t(s_live.size());
}

uint32_t CpsPendingCount() {
    return uint32_t(s_pending.size());
}

void CpsUpdatePending(float) {
    // A build that is not done stays for the next frame.
    const std::vector<CIComposite *> work = s_pending;
    // Runs over a copy, since finished composites are removed from s_pending inside the loop.
    for (CIComposite * composite : work) {
        if (!composite->Build())
            continue;
        // Cleared together with the removal, so that a later change can queue the composite again.
        composite->pending = false;
        Remove(s_pending, composite);
    }
}

// Goes through the slots of all living composites, since one item may be shown by several. Empty
// slots hold 0 and can't match.
void CpsRefreshItem(uint32_t item) {
    ASSERT(item);
    for (CIComposite * composite : s_live)
        for (uint32_t slot = 0; slot < CPS_SLOTS; ++slot)
            if (composite->slotItems[slot] == item)
                composite->RefreshSlot(slot);
}
