// The guild invitations the player received: ids reused last-in first-out, a count per kind.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"
#include "Client/Guild/GuCliModel.h"

#include <cstring>

using namespace GuildClient;

namespace IGuCliInvite {

// Keeps the player's invitations in slots addressed by id, with the guild events in a separate
// list that only grows until cleared. Removing an invitation empties its slot and puts the id on a
// free list, so the other ids keep their places. Adding takes the last freed id first, and both
// sides adjust the count of the invitation's kind. Slot 0 stays empty, so id 0 finds no
// invitation. The kind must be in range before an invitation is added, since it indexes the counts
// unchecked.
void Free(InvitationStore & s, uint32_t id) {
    --s.kindCounts[s.invitations[id]->kind];
    s.invitations[id].reset();
    s.freeIds.push_back(id);
}

} // namespace IGuCliInvite

void GuCliInvitationAdd(std::unique_ptr<Invitation> invitation) {
    InvitationStore & s = GuCliGetContext()->invitations;
    if (s.freeIds.empty()) {
        invitation->id = uint32_t(s.invitations.size());
        s.invitations.emplace_back();
    } else {
        invitation->id = s.freeIds.back();
        s.freeIds.pop_back();
    }
    invitation->receivedAt = TimeGetMs();
    ++s.kindCounts[invitation->kind];
    // Taken before the move, which leaves the unique_ptr null. The message carries the address of
    // this pointer, not of the record.
    const Invitation * added = invitation.get();
    s.invitations[added->id] = std::move(invitation);
    GuCliPost(UI_MSG_GUILD_INVITATION_ADDED, added);
}

void GuCliInvitationRemove(const uint8_t * key, uint32_t kind) {
    InvitationStore & s = GuCliGetContext()->invitations;
    for (uint32_t id = 1; id < s.invitations.size(); ++id) {
        const Invitation * i = s.invitations[id].get();
        if (i && i->kind == kind && !std::memcmp(i->key, key, GUCLI_KEY_BYTES)) {
            IGuCliInvite::Free(s, id);
            GuCliPostValue(UI_MSG_GUILD_INVITATION_REMOVED, id);
            return;
        }
    }
}

// Posts no removal message, unlike GuCliInvitationRemove. Ids are freed in rising order: when 1
// and 3 are dropped, the next two additions get 3, then 1.
void GuCliInvitationsDropKind(uint32_t kind) {
    InvitationStore & s = GuCliGetContext()->invitations;
    for (uint32_t id = 1; id < s.invitations.size(); ++id)
        if (s.invitations[id] && s.invitations[id]->kind == kind)
            IGuCliInvite::Free(s, id);
}

// A fresh store brings back the empty slot 0 and drops the free ids together with the slots they
// refer to.
void GuCliInvitationsClear() {
    GuCliGetContext()->invitations = InvitationStore{};
}

const Invitation * GuCliGetInvitation(uint32_t id) {
    const InvitationStore & s = GuCliGetContext()->invitations;
    return id < s.invitations.size() ? s.invitations[id].get() : nullptr;
}

const uint8_t * GuCliGetInvitationKey(uint32_t id) {
    const Invitation * i = GuCliGetInvitation(id);
    return i ? i->key : nullptr;
}

uint32_t GuCliGetInvitationCount(uint32_t kind) {
    ASSERT(kind < GUCLI_INVITATION_KINDS);
    return GuCliGetContext()->invitations.kindCounts[kind];
}

// The cursor is left behind the returned slot, so a caller starts at 0 and passes the same
// variable until null comes back.
const Invitation * GuCliNextInvitation(uint32_t * cursor) {
    const InvitationStore & s = GuCliGetContext()->invitations;
    for (; *cursor < s.invitations.size(); ++*cursor)
        if (const Invitation * i = s.invitations[*cursor].get()) {
            ++*cursor;
            return i;
        }
    return nullptr;
}

void GuCliEventAdd(uint32_t value, const uint16_t (&text)[GUCLI_MEMBER_TEXT_UNITS]) {
    EventStore & s = GuCliGetContext()->events;
    // Only the first dropped event is logged; `full` silences the rest until GuCliEventsClear
    // replaces the store.
    if (s.events.size() >= GUCLI_MAX_EVENTS) {
        if (!s.full)
            GuCliLog(290, "the event list is full; events are dropped until it is cleared", value);
        s.full = true;
        return;
    }
    auto event = std::make_unique<Event>();
    event->value = value;
    GuCliCopyText(event->text, text);
    event->index = uint32_t(s.events.size());
    const Event * added = event.get();
    s.events.push_back(std::move(event));
    GuCliPost(UI_MSG_GUILD_EVENT_ADDED, added);
}

void GuCliEventsClear() {
    GuCliGetContext()->events = EventStore{};
}

const Event * GuCliGetEvent(uint32_t index) {
    const EventStore & s = GuCliGetContext()->events;
    return index < s.events.size() ? s.events[index].get() : nullptr;
}
