// The item requests: each checks its arguments against the model and hands the fields to the
// request's sender. The model itself waits for the server's answer.
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliQueryInternal.h"
#include "Base/rtl/EdError.h"
#include "Const/ConstItem.h"
#include "Net/Game/Protocol/ItMsgSend.h"

namespace IItCliRequest {

// Turns item actions of the client into messages to the server. A typical function looks its items
// up through ItCliQueryExisting, checks ranges with ASSERT, translates a bag position into the
// bag's wire id where the message needs one, and ends in one ItCliSend call. The two move
// functions share MoveTarget and answer whether a message went out; the others return nothing,
// even when they drop the request.
constexpr uint32_t POSITION_FIRST_FREE = UINT32_MAX;
constexpr uint32_t TYPE_CONTAINER = 3;
constexpr uint32_t SLOT_LAST = 17;
constexpr uint32_t SPECIAL_BAG = 6;
constexpr uint32_t APPLY_ITEMS_MAX = 4;
constexpr uint32_t SET_UPGRADES_MAX = 3;

// The own bag a move goes to (-1: the first carried one with room); null when there is none.
ItCliBag * MoveTarget(uint32_t position) {
    ItCliInventory * own = ItCliQueryOwn();
    // The marker is UINT32_MAX, which is what -1 becomes as an unsigned number. It must be swapped
    // for a real position before the bag lookup below.
    if (position == POSITION_FIRST_FREE) {
        position = ItCliInvFindBagWithRoom(own);
        if (position == ITCLI_BAG_NONE)
            return nullptr;
    }
    return ItCliInvGetBag(own, position);
}

} // namespace IItCliRequest

using namespace IItCliRequest;

void ItCliRequestItemAction107(uint32_t item) {
    ItCliQueryExisting(item);
    ItCliSendItemAction107(item);
}

void ItCliRequestUseItemOnItem(uint32_t item, uint32_t target, uint32_t value) {
    ItCliQueryExisting(item);
    ItCliQueryExisting(target);
    ItCliSendUseItemOnItem(item, target, value);
}

void ItCliRequestItemToSlot(uint32_t item, uint32_t slot, uint32_t position, uint32_t value) {
    ItCliQueryExisting(item);
    ASSERT(slot <= SLOT_LAST);
    ItCliInventory * own = ItCliQueryOwn();
    // Wire id 0 goes out when the caller names no particular bag, by either marker. A real
    // position without a bag sends nothing at all.
    uint32_t wire = 0;
    if (position != POSITION_FIRST_FREE && position != ITCLI_BAG_NONE) {
        const ItCliBag * bag = ItCliInvGetBag(own, position);
        if (!bag)
            return;
        wire = bag->wireId;
    }
    ItCliSendItemToSlot(item, slot, wire, value);
}

void ItCliRequestItemAction111(uint32_t item) {
    ItCliQueryExisting(item);
    ItCliSendItemAction111(item);
}

void ItCliRequestApplyItems(uint32_t item, uint32_t count, const uint32_t items[]) {
    ItCliQueryExisting(item);
    // One to four items. The upper bound is inclusive, and the loop below looks up each of them
    // before anything is sent.
    ASSERT(count >= 1 && count <= APPLY_ITEMS_MAX && items);
    for (uint32_t i = 0; i < count; ++i)
        ItCliQueryExisting(items[i]);
    ItCliSendApplyItems(item, count, items);
}

void ItCliRequestItemAction113(uint32_t id, uint32_t position) {
    const ItCliItem * item = ItCliQueryExisting(id);
    // Only a container that is not yet a bag of its own passes; ItCliItemEquipBag demands the
    // opposite state.
    ASSERT(item->info.type == TYPE_CONTAINER && !item->ownBag);
    // The server counts bag positions from 1.
    ItCliSendItemAction113(id, position + 1);
}

void ItCliRequestItemOnItem114(uint32_t item, uint32_t other) {
    ItCliQueryExisting(item);
    ItCliQueryExisting(other);
    ItCliSendItemOnItem114(item, other);
}

void ItCliRequestUseTome(uint32_t item, uint32_t value) {
    ItCliQueryExisting(item);
    ItCliSendUseTome(item, value);
}

void ItCliRequestItemAction118(uint32_t item) {
    ItCliQueryExisting(item);
    ItCliSendItemAction118(item);
}

bool ItCliItemMove(uint32_t id, uint32_t position, uint32_t slot) {
    const ItCliBag * bag = MoveTarget(position);
    if (!bag)
        return false;
    // Null is accepted here, unlike in ItCliItemSplitMove: an item the model does not hold skips
    // the same-place test and its move is still sent.
    const ItCliItem * item = ItCliItemGet(id);
    if (item && item->holdingBag == bag && item->slot == slot)
        return false;
    ItCliSendItemMove(id, bag->wireId, slot);
    return true;
}

