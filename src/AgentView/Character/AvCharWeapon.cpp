// Weapons in the character's two weapon slots: the stance and hit sound they give, what the
// composite shows of them, their sheathed models and the bundles a character carries instead.
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliModel.h"

#include <utility>
#include <vector>

namespace IAvCharWeapon {

// Replay restarts the default animation only while the view plays one of these two animation
// slots.
constexpr uint32_t SLOT_STANCE = 2, SLOT_ALERT = 3;
// These types steer the code outside the tables: 24 in the second hand fixes the stance, unless 22
// or 36 is in the first, and 6 is never replaced by a bundle or sheathed model.
constexpr uint32_t TYPE_TWO_HANDED = 6, TYPE_OFF_HAND = 24, TYPE_STAFF = 22, TYPE_SCYTHE = 36;
constexpr uint32_t PART_FLAGS = AV_LINK_UNIQUE | AV_LINK_UNCHECKED;
// A mark of its own is needed because 0 is a real result: AvCharWeaponStance gives it for types
// without a row.
constexpr uint32_t STANCE_NONE = 0xFFFFFFFF;
constexpr uint32_t KIND_OF_MOD = 0xFFFFFFFF;  // the hit sound kind of the item's modifier 587
constexpr uint32_t MOD_587_DEFAULT = 14;

struct WeaponRow {
    uint32_t type;
    uint32_t stance;
    uint32_t sound;
};
// Searched by type. Type 6 has no row: AvCharWeaponStance settles its stance before the search,
// and its sound kind comes out as 0.
constexpr WeaponRow WEAPONS[] = {{2, 2, 2},   {5, 4, 1},   {15, 3, 3},  {22, 7, KIND_OF_MOD}, {26, 8, KIND_OF_MOD},
                                 {27, 2, 7},  {28, 5, 0},  {42, 5, 0},  {32, 9, 4},           {35, 10, 5},
                                 {36, 11, 6}};

struct Part {
    uint32_t kind;
    uint32_t file;
};
struct SheathedRow {
    uint32_t type;
    Part     part;
};
// A type without a row, such as 28, has no model to attach, so it simply disappears from the hand
// while sheathed.
constexpr SheathedRow SHEATHED_ROWS[] = {{2, {9, 0x01025B14}},  {5, {8, 0x01025B17}},  {15, {8, 0x01025B1A}},
                                         {22, {9, 0x01025B1D}}, {26, {9, 0x01025B20}}, {27, {9, 0x01025B23}},
                                         {32, {7, 0x010285B0}}, {35, {8, 0x01041286}}, {36, {9, 0x01041287}}};

struct BundleRow {
    Part     first;
    Part     second;  // kind 0, file 0: none
    uint32_t stance;
};
// Indexed by the bundle number less one, so the numbers run from 1 to 5.
constexpr BundleRow BUNDLES[5] = {{{9, 0x0105A8CF}, {}, 11},
                                  {{9, 0x0105A8CE}, {10, 0x0105A8CB}, 1},
                                  {{9, 0x01003937}, {}, 1},
                                  {{9, 0x01003937}, {8, 0x01026DB9}, 9},
                                  {{9, 0x01003937}, {}, 2}};
constexpr uint32_t BUNDLE_ONLY_WITH[2] = {2, 27};  // types that carry bundle 3
constexpr Part     SECOND_G1 = {8, 0x0102B20C}, SECOND_G2 = {8, 0x0103892C};
constexpr uint32_t G2_TYPE = 2, G2_STANCE = 9;

// An empty hand and an unknown item both give AV_ITEM_TYPE_NONE, but only the unknown item is
// logged.
uint32_t ItemType(const CCharView * view, uint32_t item) {
    if (!item)
        return AV_ITEM_TYPE_NONE;
    if (!ItCliItemExists(item)) {
        AvLogPrintf(2, L"Agent %u: weapon item %u unknown", view->agent, item);
        return AV_ITEM_TYPE_NONE;
    }
    return ItCliItemGetInfo(item)->type;
}

// Modifiers are known once the item's details have come; before, the defaults stand.
uint32_t Modifier(uint32_t item, uint32_t (*get)(uint32_t), uint32_t fallback) {
    const ItCliItem * record = item ? ItCliItemGet(item) : nullptr;
    return record && (record->clientFlags & ITCLI_CLIENT_DETAILS) ? get(item) : fallback;
}

// Kinds 7 to 10 are the ones the part tables here use. The matches are gathered first, so that
// detaching cannot disturb the list while it is being walked. Links already ending are left to
// finish.
void DetachWeaponLinks(CCharView * view) {
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (auto * o = static_cast<IAgentView::LinkObject *>(ListNext(&view->links, nullptr)); o;
         o = static_cast<IAgentView::LinkObject *>(ListNext(&view->links, o)))
        if (o->kind >= 7 && o->kind <= 10 && !o->ending)
            found.emplace_back(o->kind, o->key);
    for (const auto & [kind, key] : found)
        view->DetachLink(kind, key);
}

void Replay(CCharView * view) {
    if (view->slot == int32_t(SLOT_STANCE) || view->slot == int32_t(SLOT_ALERT))
        view->PlaySlot(view->ChooseDefaultAnimation());
}

} // namespace IAvCharWeapon

