// What characters wear in their visible slots (messages 109-111) with the costume auras that
// follow costume items, and the appearance queries the agent view and the windows read.
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Client/Character/CharData.h"
#include "Client/CliPending.h"
#include "Client/CliRecord.h"
#include "Const/ConstView.h"

namespace ICharCliEquipment {

// Record index of each slot type.
constexpr uint32_t SLOT_TO_INDEX[CHARCLI_EQUIPMENT_SLOTS] = {0, 1, 2, 4, 6, 3, 5, 7, 8};
// These are slot types and not record indexes. The two numberings agree for 7 and 8 but differ for
// 3 to 6.
constexpr uint32_t SLOT_COSTUME = 7;
constexpr uint32_t SLOT_HEADGEAR = 8;
constexpr uint32_t AURA_NONE = 44;
// Costume models are looked up in the first profession column.
constexpr uint32_t COSTUME_COLUMN = 0;

// Searches the table backwards: index 4 is slot 3 and index 3 is slot 5. The table holds 0 to 8
// once each, so a valid index has exactly one slot; another index asserts.
uint32_t IndexToSlot(uint32_t index) {
    for (uint32_t slot = 0; slot < CHARCLI_EQUIPMENT_SLOTS; ++slot) {
        if (SLOT_TO_INDEX[slot] == index)
            return slot;
    }
    ASSERT(false);
    return 0;
}

// The aura a costume item in the slot wears, AURA_NONE when none.
uint32_t CostumeAura(uint32_t slot, uint32_t item) {
    const uint32_t model = CharCliPeerItemModel(item);
    // Costume and headgear items are found through different tables. Any slot other than the
    // costume one takes the second lookup, so callers pass just these two.
    if (slot == SLOT_COSTUME) {
        const uint32_t costume = ConstFindCostume(model, COSTUME_COLUMN);
        return costume ? ConstGetCostumeSlot(costume) : AURA_NONE;
    }
    const uint32_t costume = ConstFindCostume2(model, COSTUME_COLUMN);
    return costume ? ConstGetCostumeValue(costume) : AURA_NONE;
}

// Switches the old item's aura off before the new one's on. Item 0 means an empty slot, so taking
// a costume off ends after the first half. Setting the same item again turns its aura off and on.
void FollowCostume(AgentId agent, uint32_t slot, uint32_t previous, uint32_t item) {
    if (previous) {
        const uint32_t aura = CostumeAura(slot, previous);
        if (aura != AURA_NONE)
            AvCharEffect0(agent, aura, 0);
    }
    if (!item)
        return;
    const uint32_t aura = CostumeAura(slot, item);
    if (aura == AURA_NONE)
        return;
    wchar_t name[FILE_NAME_CHARS];
    // The aura's model is requested before the effect that uses it is switched on.
    FileIdToName(ConstGetAura(aura)->model, name);
    CliPreloadModel(name);
    AvCharEffect0(agent, aura, 1);
}

// Updates the record first, then tells the UI, then the view, so listeners that query the
// character find the new item. Each equipment message ends here, once per index it sets.
void SetSlot(CCharCliCharacter * record, uint32_t index, uint32_t item) {
    const AgentId agent = record->agent;
    // The old items and the carried state are read before SetEquipment, since the tests below
    // compare them with the record afterwards.
    const uint32_t previous = record->equipment[index];
    const uint32_t previous0 = record->equipment[0];
    const bool wasCarried = record->weaponType == CHARCLI_WEAPON_CARRIED;
    record->SetEquipment(index, item);
    // Just index 0 can hold a carried item, and setting the same item again is not announced.
    if (index == 0 && item != previous0) {
        // A newly carried item is announced with its number, even when it replaces another carried
        // one. Otherwise, leaving the carried state, for example from item 40 to 0, sends the
        // general change with the agent alone.
        if (item && record->weaponType == CHARCLI_WEAPON_CARRIED) {
            const uint32_t payload[] = {agent, item};
            FrBroadcastMessage(UI_MSG_CARRIED_ITEM_TAKEN, payload, 0);
        } else if (wasCarried) {
            const uint32_t payload[] = {agent};
            FrBroadcastMessage(UI_MSG_EQUIPMENT_CHANGED, payload, 0);
        }
    }
    // Messages and the record count by index, while the view wants the slot type: index 4 goes to
    // the view as slot 3.
    const uint32_t slot = IndexToSlot(index);
    if (slot == SLOT_COSTUME || slot == SLOT_HEADGEAR)
        FollowCostume(agent, slot, previous, item);
    // The view has separate actions for wearing and clearing, so item 0 must not reach the first
    // one.
    if (item)
        AvCharAction9(agent, slot, item);
    else
        AvCharAction27(agent, slot);
}

// The agent's record; null (logged) when the agent is no character.
CCharCliCharacter * Wearer(const char operation[], AgentId agent) {
    CCharCliCharacter * record = CharCliFindCharacter(agent);
    if (!record)
        LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u): not a character, ignored", operation, agent);
    return record;
}

// The items are in record index order. The character is looked up once, so an unknown agent logs
// one line and not one per item; with a count of 2 the indexes from 2 up keep their items.
void SetSlots(const char operation[], AgentId agent, uint32_t count, const uint32_t items[]) {
    if (CCharCliCharacter * record = Wearer(operation, agent)) {
        for (uint32_t i = 0; i < count; ++i)
            SetSlot(record, i, items[i]);
    }
}

