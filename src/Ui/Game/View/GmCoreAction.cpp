// The core actions on an agent: the default by the agent's kind and status, the requests each
// action sends and the offered set of the action menu.
#include "Ui/Game/View/GmCoreAction.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/Frame.h"

namespace IGmCoreAction {
namespace {

constexpr uint32_t KIND_CHARACTER = 219, KIND_GADGET = 512, KIND_ITEM = 1024;
constexpr uint32_t DEAD = 0x10;
constexpr uint32_t KEY_ACTION_CALL = 148;
constexpr uint32_t ITEM_TYPE_HELD = 6;
constexpr uint32_t ITEM_FLAG_WEAPON = 1u << 25;
constexpr uint32_t STATUS_NEUTRAL = 3;
constexpr uint32_t CALL_MODE_APPROACH = 3, CALL_MODE_DEAD = 0, CALL_MODE_ALIVE = 10;
// The remaining actions of the menu after the default.
constexpr uint32_t MENU_ORDER[] = {0, 3, 5, 1, 2, 4};

bool Dead(uint32_t agent) {
    return (AvCharGetTableValue(agent) & DEAD) != 0;
}

bool Known(uint32_t agent) {
    // Both conditions are needed: in any instance kind other than 0 no agent counts as known, so a
    // status outside 2, 3 and 6 is then offered no talk.
    return MsCliGetInstanceKind() == 0 && AvCharHasCharacter(agent);
}

uint32_t Bit(uint32_t action) {
    return 1u << action;
}

// The actions a character offers by its status.
uint32_t CharacterSet(uint32_t agent) {
    // These branches follow the same tests as GmCoreActionDefault. Keep the two in step, since
    // GmCoreActionBuildList puts the default first only if it is in this set.
    const uint32_t status = AvCharGetStatus(agent);
    if (Dead(agent) || status < 1 || status > 6)
        return Bit(GM_CORE_APPROACH);
    if (status == 2 || status == 3)
        return GmCoreActionWeaponFlag() ? Bit(GM_CORE_ATTACK) | Bit(GM_CORE_APPROACH) : Bit(GM_CORE_APPROACH);
    if (status == 6 || Known(agent))
        return Bit(GM_CORE_APPROACH) | Bit(GM_CORE_TALK);
    return Bit(GM_CORE_APPROACH);
}

uint32_t OfferedSet(uint32_t agent) {
    uint32_t set = 0;
    switch (AvGetViewKind(agent)) {
    case KIND_CHARACTER: set = CharacterSet(agent); break;
    case KIND_GADGET: set = Bit(GM_CORE_APPROACH) | Bit(GM_CORE_USE); break;
    case KIND_ITEM: set = Bit(GM_CORE_APPROACH) | Bit(GM_CORE_PICK_UP); break;
    default: set = Bit(GM_CORE_APPROACH); break;
    }
    // Trade is added on top of whatever the kind gave, and only for an agent with a linked view
    // whose status is not 3.
    if (AvCharGetLinkedView(agent) && AvCharGetStatus(agent) != STATUS_NEUTRAL)
        set |= Bit(GM_CORE_TRADE);
    return set;
}

} // namespace
} // namespace IGmCoreAction

uint32_t GmCoreActionDefault(uint32_t agent) {
    using namespace IGmCoreAction;
    ASSERT(AvAgentExists(agent));
    switch (AvGetViewKind(agent)) {
    case KIND_CHARACTER: break;
    case KIND_GADGET: return GM_CORE_USE;
    case KIND_ITEM: return GM_CORE_PICK_UP;
    default: return GM_CORE_NONE;
    }
    // Only characters get this far. Death is tested before the status, so a dead enemy is
    // approached rather than attacked.
    if (Dead(agent))
        return GM_CORE_APPROACH;
    const uint32_t status = AvCharGetStatus(agent);
    if (status < 1 || status > 6)
        return GM_CORE_NONE;
    if (status == 2 || status == 3)
        return GmCoreActionWeaponFlag() ? GM_CORE_ATTACK : GM_CORE_APPROACH;
    if (status == 6)
        return GM_CORE_TALK;
    return Known(agent) ? GM_CORE_TALK : GM_CORE_APPROACH;
}

