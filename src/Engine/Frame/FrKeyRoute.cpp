// Key downs and ups as key actions for the frame that wins them, and characters for the key
// filters or the focus frame.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"

namespace IFrame {
namespace {

// Decides which frame answers a key and remembers it until the key comes up. RouteDown starts with
// the focus frame as claimant, lets Claim test the registrations of the key and then of its bound
// action through Wins, and sends the action to the winner. A first press leaves a delivery in the
// key's held list and the frame's pending list; RouteUp uses these up, so the end goes to the
// frame that got the start. Ordinary characters go through the filters instead, and without a
// winning filter need a pending press on the focus frame.
constexpr uint32_t FIRST_FUNCTION_KEY = 32, LAST_FUNCTION_KEY = 43;
constexpr uint32_t CHARACTER = ~0u;  // the key of character input
constexpr uint32_t CLOSE_KEY = 9;

struct CClaim {
    CFrame * frame;
    uint32_t flags;
};

// Whether the candidate takes key `key` from the current claimant.
bool Wins(uint32_t key, CClaim current, CClaim candidate) {
    // The rules run from strongest to weakest, and a full tie leaves the key with the current
    // claimant. An ineligible candidate loses even to an ineligible claimant.
    if (!KeyEligible(candidate.frame))
        return false;
    if (!KeyEligible(current.frame))
        return true;
    const uint32_t d = current.flags ^ candidate.flags;
    if (key >= FIRST_FUNCTION_KEY && key <= LAST_FUNCTION_KEY && (d & KEY_FLAG_STORED))
        return (candidate.flags & KEY_FLAG_STORED) != 0;
    if (d & FR_KEY_FIRST)
        return (candidate.flags & FR_KEY_FIRST) != 0;
    const CFrame * focus = KeyFocus();
    if (current.frame == focus)
        return false;
    if (candidate.frame == focus)
        return true;
    // Exact modifiers beat a registration that accepts any.
    if (d & FR_KEY_ANY_MODS)
        return (current.flags & FR_KEY_ANY_MODS) != 0;
    return DrawLevel(candidate.frame) > DrawLevel(current.frame);
}

// Actions 0, 1 and 2 need their own bit besides the flagged ones. Action 1 with FR_KEY_MOD0
// requires 2 | 1 = 3, and modifiers of 7 fail because the comparison is exact.
bool ModifiersMatch(uint32_t action, uint32_t modifiers, uint32_t flags) {
    if (flags & FR_KEY_ANY_MODS)
        return true;
    uint32_t required = 0;
    if ((flags & FR_KEY_MOD0) || action == 0)
        required |= 1;
    if ((flags & FR_KEY_MOD1) || action == 1)
        required |= 2;
    if ((flags & FR_KEY_MOD2) || action == 2)
        required |= 4;
    return modifiers == required;
}

// The claimant after the registrations of `action` had their say.
CClaim Claim(CClaim claimant, uint32_t * claimed, uint32_t action, uint32_t modifiers, uint32_t key) {
    const auto entry = Keys().registrations.find(action);
    if (entry == Keys().registrations.end())
        return claimant;
    // The registrations settle among themselves first, then the best one meets the claimant.
    // `claimed` changes only if it wins, so otherwise the caller's action stands.
    const CKeyRecord * best = nullptr;
    for (const CKeyRecord * record = entry->second.Head(); record; record = entry->second.Next(record)) {
        if (ModifiersMatch(action, modifiers, record->flags) &&
            (!best || Wins(key, {best->frame, best->flags}, {record->frame, record->flags})))
            best = record;
    }
    if (!best || !Wins(key, claimant, {best->frame, best->flags}))
        return claimant;
    *claimed = action;
    return {best->frame, best->flags};
}

void Send(CFrame * frame, uint32_t message, const FrKeyRecord & record) {
    FrMsgSendInternal(frame, message, reinterpret_cast<uintptr_t>(&record), 0);
}

void RouteDown(uint32_t key, uint32_t flags, uint32_t modifiers) {
    ASSERT(key < KEY_COUNT);
    CKeyState & keys = Keys();
    const bool first = flags == 0;
    // The held entry is made before a claimant is sought, so a press that no frame takes still
    // counts as held until RouteUp erases it.
    if (first && !keys.held.try_emplace(key, &CKeyDelivery::heldLink).second)
        return;
    uint32_t action = key;
    CClaim claimant = Claim({keys.focus, 0}, &action, key, modifiers, key);
    const uint32_t bound = KeyBinding(key);
    if (bound != key)
        claimant = Claim(claimant, &action, bound, modifiers, key);
    if (!KeyEligible(claimant.frame))
        return;
    // A repeat runs the whole contest again, but outside the focus frame it needs FR_KEY_REPEAT.
    if (!first && claimant.frame != keys.focus && !(claimant.flags & FR_KEY_REPEAT))
        return;
    // Repeats add no delivery, so one press gets one end. Linking comes before the message, so a
    // handler that releases the key at once finds the delivery.
    if (first) {
        auto * delivery = new CKeyDelivery{{}, {}, action, claimant.flags, claimant.frame};
        ListLinkTail(&keys.held.find(key)->second, delivery);
        ListLinkTail(&claimant.frame->key.pending, delivery);
    }
    Send(claimant.frame, FR_MSG_KEY_ACTION, {action, flags, modifiers});
}

void RouteUp(uint32_t key, uint32_t flags, uint32_t modifiers) {
    CKeyState & keys = Keys();
    auto entry = keys.held.find(key);
    if (entry == keys.held.end())
        return;
    while (CKeyDelivery * delivery = entry->second.Head()) {
        // Frame and action are copied out before the delivery goes; the loop relies on the
        // deletion unlinking it. The stored action also keeps the end matched to the start if the
        // bindings changed meanwhile.
        CFrame * frame = delivery->frame;
        const FrKeyRecord record{delivery->action, flags, modifiers};
        delete delivery;
        Send(frame, FR_MSG_KEY_ACTION_END, record);
        // A handler may have pressed or released keys meanwhile.
        entry = keys.held.find(key);
        if (entry == keys.held.end())
            return;
    }
    keys.held.erase(entry);
}

void Character(const FrKeyRecord & event) {
    const CKeyRecord * best = nullptr;
    const TList<CKeyRecord> & filters = Keys().filters;
    for (const CKeyRecord * filter = filters.Head(); filter; filter = filters.Next(filter)) {
        if (KeyEligible(filter->frame) &&
            (!best || Wins(CHARACTER, {best->frame, best->flags}, {filter->frame, filter->flags})))
            best = filter;
    }
    if (best) {
        // A winning filter uses up the character even when it takes no repeats: the repeat is
        // dropped, not passed to the focus frame.
        if (!(event.flags & KEY_FLAG_REPEAT) || (best->flags & FR_KEY_REPEAT))
            Send(best->frame, FR_MSG_CHAR, event);
        return;
    }
    // Only when the key that made the character went to the focus frame.
    CFrame * focus = KeyFocus();
    if (KeyEligible(focus) && !focus->key.pending.Empty())
        Send(focus, FR_MSG_CHAR, event);
}

} // namespace

void KeyRouteDown(uint32_t key, uint32_t flags, uint32_t modifiers) {
    RouteDown(key, flags, modifiers);
}

// The end record carries KEY_FLAG_REPEAT here, whereas EVT_KEY_UP passes the event's own flags on.
void KeyRouteUp(uint32_t key, uint32_t modifiers) {
    RouteUp(key, KEY_FLAG_REPEAT, modifiers);
}

void KeyEvent(const EvtDispatch * event, const void * data) {
    ASSERT(event->size == sizeof(FrKeyRecord));
    const auto & words = *static_cast<const FrKeyRecord *>(data);
    switch (event->type) {
    case EVT_KEY_DOWN:
        // A close key used by the mouse code never enters the held map, so its later up finds no
        // entry and does nothing.
        if (words.action == CLOSE_KEY && MouseCancelKey())
            return;
        RouteDown(words.action, words.flags, words.modifiers);
        return;
    case EVT_KEY_UP:
        ASSERT(words.action < KEY_COUNT);
        RouteUp(words.action, words.flags, words.modifiers);
        return;
    case EVT_CHAR:
        Character(words);
        return;
    case EVT_IME_CHAR:
        // These characters skip the filters and need no pending press.
        if (KeyEligible(KeyFocus()))
            Send(KeyFocus(), FR_MSG_CHAR, words);
        return;
    default:
        ASSERT(false);
    }
}

} // namespace IFrame