void ItCliRequestItemAction121(uint32_t position) {
    // Every position but 6 is ignored without an error.
    if (position != SPECIAL_BAG)
        return;
    const ItCliBag * bag = ItCliInvGetBag(ItCliQueryOwn(), position);
    if (bag)
        ItCliSendItemAction121(bag->wireId);
}

void ItCliRequestBagAction122(int32_t position, int32_t value) {
    // Negative values leave before the casts. Otherwise -1 would turn into 4294967295 and trip the
    // ASSERT on the position.
    if (position < 0 || value < 0)
        return;
    ItCliInventory * own = ItCliQueryOwn();
    ASSERT(uint32_t(position) < ITCLI_BAG_POSITIONS);
    if (ItCliInvGetBag(own, uint32_t(position)))
        ItCliSendBagAction122(uint32_t(position), uint32_t(value));
}

bool ItCliItemSplitMove(uint32_t id, uint32_t count, uint32_t position, uint32_t slot) {
    const ItCliBag * bag = MoveTarget(position);
    if (!bag)
        return false;
    const ItCliItem * item = ItCliQueryExisting(id);
    if (item->holdingBag == bag && item->slot == slot)
        return false;
    // Taking the whole stack is allowed: with a quantity of 5, a count of 5 is sent and a count of
    // 6 answers false.
    if (item->quantity < count)
        return false;
    ItCliSendItemSplitMove(id, count, bag->wireId, slot);
    return true;
}

void ItCliAgentEquipItem(uint32_t item, AgentId agent, uint32_t second) {
    ASSERT(item && agent && second);
    // Called for its lookup alone; the result is not used.
    ItCliQueryAgentInventory(agent);
    ItCliQueryExisting(item);
    ItCliQueryExisting(second);
    ItCliSendAgentEquipItem(agent, item, second);
}

void ItCliRequestCancel126() {
    ItCliSendCancel126();
}

void ItCliRequestCancel127() {
    ItCliSendCancel127();
}

void ItCliRequestCancel128() {
    ItCliSendCancel128();
}

void ItCliRequestItemAction129(uint32_t value) {
    ItCliSendItemAction129(value);
}

void ItCliRequestChangeGold(uint32_t gold, uint32_t storageGold) {
    ItCliSendChangeGold(gold, storageGold);
}

void ItCliItemEquipBag(uint32_t id, uint32_t position, uint32_t value) {
    const ItCliItem * item = ItCliQueryExisting(id);
    ASSERT(item->info.type == TYPE_CONTAINER && item->ownBag);
    // The message carries the wire id, not the position the caller knows.
    ItCliSendEquipBag(id, ItCliGetBagWireId(position), value);
}

void ItCliRequestItemAction132(uint32_t item) {
    ASSERT(item);
    ItCliQueryExisting(item);
    ItCliSendItemAction132(item);
}

void ItCliRequest133(uint32_t value, uint32_t item) {
    ASSERT(item);
    ItCliQueryExisting(item);
    ItCliSendRequest133(value, item);
}

void ItCliAgentItemRequest134(AgentId agent, uint32_t item) {
    ASSERT(agent && item);
    ItCliQueryAgentInventory(agent);
    ItCliQueryExisting(item);
    ItCliSendAgentItem134(agent, item);
}

void ItCliRequestAction135() {
    ItCliSendAction135();
}

void ItCliRequestAction136() {
    ItCliSendAction136();
}

void ItCliRequest138(uint32_t a, uint32_t b) {
    // Both bounds are inclusive: a runs from 0 to 8 and b from 0 to 13.
    ASSERT(a <= 8 && b <= 13);
    ItCliSendRequest138(a, b);
}

void ItCliAgentSetEquipment(AgentId agent, uint32_t pvpItem, uint32_t count, const uint32_t upgrades[], uint32_t a,
                            uint32_t b, uint32_t c) {
    ItCliQueryAgentInventory(agent);
    // A null list is accepted only together with a count of 0.
    ASSERT(count <= SET_UPGRADES_MAX && (upgrades || !count));
    ASSERT(pvpItem < CONST_PVP_ITEMS && a <= 9);
    // Zero-filled, so entries beyond count hold 0 when the array is handed to the sender.
    uint16_t wide[SET_UPGRADES_MAX] = {};
    for (uint32_t i = 0; i < count; ++i) {
        // Tested at full width before the cast to 16 bits; after narrowing, 65537 would look like
        // 1.
        ASSERT(upgrades[i] < CONST_PVP_UPGRADES);
        wide[i] = uint16_t(upgrades[i]);
    }
    ItCliSendAgentSetEquipment(agent, pvpItem, count, wide, a, b, c);
}