using namespace IAvCharWeapon;

// The checks run from the strongest: second-hand type 24, then type 6, then the table. Types 2 and
// 24 give 1, while 22 and 24 pass the first check and give 7 from the table.
uint32_t AvCharWeaponStance(uint32_t type0, uint32_t type1, uint32_t mod598) {
    if (type1 == TYPE_OFF_HAND && type0 != TYPE_STAFF && type0 != TYPE_SCYTHE)
        return 1;
    if (type0 == TYPE_TWO_HANDED)
        return mod598 ? 3 : 6;
    for (const WeaponRow & row : WEAPONS)
        if (row.type == type0)
            return row.stance;
    return 0;
}

// Only rows marked KIND_OF_MOD look at the modifier: type 15 gives 3 whatever mod587 is, while
// type 22 goes through AvSoundKindOfType.
uint32_t AvCharWeaponSoundKind(uint32_t type0, uint32_t mod587) {
    for (const WeaponRow & row : WEAPONS)
        if (row.type == type0)
            return row.sound == KIND_OF_MOD ? AvSoundKindOfType(mod587) : row.sound;
    return 0;
}

// The sound is stored before the stance is compared, because weapons can share a stance and differ
// in sound. Going from type 2 to type 27 keeps stance 2, so nothing replays, yet the sound kind
// still changes from 2 to 7.
void CCharView::SetWeapons(uint32_t item0, uint32_t item1) {
    weapons[0] = item0;
    weapons[1] = item1;
    weaponTypes[0] = ItemType(this, item0);
    weaponTypes[1] = ItemType(this, item1);
    const uint32_t stance = AvCharWeaponStance(weaponTypes[0], weaponTypes[1], Modifier(item0, ItCliItemGetMod598, 0));
    weaponSound = AvCharWeaponSoundKind(weaponTypes[0], Modifier(item0, ItCliItemGetMod587, MOD_587_DEFAULT));
    if (stance == weaponStance)
        return;
    weaponStance = stance;
    Replay(this);
}

// The appearance composite takes only the two weapon slots; the main one takes every slot below
// CPS_SLOTS.
void CCharView::SetCompositeSlot(uint32_t slotIndex, uint32_t item) {
    if (slotIndex >= CPS_SLOTS)
        return;
    if (composite)
        CpsSetSlotItem(composite, slotIndex, item, 0);
    if (appearanceComposite && slotIndex < 2)
        CpsSetSlotItem(appearanceComposite, slotIndex, item, 0);
}

void CCharView::Equip(uint32_t slotIndex, uint32_t item) {
    if (!ItCliItemExists(item)) {
        const uint16_t * name = CharCliFindCharacter(agent) ? CharCliCharacterGetName(agent) : nullptr;
        if (name)
            AvLogAgent(2, name, L"(AgentId=%d) equipped unreported item #%d", int(agent), int(item));
        else
            AvLogPrintf(2, L"(AgentId=%d) equipped unreported item #%d", int(agent), int(item));
        return;
    }
    if (slotIndex < 2) {
        // The other hand's item is passed again, since stance depends on both hands.
        SetWeapons(slotIndex == 0 ? item : weapons[0], slotIndex == 1 ? item : weapons[1]);
        // ApplyBundle decides what both weapon slots show, so the item must not also be put into
        // the composite below.
        if (data.stateFlags & AV_CHAR_STATE_BUNDLE) {
            ApplyBundle();
            return;
        }
    }
    if (slotIndex == 0 && (data.stateFlags & AV_CHAR_STATE_SHEATHED))
        ApplySheathed();
    else
        SetCompositeSlot(slotIndex, item);
}

