// The requests that dress the creation character: the profession's outfit (character request
// 102, then every piece's dye) and single dyes (item request 138), one outstanding at a time and
// spaced out in time; the items the server puts on the character; the tick that sends what waits.
#include "Ui/Pregame/Creation/CrContextInternal.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Client/Item/ItCliApi.h"
#include "Ui/Shell/Services/UiIconCache.h"

#include <bit>

namespace ICrContext {
namespace {

// Indexed by creation slot: slot 0 is equipment slot 4 and slot 5 is equipment slot 0. As 0 is a
// real equipment slot, the last two entries need a separate marker for none.
constexpr uint32_t EQUIP_SLOTS[CR_SLOTS] = {4, 2, 3, 6, 5, 0, 1, CR_EQUIP_SLOT_NONE, CR_EQUIP_SLOT_NONE};

// With a 32-bit clock the unsigned difference stays right across a wrap: from 0xFFFFFFF0 to 0x10
// is 32 ms.
bool Elapsed(uint32_t since, uint32_t ms) {
    return TimeGetMs() - since >= ms;
}

void SendOutfit(CCrContext * context, uint32_t profession) {
    ASSERT(!context->pending);
    // The waiting profession is cleared and pending set between one pair of ready checks;
    // notifying after each would report a ready state that lasts only an instant.
    const bool before = CrContextIsReady(context);
    context->deferredProfession = CR_PROFESSION_NONE;
    context->lastOutfitTime = TimeGetMs();
    context->pending = 1;
    NotifyReadyFlip(context, before);
    // The context may still hold a campaign in no-campaign mode, but the request then carries 0.
    const uint32_t campaign = context->options & CR_OPTION_NO_CAMPAIGN ? 0 : context->campaign;
#ifdef OV_DEV
    LogPrintA(0, "Creation: outfit request %u %u at %u ms", campaign, profession, context->lastOutfitTime);
#endif
    CharCliSendCreateRequest102(campaign, profession);
    for (uint32_t slot = 0; slot < CR_SLOTS; ++slot)
        if (EQUIP_SLOTS[slot] != CR_EQUIP_SLOT_NONE)
            ItCliRequest138(EQUIP_SLOTS[slot], context->slotDyes[slot].dye);
}

// Only one profession waits, the newest, and each deferral restarts the clock. If a request goes
// out at 0 ms and others come at 20 and 40 ms, only the last is sent, on a tick from 90 ms on,
// once nothing is pending.
void DeferOutfit(CCrContext * context, uint32_t profession) {
    const bool before = CrContextIsReady(context);
    context->lastOutfitTime = TimeGetMs();
    context->deferredProfession = profession;
    NotifyReadyFlip(context, before);
}

void SendDye(CCrContext * context, uint32_t slot) {
    ASSERT(!context->pending);
    // The bit keeps the slot busy in CrContextIsSlotBusy until an item report for that slot clears
    // it.
    context->requestedSlots |= 1u << slot;
    context->lastDyeTime = TimeGetMs();
    SetPending(context, 1);
#ifdef OV_DEV
    LogPrintA(0, "Creation: dye request %u %u at %u ms", EQUIP_SLOTS[slot], context->slotDyes[slot].dye,
              context->lastDyeTime);
#endif
    ItCliRequest138(EQUIP_SLOTS[slot], context->slotDyes[slot].dye);
    context->slotDyes[slot].changed = 0;
}

void SetDeferredSlots(CCrContext * context, uint32_t slots) {
    const bool before = CrContextIsReady(context);
    context->deferredSlots = slots;
    NotifyReadyFlip(context, before);
}

void RequestDye(CCrContext * context, uint32_t slot) {
    context->dyedSlots |= 1u << slot;
    // A slot that stands for no equipment slot has nothing to dye; in no-campaign mode only
    // pieces the character wears are dyed.
    if (EQUIP_SLOTS[slot] == CR_EQUIP_SLOT_NONE ||
        (!context->slotItems[slot] && context->options & CR_OPTION_NO_CAMPAIGN)) {
        // A dye that was waiting for this slot is withdrawn too, or it would keep the context from
        // becoming ready.
        SetDeferredSlots(context, context->deferredSlots & ~(1u << slot));
        return;
    }
    // All slots share one dye clock, and deferring restarts it, so a quick run of changes waits
    // until 500 ms after the last one.
    if (context->locked || context->pending || !Elapsed(context->lastDyeTime, CR_DYE_SPACING_MS)) {
        SetDeferredSlots(context, context->deferredSlots | 1u << slot);
        context->lastDyeTime = TimeGetMs();
        return;
    }
    SendDye(context, slot);
}

// Clears pending after an item report of the character's items.
void ItemReported(CCrContext * context, uint32_t slot) {
    // The callers pass CR_SLOTS when their search found no slot; such a report still ends the
    // pending request below.
    if (slot < CR_SLOTS) {
        context->requestedSlots &= ~(1u << slot);
        Broadcast(CR_MSG_SLOT_ITEM_CHANGED, slot);
    }
    SetPending(context, 0);
}

} // namespace
} // namespace ICrContext

