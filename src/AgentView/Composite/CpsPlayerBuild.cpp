// Player composites: the equipment slots, armour pieces, costumes, shown positions and
// tabards, and the build that loads the part list and blits the pieces' textures.
#include "AgentView/Composite/CpsPlayer.h"
#include "AgentView/Composite/CpsTex.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Const/ConstView.h"

#include <algorithm>
#include <vector>

namespace ICpsPlayerBuild {

// Keeps a player's base pieces and worn items by position and turns changes into a queued build.
// Slot events, costumes, flags and tabards do not touch the model's parts directly: they change
// base, items or the shown masks, mark positions in partMask and textureMask, and call QueueBuild.
// Build then upgrades the pieces still pending and lets RebuildParts load a new part list if parts
// changed and blit the marked textures. Slots and positions are different numberings; an item's
// record tells which position it fills.
constexpr uint32_t SLOT_UNDER_HEADGEAR = 4, SLOT_COSTUME = 7, SLOT_HEADGEAR = 8;
constexpr uint32_t FULL_COSTUME_FILE = 2801;
constexpr uint32_t HEADGEAR_FILES[] = {2784, 2795, 2804, 3548, 3668};
constexpr uint32_t FULL_COSTUME = 15;
constexpr uint32_t HEADGEAR_COSTUMES[] = {10, 12, 13, 16, 17};
constexpr uint32_t HEAD_POSITIONS = 0x7, FACE_POSITION = 0x1;
constexpr uint32_t POSITION_TABARD = 7, LIST_TABARDS = 9;
constexpr uint32_t TEXTURE_TEAM = 3;
constexpr uint32_t ALL_POSITIONS = 0xFF;
// The components a component position's item also empties.
constexpr uint32_t LINKED_POSITION[CPS_POSITIONS] = {CPS_POSITION_NONE, 2, 1, CPS_POSITION_NONE,
                                                     CPS_POSITION_NONE, CPS_POSITION_NONE, CPS_POSITION_NONE,
                                                     CPS_POSITION_NONE};
// Slots listed by the component words, in order.
constexpr uint32_t COMPONENT_SLOTS[] = {4, 2, 6, 3, 5};
constexpr uint32_t DYE_CUSTOM = 43;

bool SpecialHeadgear(uint32_t file) {
    return std::find(std::begin(HEADGEAR_FILES), std::end(HEADGEAR_FILES), file) != std::end(HEADGEAR_FILES);
}

} // namespace ICpsPlayerBuild

using namespace ICpsPlayerBuild;

// Base bits are packed in the low half and item bits in the high half, so one comparison finds
// both changes. With both masks at 0xFF, hiding 0x7 changes 0x00070007, which folds to 0x7: three
// positions to rebuild. Positions already in the wanted state are not marked. The callers queue
// the build.
void CICompositePlayer::Show(uint32_t positions, bool show) {
    const uint32_t before = baseShown | itemShown << 16;
    baseShown = show ? baseShown | positions : baseShown & ~positions;
    itemShown = show ? itemShown | positions : itemShown & ~positions;
    const uint32_t changed = (before ^ (baseShown | itemShown << 16));
    partMask |= (changed | changed >> 16) & 0xFFFF;
    textureMask |= (changed | changed >> 16) & 0xFFFF;
}

// The full costume hides all three head positions and takes precedence over headgear. Otherwise
// they are shown first and special headgear then hides the face; in the reverse order the face
// would come back.
void CICompositePlayer::ApplyCostumeVisibility() {
    if (slots[SLOT_COSTUME].file == FULL_COSTUME_FILE) {
        Show(HEAD_POSITIONS, false);
        return;
    }
    Show(HEAD_POSITIONS, true);
    if (SpecialHeadgear(slots[SLOT_HEADGEAR].file))
        Show(FACE_POSITION, false);
}

// Marks both masks, so the next build drops the part and also blits the position again without the
// item. The caller queues that build.
void CICompositePlayer::EmptyItem(uint32_t position) {
    items[position].Empty();
    partMask |= 1u << position;
    textureMask |= 1u << position;
}

