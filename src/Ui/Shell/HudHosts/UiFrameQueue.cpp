// The HudHosts folder: small hosts of the in-game screen: placement container, frame queues,
// mission picture.
// The frame queues: notices shown one at a time across every queue of the program, the highest
// priority first and, among queues of one priority, the notice that arrived first.
#include "Ui/Shell/HudHosts/UiHudHosts.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <vector>

namespace IUiFrameQueue {
namespace {

constexpr uint32_t ENTRY_STYLE = FR_STYLE_HIDDEN;
// Arrival numbers never take the not-waiting value.
constexpr uint32_t LAST_ARRIVAL = 0xFFFFFFFE;

struct CQueue {
    FrameId  frame;
    uint32_t key;  // the priority inverted: highest priority first
};

// One registry serves all queues, so at most one entry is active in the whole program. It owns no
// frames: a queue enters on creation and leaves on destruction, and the list stays sorted by key.
struct CRegistry {
    std::vector<CQueue> queues;
    uint32_t            next = 0;
    FrameId             active = 0;
};
CRegistry s_registry;

// Hands out the number and steps on. After 0xFFFFFFFE comes 0, so 0xFFFFFFFF, the mark of an entry
// that is not waiting, is skipped.
uint32_t NextArrival() {
    const uint32_t arrival = s_registry.next;
    s_registry.next = arrival == LAST_ARRIVAL ? 0 : arrival + 1;
    return arrival;
}

bool Waiting(FrameId entry) {
    return FrGetUserData(entry) != UI_QUEUE_NOT_WAITING;
}

void Register(FrameId queue, uint32_t priority) {
    if (s_registry.queues.empty())
        s_registry.next = 0;
    // Priority 5 gives key 0xFFFFFFFA and priority 3 gives 0xFFFFFFFC, so ascending keys run from
    // high to low priority. A second queue of priority 3 goes in after the 5 and before the older
    // 3.
    const uint32_t key = ~priority;
    // Before the first queue of the same or a lower priority: the newest of equals comes first.
    const auto at = std::find_if(s_registry.queues.begin(), s_registry.queues.end(),
                                 [key](const CQueue & q) { return q.key >= key; });
    s_registry.queues.insert(at, {queue, key});
}

// The queue's oldest waiting entry: entries that leave or come back move behind their siblings.
FrameId FirstWaiting(FrameId queue) {
    for (FrameId entry = FrGetRelative(queue, 1, 0); entry; entry = FrGetRelative(queue, 5, entry))
        if (!FrIsDestroying(entry) && Waiting(entry))
            return entry;
    return 0;
}

// Makes the entry the active one before it is shown or told, so a handler that asks
// UI_QUEUE_NOTE_IS_ACTIVE during these calls gets 1. Its arrival number stays, so an active entry
// still counts as waiting until Leave clears it.
void Activate(FrameId entry) {
    s_registry.active = entry;
    FrShow(entry, 1);
    FrSendMessage(entry, UI_QUEUE_ENTRY_ACTIVATED, 0, 0);
    const uint32_t shown = 1;
    FrBroadcastMessage(UI_MSG_FRAME_QUEUE_ACTIVE, &shown, 0);
    const FrameId queue = FrGetParent(entry);
    if (FrIsValid(queue)) {
        FrContentSizeChanged(queue);
        FrInvalidateLayout(queue);
    }
}

// Walks the queues by priority; among queues of the first priority that has a waiting entry,
// the entry that arrived first.
void PickNext() {
    // Cleared first: if no queue has a waiting entry, nothing is active and the next Add shows its
    // entry at once.
    s_registry.active = 0;
    FrameId  candidate = 0;
    uint32_t arrival = 0;
    for (size_t i = 0; i < s_registry.queues.size(); ++i) {
        const CQueue & queue = s_registry.queues[i];
        // The list is sorted by key, so once a candidate is held a different key means a lower
        // priority. With a candidate, i is at least 1, which keeps i - 1 in range.
        if (candidate && queue.key != s_registry.queues[i - 1].key)
            break;
        if (FrIsDestroying(queue.frame))
            continue;
        const FrameId entry = FirstWaiting(queue.frame);
        if (!entry)
            continue;
        const uint32_t number = uint32_t(FrGetUserData(entry));
        // With arrivals 7 and 4 in two queues of equal priority, 4 wins even if its queue is
        // walked second.
        if (!candidate || number < arrival) {
            candidate = entry;
            arrival = number;
        }
    }
    if (candidate)
        Activate(candidate);
}

void Unregister(FrameId queue) {
    const auto at = std::find_if(s_registry.queues.begin(), s_registry.queues.end(),
                                 [queue](const CQueue & q) { return q.frame == queue; });
    ASSERTMSG(at != s_registry.queues.end(), "The frame queue is not registered");
    if (at == s_registry.queues.end())
        return;
    // Its entries have left it as they were destroyed, the active one handing over.
    s_registry.queues.erase(at);
}

// Takes an entry out of the running without destroying it. The mark comes first, or PickNext could
// choose the same entry again. The hidden broadcast comes before PickNext, so listeners hear 0 and
// then the successor's 1.
void Leave(FrameId entry, bool hide) {
    FrSetUserData(entry, UI_QUEUE_NOT_WAITING);
    if (!FrIsDestroying(entry)) {
        FrMoveChild(entry, 1, 0);
        if (hide)
            FrShow(entry, 0);
    }
    if (hide) {
        const uint32_t shown = 0;
        FrBroadcastMessage(UI_MSG_FRAME_QUEUE_ACTIVE, &shown, 0);
    }
    if (entry == s_registry.active)
        PickNext();
}

// The base placement container creates the entry, hidden until Activate. The queue keeps the
// arrival number in the entry's user data, so the entry's procedure must not use that word for
// itself. A new entry does not push the active one aside, whatever its priority; an active entry
// of the same queue is told of it. Returns 0 when the entry was not created or did not survive its
// creation.
FrameId Add(FrameId queue, const UiQueueEntryDef & def) {
    const UiPlaceChild child{ENTRY_STYLE, def.childId, def.proc, def.param};
    FrameId entry = 0;
    FrSendMessage(queue, UI_PLACE_CREATE, reinterpret_cast<uintptr_t>(&child), reinterpret_cast<uintptr_t>(&entry));
    if (!entry || !FrIsValid(entry))
        return 0;
    if (def.text)
        FrSetCaption(entry, def.text);
    FrSetUserData(entry, NextArrival());
    if (!s_registry.active)
        Activate(entry);
    else if (FrGetParent(s_registry.active) == queue)
        FrSendMessage(s_registry.active, UI_QUEUE_ENTRY_NEWER, 0, 0);
    return entry;
}

void Dismiss(FrameId queue, uintptr_t childId) {
    const FrameId entry = FrGetChild(queue, uint32_t(childId));
    ASSERTMSG(entry, "The frame queue has no entry of that id");
    if (!entry || FrIsDestroying(entry))
        return;
    // An entry that is not on show is destroyed at once; its destroyed notification then runs
    // Leave.
    if (!FrIsVisible(entry)) {
        FrDestroy(entry);
        return;
    }
    if (!Waiting(entry))
        return;
    uint32_t hide = 1;
    // The entry may clear the word to stay shown, or destroy itself while handling the message,
    // hence the check that follows.
    FrSendMessage(entry, UI_QUEUE_ENTRY_DISMISSED, 0, reinterpret_cast<uintptr_t>(&hide));
    if (FrIsValid(entry) && !FrIsDestroying(entry))
        Leave(entry, hide != 0);
}

bool HasOtherEntries(FrameId queue, FrameId gone) {
    for (FrameId entry = FrGetRelative(queue, 1, 0); entry; entry = FrGetRelative(queue, 5, entry))
        if (entry != gone && !FrIsDestroying(entry))
            return true;
    return false;
}

bool LaterWaits(FrameId queue, FrameId entry) {
    for (FrameId later = FrGetRelative(queue, 5, entry); later; later = FrGetRelative(queue, 5, later))
        if (!FrIsDestroying(later) && Waiting(later))
            return true;
    return false;
}

void EntryNotified(const FrameMsg * msg, const FrNotify & note) {
    const FrameId queue = msg->frame, entry = note.frame;
    switch (note.code) {
    case FR_NOTIFY_DESTROYED:
        // Leave runs before the queue may destroy itself, so the next notice has been picked by
        // then.
        Leave(entry, true);
        if (FrTestStyle(queue, UI_QUEUE_SELF_DESTROY) && !FrIsDestroying(queue) && !HasOtherEntries(queue, entry))
            FrDestroy(queue);
        break;
    case UI_QUEUE_NOTE_DONE: Leave(entry, true); break;
    case UI_QUEUE_NOTE_DONE_SHOWN: Leave(entry, false); break;
    case UI_QUEUE_NOTE_HIDE: {
        // The entry stays active while hidden, so no other notice takes its place until it is
        // done, dismissed or destroyed.
        FrShow(entry, 0);
        const uint32_t shown = 0;
        FrBroadcastMessage(UI_MSG_FRAME_QUEUE_ACTIVE, &shown, 0);
        break;
    }
    case UI_QUEUE_NOTE_AGAIN:
        if (entry == s_registry.active || Waiting(entry))
            break;
        // The fresh number and the last place among the siblings go together: FirstWaiting and
        // LaterWaits read sibling order as arrival order.
        FrSetUserData(entry, NextArrival());
        FrMoveChild(entry, 1, 0);
        // Nothing showing: the entry back in the queue must not wait for another arrival.
        if (!s_registry.active)
            PickNext();
        break;
    case UI_QUEUE_NOTE_IS_ACTIVE:
        ASSERT(note.data);
        *reinterpret_cast<uint32_t *>(note.data) = entry == s_registry.active;
        break;
    case UI_QUEUE_NOTE_LATER_WAITS:
        ASSERT(note.data);
        *reinterpret_cast<uint32_t *>(note.data) = LaterWaits(queue, entry);
        break;
    default: break;
    }
}

} // namespace
} // namespace IUiFrameQueue

void UiNotifyQueueProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiFrameQueue;
    switch (msg->message) {
    // The placement container lies underneath: FrDefaultProc at the end passes it the layout
    // messages and the UI_PLACE commands.
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = UiMissionStatusProc; break;
    case FR_MSG_CREATE: {
        const auto * priority = *reinterpret_cast<const uint32_t * const *>(data);
        ASSERT(priority);
        Register(msg->frame, priority ? *priority : 0);
        FrSetMouseFlags(msg->frame, 0, ~0u);
        break;
    }
    case FR_MSG_DESTROY: Unregister(msg->frame); break;
    case FR_MSG_CHILD_NOTIFY: EntryNotified(msg, *reinterpret_cast<const FrNotify *>(data)); break;
    case UI_QUEUE_CLEAR: FrDestroyChildren(msg->frame); break;
    case UI_QUEUE_DISMISS: Dismiss(msg->frame, data); break;
    case UI_QUEUE_ADD:
        ASSERT(data && result);
        *reinterpret_cast<FrameId *>(result) = Add(msg->frame, *reinterpret_cast<const UiQueueEntryDef *>(data));
        break;
    case UI_QUEUE_GET: {
        ASSERT(result);
        const FrameId entry = FrGetChild(msg->frame, uint32_t(data));
        *reinterpret_cast<FrameId *>(result) = entry && !FrIsDestroying(entry) ? entry : 0;
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

FrameId UiFrameQueueAdd(FrameId queue, const UiQueueEntryDef & entry) {
    FrameId added = 0;
    FrSendMessage(queue, UI_QUEUE_ADD, reinterpret_cast<uintptr_t>(&entry), reinterpret_cast<uintptr_t>(&added));
    return added;
}

FrameId UiFrameQueueActive() {
    return IUiFrameQueue::s_registry.active;
}

#ifdef OV_DEV
// Fills in at most room ids but returns the full count, so a result above room tells the caller
// that the list was cut short.
uint32_t UiFrameQueueTestQueues(FrameId out[], uint32_t room) {
    const auto & queues = IUiFrameQueue::s_registry.queues;
    for (uint32_t i = 0; i < room && i < queues.size(); ++i)
        out[i] = queues[i].frame;
    return uint32_t(queues.size());
}

uint32_t UiFrameQueueTestNextArrival() {
    return IUiFrameQueue::s_registry.next;
}

void UiFrameQueueTestSetNextArrival(uint32_t next) {
    IUiFrameQueue::s_registry.next = next;
}
#endif
