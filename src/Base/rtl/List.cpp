/*
 * Moves a run of nodes between two lists by relinking its ends, so the cost does not depend on its
 * length.
 */
#include "Base/rtl/List.h"

void ListLinkRange(CListHead * list, CListHead * source, void * first, void * end, int where, void * reference) {
    ASSERT(list->offset != LIST_OFFSET_UNSET);
    ASSERT(list->offset == source->offset);
    ASSERT(where == LIST_LINK_AFTER || where == LIST_LINK_BEFORE);
    ASSERT(list != source);
    if (!first || first == end)
        return;

    CListLink * firstLink = IList::LinkOf(source, first);
    CListLink * endLink = end ? IList::LinkOf(source, end) : &source->terminator;
    // The end is exclusive: from A B C D, first B and end D move B and C.
    CListLink * lastLink = endLink->prev;
    ASSERT(firstLink->prev != firstLink);
    ASSERT(endLink->prev != endLink);
    ASSERT(lastLink != &source->terminator);

    // The reference is checked before the source changes, so a failed check leaves both intact.
    CListLink * ref = reference ? IList::LinkOf(list, reference) : &list->terminator;
    ASSERT(ListLinkOffset(ref) == list->offset);

    // The gap is closed before the splice, which overwrites the run's outer links. lastLink->next
    // may be the source's tagged end word, and copying it keeps the source properly terminated.
    CListLink * before = firstLink->prev;
    before->next = lastLink->next;
    endLink->prev = before;
    IList::Splice(where == LIST_LINK_AFTER ? ref : ref->prev, firstLink, first, lastLink, list->offset);
}