bool GmCoreActionWeaponFlag() {
    using namespace IGmCoreAction;
    if (!ItCliHasInventory())
        return false;
    uint32_t visible = 0;
    // Looks at the item equipped in slot 0 of the inventory's owner; with that slot empty there is
    // nothing to attack with.
    const uint32_t item = ItCliAgentGetEquippedItem(ItCliInvGetOwnerAgent(), 0, &visible);
    if (!item)
        return false;
    // A carried item of type 6 rules the attack out, whatever is equipped. Other carried items, or
    // one whose info is not found, leave the decision to the equipped item's flag.
    if (const uint32_t held = CharCliGetAgentCarriedItem(CharCliGetPlayerAgentId())) {
        const ItemClient::ItemInfo * info = ItCliItemGetInfo(held);
        if (info && info->type == ITEM_TYPE_HELD)
            return false;
    }
    const ItemClient::ItemInfo * info = ItCliItemGetInfo(item);
    return info && (info->itemFlags & ITEM_FLAG_WEAPON) != 0;
}

bool GmIsCallKeyHeld() {
    if (MsCliIsObserving())
        return false;
    uint32_t cursor = 0, key = 0;
    // The action may be bound to more than one key. The cursor keeps the place between the calls,
    // so one held key among them is enough.
    while (FrFindKeyForAction(IGmCoreAction::KEY_ACTION_CALL, &cursor, &key))
        if (FrIsKeyDown(key))
            return true;
    return false;
}

void GmCoreActionRun(uint32_t action, uint32_t agent, bool noCall) {
    using namespace IGmCoreAction;
    ASSERT(action <= GM_CORE_USE);
    ASSERT(AvAgentExists(agent));
    // `noCall` wins over the key, which is then not even looked up.
    const uint32_t call = !noCall && GmIsCallKeyHeld() ? 1 : 0;
    switch (action) {
    case GM_CORE_ATTACK:
        CharCliOwnCharacterRequest44(agent, call);
        // The attack selects its target only while the pointer is over it, so an attack started on
        // some other agent leaves the selection alone.
        if (agent == AvGetHoverAgent())
            AvSelectAgent(agent);
        break;
    case GM_CORE_APPROACH:
        // Anything but a living character is reached by walking to the position it has now. A
        // living character is named in the request instead.
        if (AvGetViewKind(agent) != KIND_CHARACTER || Dead(agent))
            GmWalkMoveTo(AgGetAgentPosition(agent));
        else
            CharCliOwnCharacterRequest57(agent);
        // Neither way of approaching takes the call flag, so the call is sent as a message of its
        // own; the attack, talk, pick-up and use requests carry it as an argument.
        if (call)
            CharCliSendAgentAction40(CALL_MODE_APPROACH, agent);
        break;
    case GM_CORE_TALK: CharCliOwnCharacterRequest63(agent, call); break;
    case GM_CORE_PICK_UP: CharCliOwnCharacterRequest69(agent, call); break;
    // The agent's id itself travels in the pointer argument, so a receiver must convert it back
    // and never dereference it.
    case GM_CORE_TRADE: FrBroadcastMessage(UI_MSG_TRADE_REQUEST, reinterpret_cast<const void *>(uintptr_t(agent)), 0); break;
    case GM_CORE_USE: CharCliOwnCharacterRequest87(agent, call); break;
    default: break;
    }
}

void GmCoreActionClose(uint32_t agent) {
    using namespace IGmCoreAction;
    // The data check comes first, so an agent without character data is sent mode 10, like a
    // living one; only a dead character gets 0.
    CharCliSendAgentAction40(AvCharHasData(agent) && Dead(agent) ? CALL_MODE_DEAD : CALL_MODE_ALIVE, agent);
}

void GmCoreActionBuildList(uint32_t agent, std::vector<uint32_t> * items) {
    using namespace IGmCoreAction;
    items->clear();
    items->reserve(31);
    // The list stays empty here, without even the closing entry.
    if (!AvAgentExists(agent) || MsCliIsObserving())
        return;
    const uint32_t own = CharCliGetPlayerAgentId();
    // For the player's own agent, or while the player is dead, the menu holds the closing entry
    // alone.
    if (agent != own && !Dead(own)) {
        uint32_t set = OfferedSet(agent);
        const uint32_t first = GmCoreActionDefault(agent);
        // GM_CORE_NONE is ruled out before Bit would shift by it. The default's bit is then
        // cleared so that the loop does not list it twice. For a living agent of status 3 with the
        // weapon flag set, the list becomes attack, approach, close.
        if (first != GM_CORE_NONE && (set & Bit(first))) {
            items->push_back(GM_CORE_ITEM_FIRST + first);
            set &= ~Bit(first);
        }
        for (uint32_t action : MENU_ORDER)
            if (set & Bit(action))
                items->push_back(GM_CORE_ITEM_FIRST + action);
    }
    items->push_back(GM_CORE_ITEM_CLOSE);
}