void CCharView::Unequip(uint32_t slotIndex) {
    if (slotIndex < 2 && weaponTypes[slotIndex] != AV_ITEM_TYPE_NONE)
        SetWeapons(slotIndex == 0 ? 0 : weapons[0], slotIndex == 1 ? 0 : weapons[1]);
    // With both hands empty ApplyBundle usually returns before it touches the composite, so the
    // emptied slot is cleared here. The sheathed branch does the same, as ApplySheathed returns
    // early without a first weapon.
    if (slotIndex < 2 && (data.stateFlags & AV_CHAR_STATE_BUNDLE)) {
        ApplyBundle();
        if (!weapons[slotIndex])
            SetCompositeSlot(slotIndex, 0);
    } else if (slotIndex == 0 && (data.stateFlags & AV_CHAR_STATE_SHEATHED)) {
        ApplySheathed();
        if (!weapons[0])
            SetCompositeSlot(0, 0);
    } else {
        SetCompositeSlot(slotIndex, 0);
    }
}

void CCharView::ApplyBundle() {
    DetachWeaponLinks(this);
    // Bits 16 to 23 hold the bundle number and bits 24 to 30 a variant of the second part. Flags
    // containing 0x02040000 give h = 4 and g = 2.
    const uint32_t h = (data.stateFlags >> 16) & 0xFF, g = (data.stateFlags >> 24) & 0x7F;
    // Bundle 5 is the only one handled with both hands empty.
    if (!weapons[0] && !weapons[1] && h != 5)
        return;
    // The weapons themselves are shown again. SetWeapons works the stance out anew, because a
    // bundle may have overwritten weaponStance.
    if (weaponTypes[0] == TYPE_TWO_HANDED || !(data.stateFlags & AV_CHAR_STATE_BUNDLE)) {
        SetCompositeSlot(0, weapons[0]);
        SetCompositeSlot(1, weapons[1]);
        SetWeapons(weapons[0], weapons[1]);
        return;
    }
    Part first = {}, second = {};
    uint32_t stance = STANCE_NONE;
    if (h >= 1 && h <= 5) {
        if (h == 3 && weaponTypes[0] != BUNDLE_ONLY_WITH[0] && weaponTypes[0] != BUNDLE_ONLY_WITH[1])
            return;
        first = BUNDLES[h - 1].first;
        second = BUNDLES[h - 1].second;
        stance = BUNDLES[h - 1].stance;
    } else if (h) {
        AvLogPrintf(2, L"Agent %u: bundle %u unknown", agent, h);
    }
    // The variant comes after the table and wins over it: h = 4 with g = 1 keeps the first part
    // and stance 9, but takes SECOND_G1 as its second part.
    if (g == 1)
        second = SECOND_G1;
    if (g == 2 && weaponTypes[0] == G2_TYPE) {
        second = SECOND_G2;
        stance = G2_STANCE;
    }
    const Part parts[2] = {first, second};
    for (uint32_t i = 0; i < 2; ++i) {
        // A part with a file takes the place of the weapon in the same slot. Bundle 1 has no
        // second part, so without a variant slot 1 goes on showing weapons[1].
        if (parts[i].file) {
            AttachLinkFile(parts[i].kind, 0, parts[i].file, 0.0f, PART_FLAGS);
            SetCompositeSlot(i, 0);
        } else {
            SetCompositeSlot(i, weapons[i]);
        }
    }
    if (stance != STANCE_NONE && stance != weaponStance) {
        weaponStance = stance;
        Replay(this);
    }
}

// A bundle takes precedence over sheathing. Otherwise old links go first, so that repeated calls
// do not pile up models.
void CCharView::ApplySheathed() {
    if (data.stateFlags & AV_CHAR_STATE_BUNDLE)
        return;
    DetachWeaponLinks(this);
    if (!weapons[0])
        return;
    if (weaponTypes[0] == TYPE_TWO_HANDED || !(data.stateFlags & AV_CHAR_STATE_SHEATHED)) {
        SetCompositeSlot(0, weapons[0]);
        return;
    }
    for (const SheathedRow & row : SHEATHED_ROWS)
        if (row.type == weaponTypes[0])
            AttachLinkFile(row.part.kind, 0, row.part.file, 0.0f, PART_FLAGS);
    // The hand is emptied even when no row matched.
    SetCompositeSlot(0, 0);
}
