// Intrusive doubly linked lists: every node carries a link at a fixed offset that the head knows.
#pragma once
#include "Base/rtl/EdError.h"

#include <cstddef>
#include <cstdint>

// Where ListLink puts a node relative to its reference node.
enum : int {
    LIST_LINK_AFTER  = 1,  // right after the reference; at the head when there is none
    LIST_LINK_BEFORE = 2,  // right before the reference; at the tail when there is none
};

// The link offset of a head that has not been given one.
constexpr size_t LIST_OFFSET_UNSET = 0xDDDDDDDD;

// `prev` is the previous link. `next` is the next node's address or, at the end, the address of
// the head's virtual node with bit 0 set (the end tag). An unlinked link points to itself and to
// its own node, tagged, so the link offset can always be recovered from the link alone.
struct CListLink {
    CListLink * prev;
    uintptr_t   next;

    CListLink();
    ~CListLink();
    CListLink(const CListLink &) = delete;
    CListLink & operator=(const CListLink &) = delete;
};

// The head: the nodes' link offset and the terminator. The terminator's virtual node lies
// `offset` bytes below it, so node + offset finds the terminator like any other link.
struct CListHead {
    size_t    offset;
    CListLink terminator;

    CListHead();
    explicit CListHead(size_t linkOffset);
    ~CListHead();
    CListHead(const CListHead &) = delete;
    CListHead & operator=(const CListHead &) = delete;

    bool Empty() const { return terminator.prev == &terminator; }
};

inline uintptr_t ListPtrTag(const void * node) {
    return reinterpret_cast<uintptr_t>(node) | 1;
}

inline void * ListPtrUntag(uintptr_t word) {
    return reinterpret_cast<void *>(word & ~uintptr_t(1));
}

// A link that belongs to no list and whose offset is not known yet.
inline void ListLinkInit(CListLink * link) {
    link->prev = link;
    link->next = ListPtrTag(link);
}

// An unlinked link whose node carries it at `offset`; for a terminator, an empty list.
inline void ListHeadInitWithOffset(CListLink * link, size_t offset) {
    link->prev = link;
    link->next = (reinterpret_cast<uintptr_t>(link) - offset) | 1;
}

inline size_t ListLinkOffset(const CListLink * link) {
    return reinterpret_cast<uintptr_t>(link) - reinterpret_cast<uintptr_t>(ListPtrUntag(link->prev->next));
}

inline uintptr_t ListLinkNextRaw(const CListLink * link) {
    return link->next;
}

// The link after `link`; at the end, the terminator.
inline CListLink * ListLinkNext(const CListLink * link, size_t offset) {
    return reinterpret_cast<CListLink *>((link->next & ~uintptr_t(1)) + offset);
}

// The link after `link`, or null at the end.
inline CListLink * ListLinkNextChecked(const CListLink * link, size_t offset) {
    return (link->next & 1) ? nullptr : ListLinkNext(link, offset);
}

// The node after `link`, or null at the end.
inline void * ListLinkNextNode(const CListLink * link) {
    return (link->next & 1) ? nullptr : reinterpret_cast<void *>(link->next);
}

inline void * ListNextNode(const void * node, size_t offset) {
    return ListLinkNextNode(reinterpret_cast<const CListLink *>(static_cast<const uint8_t *>(node) + offset));
}

// Takes a link out of its list; an unlinked link stays as it is.
inline void ListUnlink(CListLink * link) {
    if (link->prev == link)
        return;
    size_t offset = ListLinkOffset(link);
    ListLinkNext(link, offset)->prev = link->prev;
    link->prev->next = link->next;
    ListHeadInitWithOffset(link, offset);
}

inline CListLink::CListLink() {
    ListLinkInit(this);
}

inline CListLink::~CListLink() {
    ListUnlink(this);
}

namespace IList {

inline CListLink * LinkOf(const CListHead * list, const void * node) {
    ASSERT(list->offset != LIST_OFFSET_UNSET);
    return reinterpret_cast<CListLink *>(const_cast<uint8_t *>(static_cast<const uint8_t *>(node)) + list->offset);
}

// Puts the chain firstLink..lastLink (first node `firstNode`) right after `after`.
inline void Splice(CListLink * after, CListLink * firstLink, void * firstNode, CListLink * lastLink, size_t offset) {
    CListLink * following = ListLinkNext(after, offset);
    lastLink->next = after->next;
    following->prev = lastLink;
    firstLink->prev = after;
    after->next = reinterpret_cast<uintptr_t>(firstNode);
}

} // namespace IList

inline void ListHeadInit(CListHead * list) {
    list->offset = LIST_OFFSET_UNSET;
    ListLinkInit(&list->terminator);
}

inline void ListSetLinkOffset(CListHead * list, size_t offset) {
    ASSERT(list->Empty());
    ASSERT(offset != LIST_OFFSET_UNSET);
    list->offset = offset;
    ListHeadInitWithOffset(&list->terminator, offset);
}

