// Circular intrusive lists whose elements know their list's owner (the graphics back end's
// buffer lists). An empty ring points to itself.
#pragma once

struct RingLink {
    RingLink * prev;
    RingLink * next;
    void * owner;
};

// Unlinks every element and the head into rings of one with no owner.
void RingListClear(RingLink * head);
// Stores the owner in the head and every element.
void RingListSetOwner(RingLink * head, void * owner);