void CICompositePlayer::SetItem(uint32_t composite, uint32_t colorId, uint32_t flags, uint32_t dye) {
    const CpsRecord * record = composite ? CpsDataGetRecord(composite) : nullptr;
    if (!record)
        return;
    // An item fits one profession only; a mismatch leaves the present item in place, as the other
    // refusals do.
    if (CpsRecordProfession(*record) != profession) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite item %u is not compatible with character profession %u", composite,
                  profession);
        return;
    }
    if (record->header & CPS_HEADER_DEVELOPMENT) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite::ValidateComposite(): Composite item %u marked with DEV flag used in LIVE build",
                  composite);
        return;
    }
    const uint32_t position = CpsRecordPosition(*record);
    if (position == CPS_POSITION_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "CICompositePlayer::SetItem(): Undefined component for composite item %u.", composite);
        return;
    }
    CpsComponent & c = items[position];
    // The piece is set anew only when the composite changes. The same item in another colour skips
    // this block, so it causes new blits but no reload of parts.
    if (composite != c.id) {
        bool valid = false;
        // A true result means that the piece still has to be upgraded; Build retries the position
        // until nothing is waiting.
        if (c.Set(composite, sex, resolution, &valid))
            pendingMask |= 1u << position;
        partMask |= 1u << position;
    }
    if (!ConstIsDefaultItemColor(colorId, flags))
        c.first = c.second = ConstGetItemColorValues(colorId, flags, dye);
    else
        c.first = c.second = std::nullopt;
    // The costume tables count professions from 0, so profession 1 looks up index 0. Profession 0
    // has no entry and would wrap below zero.
    if (profession >= 1) {
        if (ConstFindCostume(composite, profession - 1) == FULL_COSTUME)
            Show(HEAD_POSITIONS, false);
        const uint32_t headgear = ConstFindCostume2(composite, profession - 1);
        if (std::find(std::begin(HEADGEAR_COSTUMES), std::end(HEADGEAR_COSTUMES), headgear) !=
            std::end(HEADGEAR_COSTUMES))
            Show(FACE_POSITION, false);
    }
    textureMask |= 1u << position;
    QueueBuild();
}

void CICompositePlayer::OnSlotSet(uint32_t slot) {
    if (!slots[slot].file) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: slot %u holds an item without a file", slot);
        return;
    }
    // Headgear empties item positions 1 and 2, and itself only steers visibility below: neither it
    // nor the costume reaches SetItem from here.
    if (slot == SLOT_HEADGEAR) {
        EmptyItem(1);
        EmptyItem(2);
    }
    if (slot == SLOT_COSTUME || slot == SLOT_HEADGEAR) {
        ApplyCostumeVisibility();
        QueueBuild();
        return;
    }
    const CpsSlotRecord & r = slots[slot];
    if (r.flags & CPS_ITEM_COMPOSITE)
        SetItem(r.file, r.ColorId(), r.flags, r.Dye());
    else
        CIComposite::OnSlotSet(slot);
}

// Applies the slot's record again. For an unchanged composite, SetItem only renews the colours and
// textures, and a record without a file is ignored there.
void CICompositePlayer::OnSlotRefresh(uint32_t slot) {
    const CpsSlotRecord & r = slots[slot];
    if (r.flags & CPS_ITEM_COMPOSITE)
        SetItem(r.file, r.ColorId(), r.flags, r.Dye());
    else
        CIComposite::OnSlotRefresh(slot);
}

// The slot must still hold the old record when this runs: its file and flags decide what is
// undone.
void CICompositePlayer::RemoveItem(uint32_t slot) {
    const CpsSlotRecord & r = slots[slot];
    if (slot == SLOT_COSTUME) {
        if (r.file == FULL_COSTUME_FILE)
            Show(HEAD_POSITIONS, true);
        // Showing the head also uncovers the face, so headgear that is still worn has to hide it
        // again afterwards.
        if (SpecialHeadgear(slots[SLOT_HEADGEAR].file))
            Show(FACE_POSITION, false);
        QueueBuild();
        return;
    }
    if (slot == SLOT_HEADGEAR) {
        if (SpecialHeadgear(r.file))
            Show(FACE_POSITION, true);
        // The full costume has the last word: the face just shown is hidden again together with
        // the rest of the head.
        if (slots[SLOT_COSTUME].file == FULL_COSTUME_FILE)
            Show(HEAD_POSITIONS, false);
        QueueBuild();
        return;
    }
    if (!(r.flags & CPS_ITEM_COMPOSITE)) {
        CIComposite::RemoveItem(slot);
        return;
    }
    const CpsRecord * record = r.file ? CpsDataGetRecord(r.file) : nullptr;
    const uint32_t position = record ? CpsRecordPosition(*record) : CPS_POSITION_NONE;
    if (position == CPS_POSITION_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "CICompositePlayer::RemoveItem(): Undefined component for composite item %u.", r.file);
        return;
    }
    EmptyItem(position);
    if (LINKED_POSITION[position] != CPS_POSITION_NONE)
        EmptyItem(LINKED_POSITION[position]);
    QueueBuild();
}

