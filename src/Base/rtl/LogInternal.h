// Shared inside the log: its lock and the links of its record lists.
#pragma once
#include "Os/OsCritSect.h"

namespace ILog {

COsCritSect & Lock();

// A doubly linked ring; each list has a sentinel link of its own.
struct Link {
    Link * prev;
    Link * next;
};

inline void LinkInsertBefore(Link * at, Link * link) {
    link->prev = at->prev;
    link->next = at;
    at->prev->next = link;
    at->prev = link;
}

inline void LinkRemove(Link * link) {
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->prev = link->next = link;
}

} // namespace ILog
