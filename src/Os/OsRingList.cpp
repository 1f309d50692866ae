/*
 * Walks rings from the link after the head until the head comes round again, so an empty ring
 * needs no special case.
 */
#include "Os/OsRingList.h"
#include "Base/rtl/EdError.h"

void RingListClear(RingLink * head) {
    ASSERT(head);
    RingLink * link = head->next;
    while (link != head) {
        ASSERT(link);
        // Read before the link is pointed at itself; afterwards the walk could not leave it.
        RingLink * next = link->next;
        link->prev = link->next = link;
        link->owner = nullptr;
        link = next;
    }
    head->prev = head->next = head;
    head->owner = nullptr;
}

void RingListSetOwner(RingLink * head, void * owner) {
    ASSERT(head);
    head->owner = owner;
    for (RingLink * link = head->next; link != head; link = link->next) {
        ASSERT(link);
        link->owner = owner;
    }
}