// The table is indexed directly by agent id; an id past its end has no extra data, and the callers
// handle null.
const CharCliAgentExtra * FindExtra(AgentId agent) {
    const std::vector<CharCliAgentExtra> & extras = CharCliGetContext()->agentExtras;
    return agent < extras.size() ? &extras[agent] : nullptr;
}

// For queries, where a missing record is the caller's error and asserts; the message handlers use
// Wearer, which logs and goes on.
const CCharCliCharacter * Character(AgentId agent) {
    const CCharCliCharacter * record = CharCliFindCharacter(agent);
    ASSERT(record);
    return record;
}

} // namespace ICharCliEquipment

using namespace ICharCliEquipment;

void CharCliOnEquipmentSet2(uint32_t agent, const uint32_t * items) {
    CCliCall("CharCliOnEquipmentSet2").U(agent).Words(items, 2);
    SetSlots("EquipmentSet2", agent, 2, items);
}

void CharCliOnEquipmentSetAll(uint32_t agent, const uint32_t * items) {
    CCliCall("CharCliOnEquipmentSetAll").U(agent).Words(items, CHARCLI_EQUIPMENT_SLOTS);
    SetSlots("EquipmentSetAll", agent, CHARCLI_EQUIPMENT_SLOTS, items);
}

void CharCliOnEquipmentSlot(uint32_t agent, uint32_t index, uint32_t item) {
    CCliCall("CharCliOnEquipmentSlot").U(agent).U(index).U(item);
    // The index comes from the message and addresses the equipment array, so it is checked before
    // the record is touched.
    if (index >= CHARCLI_EQUIPMENT_SLOTS) {
        LogPrintA(LOG_LEVEL_ERROR, "EquipmentSlot (agent %u): slot %u, ignored", agent, index);
        return;
    }
    if (CCharCliCharacter * record = Wearer("EquipmentSlot", agent))
        SetSlot(record, index, item);
}

uint32_t CharCliEquipSlotToIndex(uint32_t slot) {
    ASSERT(slot < CHARCLI_EQUIPMENT_SLOTS);
    return SLOT_TO_INDEX[slot];
}

uint32_t CharCliCharacterGetEquippedItem(uint32_t agent, uint32_t slot) {
    return Character(agent)->equipment[CharCliEquipSlotToIndex(slot)];
}

uint32_t CharCliCharacterGetAppearance(uint32_t agent) {
    const CCharCliCharacter * record = Character(agent);
    const uint32_t identity = record->EffectiveIdentity();
    // An override does not apply to a character with a player identity. For others it counts once
    // its top byte is set: 0x01000000 is used, 0x00FFFFFF falls through to the identity's own
    // look.
    if (!CharCliIsPlayerIdentity(identity)) {
        const CharCliAgentExtra * extra = FindExtra(agent);
        if (extra && (extra->lookOverride >> 24))
            return extra->lookOverride;
    }
    return CharCliFindInfo(identity)->Look();
}

uint32_t CharCliAgentGetCompositeAppearance(uint32_t agent) {
    const CharCliAgentExtra * extra = FindExtra(agent);
    // Returns 0 for an agent without extra data, so callers cannot tell that from a stored 0.
    return extra ? extra->compositeAppearance : 0;
}

uint32_t CharCliAgentGetCompositeItem(uint32_t agent, uint32_t n) {
    ASSERT(n < CHARCLI_COMPOSITE_WORDS);
    const CharCliAgentExtra * extra = FindExtra(agent);
    return extra ? extra->compositeItems[n] : 0;
}

uint32_t CharCliAgentGetCompositePart(uint32_t agent, uint32_t n) {
    ASSERT(n < CHARCLI_COMPOSITE_WORDS);
    const CharCliAgentExtra * extra = FindExtra(agent);
    return extra ? extra->compositeParts[n] : 0;
}

uint32_t CharCliAgentGetInfoWord7(uint32_t agent) {
    const CharCliAgentExtra * extra = FindExtra(agent);
    // A stored 0 counts as no override and falls back to the word of the character's info.
    return extra && extra->infoWord7 ? extra->infoWord7 : CharCliCharacterGetInfo(agent)->words[7];
}

// The caller starts the iterator at 0 and calls until false; id is written just when true is
// returned. Identities other than known NPCs end at once.
bool CharCliCharacterEnumCompositeData(uint32_t agent, uint32_t * iterator, uint32_t * id) {
    const CCharCliCharacter * record = Character(agent);
    const uint32_t identity = record->EffectiveIdentity();
    const CharCliContext * context = CharCliGetContext();
    const uint32_t n = identity & CHARCLI_IDENTITY_INDEX;
    if (!CharCliIsNpcIdentity(identity) || n >= context->npcs.size())
        return false;
    const std::vector<uint32_t> & ids = context->npcs[n].composites;
    while (*iterator < ids.size()) {
        const uint32_t index = (*iterator)++;
        // A set mask bit hides the composite at that position: mask 101 with three ids returns
        // just the one at index 1. The remainder keeps the shift below 32, so indexes 0 and 32
        // share a bit.
        if (!(record->compositeMask & (1u << (index % 32)))) {
            *id = ids[index];
            return true;
        }
    }
    return false;
}

uint32_t CharCliAppearanceMakeField(uint32_t field, uint32_t value) {
    return CharDataPackAppearanceField(field, value);
}

uint32_t CharCliAppearanceGetField(uint32_t field, uint32_t word) {
    return CharDataGetAppearanceField(field, word);
}