uint32_t CICompositePlayer::GetItemClassFlags(uint32_t slot) {
    ASSERT(slot < CPS_SLOTS);
    if (!slotItems[slot])
        return 0;
    const CpsSlotRecord & r = slots[slot];
    if (!(r.flags & CPS_ITEM_COMPOSITE))
        return CIComposite::GetItemClassFlags(slot);
    const CpsRecord * record = r.file ? CpsDataGetRecord(r.file) : nullptr;
    const uint32_t position = record ? CpsRecordPosition(*record) : CPS_POSITION_NONE;
    if (position == CPS_POSITION_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "CICompositePlayer::GetItemClassFlags(): Undefined component for composite item %u.",
                  r.file);
        return 0;
    }
    // partIndex maps a position to its place in the part list as of the last RebuildParts. An item
    // that is hidden, has no geometry or is not yet built has no place and reports 0.
    return partIndex[position] == CPS_PART_NONE ? 0 : partClassFlags[partIndex[position]];
}

uint32_t CICompositePlayer::AcceptAttachModel(HModel held) {
    // With the creation flag a held model is accepted only once it is loaded; without it, at once.
    return createFlags & CPS_CREATE_LOADED_HELD ? ModelIsLoaded(held) : 1;
}

uint32_t CICompositePlayer::GetProfession() {
    return profession;
}

// Goes through the positions in order, collecting geometry for the part list and blitting the
// marked textures. The part list is always collected in full, because loading replaces the whole
// set.
void CICompositePlayer::RebuildParts() {
    std::fill(std::begin(partIndex), std::end(partIndex), CPS_PART_NONE);
    std::vector<uint32_t> list;
    for (uint32_t p = 0; p < CPS_POSITIONS; ++p) {
        const CpsComponent & b = base[p];
        const CpsComponent & i = items[p];
        const bool useBase = baseShown >> p & 1 && b.id, useItem = itemShown >> p & 1 && i.id;
        const bool blit = textureMask >> p & 1;
        if (useBase) {
            // A shown item with geometry replaces the base part unless it asks to keep it. The
            // base texture is blitted in either case and before the item's, so that the item's
            // picture lies on top.
            if (b.geometry && !(useItem && i.geometry && !(i.flags & CPS_COMP_KEEP_BASE)))
                list.push_back(b.geometry);
            if (blit)
                b.Blit(model, profession, sex, p, resolution);
        }
        if (useItem && i.geometry) {
            // The index is the list's size before the item is added: after one base part the item
            // gets index 1.
            partIndex[p] = uint8_t(list.size());
            list.push_back(i.geometry);
            if (blit)
                i.Blit(model, profession, sex, p, resolution);
        }
    }
    // A change of textures alone, such as a dye, leaves partMask empty and skips the costly
    // reload.
    if (!list.empty() && partMask) {
        ModelLoadPartFiles(model, uint32_t(list.size()), list.data(), nullptr);
        parts = std::move(list);
        ++partLoads;
    }
    partMask = textureMask = 0;
}

uint32_t CICompositePlayer::Build() {
    // The head positions are blitted together: a change at one of them marks all three.
    if (textureMask & HEAD_POSITIONS)
        textureMask |= HEAD_POSITIONS;
    const uint32_t done = CIComposite::Build();
    ASSERT(done);
    for (uint32_t p = 0; p < CPS_POSITIONS; ++p) {
        if (!(pendingMask >> p & 1))
            continue;
        // The single bar is deliberate: both pieces must be upgraded in each pass, and a double
        // bar would skip the item while the base is waiting.
        const bool waiting = base[p].Upgrade(resolution) | items[p].Upgrade(resolution);
        if (!waiting) {
            pendingMask &= ~(1u << p);
            partMask |= 1u << p;
            textureMask |= 1u << p;
        }
    }
    if (partMask || textureMask)
        RebuildParts();
    // Zero while a position is still pending; marked positions have nevertheless been rebuilt by
    // then.
    return pendingMask == 0;
}