using namespace ICrContext;

uint32_t CrContextGetEquipSlot(uint32_t slot) {
    ASSERT(slot < CR_SLOTS);
    return EQUIP_SLOTS[slot];
}

// Defers when requests follow each other too closely, so stepping quickly through professions does
// not send one for each.
void CrContextRequestOutfit(CCrContext * context, uint32_t profession) {
    ASSERT(profession < CR_PROFESSIONS);
    if (context->locked || context->pending || !Elapsed(context->lastOutfitTime, CR_OUTFIT_SPACING_MS))
        DeferOutfit(context, profession);
    else
        SendOutfit(context, profession);
}

// Skips the spacing that CrContextRequestOutfit keeps, but still waits behind a lock or an
// outstanding request.
void CrContextRequestOutfitNow(CCrContext * context, uint32_t profession) {
    ASSERT(profession < CR_PROFESSIONS);
    if (context->locked || context->pending)
        DeferOutfit(context, profession);
    else
        SendOutfit(context, profession);
}

void CrContextSetSlotDye(CCrContext * context, uint32_t slot, uint32_t dye) {
    ASSERT(slot < CR_SLOTS && dye < CR_DYE_CODES);
    CrSlotDye & record = context->slotDyes[slot];
    if (record.dye == dye)
        return;
    // Stored before the request, because SendDye reads the dye from the record; a deferred slot
    // thus sends the latest dye, not the one that first queued it.
    record.dye = dye;
    record.changed = 1;
    RequestDye(context, slot);
}

uint32_t CrContextGetSlotDye(const CCrContext * context, uint32_t slot) {
    ASSERT(slot < CR_SLOTS);
    return context->slotDyes[slot].dye;
}

bool CrContextIsSlotBusy(const CCrContext * context, uint32_t slot) {
    ASSERT(slot < CR_SLOTS);
    // The shift binds before the &: a combined mask of 4 moved right by 2 leaves 1, so slot 2 is
    // busy.
    return ((context->requestedSlots | context->deferredSlots) >> slot & 1) != 0;
}

uint32_t CrContextGetSlotItem(const CCrContext * context, uint32_t slot) {
    ASSERT(context && slot < CR_SLOTS);
    // Asks the inventory directly instead of reading slotItems; 0 means that nothing is worn
    // there.
    if (EQUIP_SLOTS[slot] == CR_EQUIP_SLOT_NONE || !ItCliHasInventory())
        return 0;
    uint32_t present = 0;
    const uint32_t item = ItCliAgentGetEquippedItem(ItCliInvGetOwnerAgent(), EQUIP_SLOTS[slot], &present);
    return present ? item : 0;
}

void CrContextItemArrived(CCrContext * context, uint32_t item) {
    UiIconCacheEvict(item);
    // An item in no inventory is worn nowhere.
    const uint32_t equipSlot = ItCliItemGetOwnerAgent(item) ? ItCliItemGetEquipSlot(item) : CR_EQUIP_SLOT_NONE;
    uint32_t slot = 0;
    // The first test is needed because an item worn nowhere has the same value as the slots
    // without equipment and would otherwise match slot 7.
    while (slot < CR_SLOTS && (EQUIP_SLOTS[slot] == CR_EQUIP_SLOT_NONE || EQUIP_SLOTS[slot] != equipSlot))
        ++slot;
    if (slot < CR_SLOTS)
        context->slotItems[slot] = item;
    ItemReported(context, slot);
}

void CrContextItemRemoved(CCrContext * context, uint32_t item) {
    UiIconCacheEvict(item);
    uint32_t slot = 0;
    // Empty slots hold 0, so an item of 0 must match none of them.
    while (slot < CR_SLOTS && (!item || context->slotItems[slot] != item))
        ++slot;
    if (slot < CR_SLOTS)
        context->slotItems[slot] = 0;
    ItemReported(context, slot);
}

void CrContextTick(CCrContext * context) {
    if (context->locked || context->pending)
        return;
    // An outfit that is due goes before any dye and ends the tick, as it leaves a request pending.
    // While its spacing still runs, a waiting dye may go out.
    if (context->deferredProfession != CR_PROFESSION_NONE) {
        if (Elapsed(context->lastOutfitTime, CR_OUTFIT_SPACING_MS)) {
            SendOutfit(context, context->deferredProfession);
            return;
        }
    }
    if (context->deferredSlots && Elapsed(context->lastDyeTime, CR_DYE_SPACING_MS)) {
        // Sent first: pending then keeps the ready state false throughout.
        const uint32_t slot = uint32_t(std::countr_zero(context->deferredSlots));
        // The lowest waiting slot goes first: a mask of 20 sends slot 2 and leaves 16, slot 4, for
        // a later tick.
        SendDye(context, slot);
        context->deferredSlots &= ~(1u << slot);
    }
}