// Links `node` after (LIST_LINK_AFTER) or before (LIST_LINK_BEFORE) `reference`, taking it out
// of whatever list it was in first.
inline void ListLink(CListHead * list, void * node, int where, void * reference) {
    ASSERT(node != reference);
    ASSERT(list->offset != LIST_OFFSET_UNSET);
    ASSERT(where == LIST_LINK_AFTER || where == LIST_LINK_BEFORE);
    ASSERT(node && !(reinterpret_cast<uintptr_t>(node) & 1));
    CListLink * link = IList::LinkOf(list, node);
    ASSERT(!(reinterpret_cast<uintptr_t>(link) & (alignof(CListLink) - 1)));
    ListUnlink(link);
    CListLink * ref = reference ? IList::LinkOf(list, reference) : &list->terminator;
    ASSERT(ListLinkOffset(ref) == list->offset);
    IList::Splice(where == LIST_LINK_AFTER ? ref : ref->prev, link, node, link, list->offset);
}

inline void ListLinkTail(CListHead * list, void * node) {
    ListLink(list, node, LIST_LINK_BEFORE, nullptr);
}

inline void ListRemove(CListHead * list, void * node) {
    ASSERT(node);
    ListUnlink(IList::LinkOf(list, node));
}

// The node after `node` (the first node for null), or null at the end.
inline void * ListNext(const CListHead * list, const void * node) {
    return ListLinkNextNode(node ? IList::LinkOf(list, node) : &list->terminator);
}

// The node before `node` (the last node for null), or null at the start.
inline void * ListPrev(const CListHead * list, const void * node) {
    const CListLink * link = node ? IList::LinkOf(list, node) : &list->terminator;
    if (link->prev == &list->terminator)
        return nullptr;
    return reinterpret_cast<uint8_t *>(link->prev) - list->offset;
}

// Leaves every node unlinked (last to first) and the list empty.
inline void ListUnlinkAll(CListHead * list) {
    if (list->Empty())
        return;
    CListLink * link = list->terminator.prev;
    while (link != &list->terminator) {
        CListLink * prev = link->prev;
        ListHeadInitWithOffset(link, list->offset);
        link = prev;
    }
    ListHeadInitWithOffset(&list->terminator, list->offset);
}

inline void ListHeadDestroy(CListHead * list) {
    ListUnlinkAll(list);
}

// Empties every head of an array of heads.
inline void ListArrayUnlink(CListHead * heads, size_t count) {
    for (size_t i = 0; i < count; ++i)
        ListUnlinkAll(&heads[i]);
}

// Moves the nodes of `source` from `first` up to, not including, `end` (null: to its end) into
// `list` after or before `reference`, in one splice and in their order. Both lists share one offset.
void ListLinkRange(CListHead * list, CListHead * source, void * first, void * end, int where, void * reference);

// Moves every node of `source` to the tail of `list`.
inline void ListMoveTail(CListHead * list, CListHead * source) {
    ListLinkRange(list, source, ListNext(source, nullptr), nullptr, LIST_LINK_BEFORE, nullptr);
}

// Moves every node of `source` in front of `before` in `list`.
inline void ListMoveBefore(CListHead * list, CListHead * source, void * before) {
    ListLinkRange(list, source, ListNext(source, nullptr), nullptr, LIST_LINK_BEFORE, before);
}

inline CListHead::CListHead() {
    ListHeadInit(this);
}

inline CListHead::CListHead(size_t linkOffset) {
    ListHeadInit(this);
    ListSetLinkOffset(this, linkOffset);
}

inline CListHead::~CListHead() {
    ListHeadDestroy(this);
}

// The byte offset of a data member, from its member pointer; no object is touched.
template <class T, class M>
size_t ListMemberOffset(M T::* member) {
    alignas(T) static const unsigned char s_probe[sizeof(T)] = {};
    const T * object = reinterpret_cast<const T *>(s_probe);
    return size_t(reinterpret_cast<const unsigned char *>(&(object->*member)) - s_probe);
}

// A list of T whose nodes carry their link in the given member.
template <class T>
class TList : public CListHead {
public:
    TList() = default;
    explicit TList(CListLink T::* link) : CListHead(ListMemberOffset(link)) {}

    T * Head() const { return static_cast<T *>(ListNext(this, nullptr)); }
    T * Tail() const { return static_cast<T *>(ListPrev(this, nullptr)); }
    T * Next(const T * node) const { return static_cast<T *>(ListNext(this, node)); }
    T * Prev(const T * node) const { return static_cast<T *>(ListPrev(this, node)); }
};

// Unlinks a node and deletes it.
template <class T>
void ListNodeDestroy(TList<T> * list, T * node) {
    ListRemove(list, node);
    delete node;
}

// Deletes every node (through T's destructor, virtual where T's is).
template <class T>
void ListDeleteAll(TList<T> * list) {
    while (T * node = list->Head())
        ListNodeDestroy(list, node);
}