void CICompositePlayer::SetFlags(uint32_t baseShow, uint32_t baseHide, uint32_t itemShow, uint32_t itemHide) {
    // Hiding is applied first, so a position named in both arguments ends up shown: 0x0F with hide
    // 0x3 and show 0x1 gives 0x0D, and only bit 1 counts as changed.
    const uint32_t nextBase = ((baseShown & ~baseHide) | baseShow) & 0xFFFF;
    const uint32_t nextItem = ((itemShown & ~itemHide) | itemShow) & 0xFFFF;
    const uint32_t changed = (nextBase ^ baseShown) | (nextItem ^ itemShown);
    baseShown = nextBase;
    itemShown = nextItem;
    partMask |= changed;
    textureMask |= changed;
    QueueBuild();
}

// Empties the item pieces only; the shown masks and the base pieces stay, so the bare body
// appears.
void CICompositePlayer::ClearItems() {
    for (CpsComponent & c : items)
        c.Empty();
    partMask |= ALL_POSITIONS;
    textureMask |= ALL_POSITIONS;
    QueueBuild();
}

uint32_t CICompositePlayer::GetComponents(uint32_t words[CPS_COMPONENT_WORDS]) const {
    std::fill(words, words + CPS_COMPONENT_WORDS, 0u);
    words[0] = appearance;
    uint32_t n = 0;
    for (uint32_t slot : COMPONENT_SLOTS) {
        const CpsSlotRecord & r = slots[slot];
        if (!slotItems[slot] || !(r.flags & CPS_ITEM_COMPOSITE))
            continue;
        // Five files start at word 2, five colours at 7 and five dyes at 12, so 17 words are
        // needed. Entries are packed without gaps: with only slots 2 and 3 filled, the files are
        // in words 2 and 3 and the colours in 7 and 8.
        words[2 + n] = r.file;
        words[7 + n] = r.ColorId();
        // Dye 0 stands for no own colour, so an item with an own colour but no dye number reports
        // DYE_CUSTOM instead.
        words[12 + n] = r.flags & CPS_ITEM_OWN_COLOR ? (r.Dye() ? r.Dye() : DYE_CUSTOM) : 0;
        ++n;
    }
    words[1] = n;
    return 1;
}

// Draws straight into the model's tabard texture, then makes sure that the base piece carrying it
// is in place. It gives up with a log entry if the profession has no tabard piece or the model no
// such texture.
void CICompositePlayer::SetTabard(const CpsTabardRecord * record, uint32_t teamColor) {
    uint32_t count = 0;
    const uint16_t * tabards = CpsDataGetList(LIST_TABARDS, race, profession, &count);
    if (!tabards) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: no emblems found for profession %u", profession);
        return;
    }
    HGrTexture texture = nullptr;
    ModelGetTexture(model, CPS_BLIT_TABARD, &texture, nullptr);
    if (!texture) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: emblem texture not found in model for profession %u", profession);
        return;
    }
    CpsDrawTabard(texture, resolution, record, teamColor);
    HandleClose(texture);
    if (teamColor) {
        const uint32_t argb = ConstGetTeamColor(teamColor);
        // Red, green and blue as fractions of one: 0xFF8000 becomes 1, about 0.5 and 0.
        const float values[4] = {float(argb >> 16 & 0xFF) / 255, float(argb >> 8 & 0xFF) / 255,
                                 float(argb & 0xFF) / 255, 0};
        ModelSetTextureParams(model, TEXTURE_TEAM, values);
    }
    CpsComponent & c = base[POSITION_TABARD];
    // A new drawing on the same piece needs no reload of parts; only the texture is marked.
    if (c.id != tabards[0]) {
        bool valid = false;
        c.Set(tabards[0], sex, resolution, &valid);
        partMask |= 1u << POSITION_TABARD;
    }
    textureMask |= 1u << POSITION_TABARD;
    QueueBuild();
}

void CICompositePlayer::RemoveTabard() {
    base[POSITION_TABARD].Empty();
    partMask |= 1u << POSITION_TABARD;
    textureMask |= 1u << POSITION_TABARD;
    QueueBuild();
}
