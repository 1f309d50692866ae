// The frame tree: each frame's parent, its children in child and sibling order, the lookup of
// children by child id and by name, and the popup and overlay sets.
#include "Engine/Frame/FrChildIndex.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"

#include <cstring>

using IFrame::CFrame;
using IFrame::CRelation;

namespace IFrame {
namespace {

// Keeps the frame tree: a child list and a sibling list per parent, tables for lookups by child id
// and name, and ordered sets of popups and overlays. RelationEnter must come before
// RelationJoinSets, because the sets reach the frame through its relation. Leaving runs the other
// way, RelationLeaveSets and then RelationRemove, which asserts that no children and no set
// entries remain. Activate governs the popup order and tells popups when they gain or lose
// activation. The public calls at the end translate ids and walk the same lists.
constexpr uint32_t TOOLTIP_ID = 0xFFFFFFFFu;
constexpr uint32_t DRAG_IMAGE_ID = 0xFFFFFFFEu;

// A popup's or an overlay's entry; the set's entry list is its order.
struct CMember {
    CHashLink  link;
    // Points into the frame, so the entry has to go before the frame does.
    CRelation * relation;
};

struct CTables {
    THashTable<CRelation> ids{&CRelation::idLink, 64};      // every frame by its key; first entry: the root
    THashTable<CRelation> names{&CRelation::nameLink, 64};
    THashTable<CMember>   popups{&CMember::link};            // back to front
    THashTable<CMember>   overlays{&CMember::link};          // creation order
    CChildIndex           children;                          // what lookups by child id read
    // Lets FrGetChild serve parent 0 without fetching the root frame.
    FrameId               rootId = 0;

    // Lookups by child id and name are the UI's most frequent calls: chains stay short.
    CTables() { ids.growthLimit = names.growthLimit = 0x100000; }
};

// Inlined: every lookup goes through it.
[[gnu::always_inline]] inline CTables & Tables() {
    static CTables s_tables;
    return s_tables;
}

// Hashes the address, not the record's contents, so a relation must stay in place while a table
// holds it.
uint32_t PointerHash(const CRelation * relation) {
    return HashBytes(&relation, sizeof(relation));
}

// Hashed over the parent pointer's bytes, then the second word's: no padding in between. The
// pointer's part is the parent's seed and the start of the next step its mix, so a lookup
// hashes only the word, its first byte with one table look-up.
uint32_t KeyHash(const CRelation * parent, uint32_t word) {
    uint8_t bytes[sizeof(word)];
    std::memcpy(bytes, &word, sizeof(word));
    // The root has no parent and thus no cached seed or mix; both are worked out here.
    const uint32_t seed = parent ? parent->keySeed : PointerHash(nullptr);
    const uint32_t mix = parent ? parent->keyMix : HashStepMix(seed);
    return HashBytesFrom(HashStep(seed, mix, bytes[0]), bytes + 1, sizeof(bytes) - 1);
}

CMember * FindMember(const THashTable<CMember> & set, const CRelation * relation) {
    return set.Find(PointerHash(relation), [&](const CMember & m) { return m.relation == relation; });
}

void AddMember(THashTable<CMember> & set, CRelation * relation) {
    auto * member = new CMember{{}, relation};
    HashInsert(&set, member, PointerHash(relation));
}

// Unlinks before deleting, since the links live inside the member.
void RemoveMember(THashTable<CMember> & set, CMember * member) {
    ASSERT(member);
    HashRemove(&set, member);
    delete member;
}

bool IsRootChild(const CFrame * frame, uint32_t childId) {
    const CFrame * parent = frame->Parent();
    // A parent that has no parent itself is the root. The same child id deeper in the tree does
    // not count.
    return parent && !parent->Parent() && frame->msg.childId == childId;
}

bool IsTooltip(const CFrame * frame) {
    return IsRootChild(frame, TOOLTIP_ID);
}

bool IsDragImage(const CFrame * frame) {
    return IsRootChild(frame, DRAG_IMAGE_ID);
}

// Moves a popup's entry directly behind `behind` in the popup order (to the front for null).
void PlaceInFront(CMember * member, CMember * behind) {
    THashTable<CMember> & popups = Tables().popups;
    // The list runs back to front, so linking before null, at its tail, means the front.
    ListLink(&popups.entries, member, behind ? LIST_LINK_AFTER : LIST_LINK_BEFORE, behind);
}

CMember * Frontmost() {
    return static_cast<CMember *>(ListPrev(&Tables().popups.entries, nullptr));
}

CMember * Behind(const CMember * member) {
    return static_cast<CMember *>(ListPrev(&Tables().popups.entries, member));
}

// Deactivates the frontmost popup, brings `record` forward by its kind's rule and activates it.
void Activate(CMember * record) {
    // The front popup is told even if it is `record` itself, which then gets 0 followed by 1. For
    // a null record this is all that happens.
    if (CMember * front = Frontmost())
        FrMsgSendInternal(front->relation->frame, FR_MSG_ACTIVATE, 0, 0);
    if (!record)
        return;
    CFrame * frame = record->relation->frame;
    bool moved = false;
    // Read after the message above, whose handler may have changed the popup order.
    CMember * front = Frontmost();
    if (IsTooltip(frame)) {
        if (record != front) {
            PlaceInFront(record, nullptr);
            moved = true;
        }
    } else if (IsDragImage(frame)) {
        CMember * behind = front ? Behind(front) : nullptr;
        if (behind && !IsDragImage(behind->relation->frame)) {
            PlaceInFront(behind, nullptr);
            moved = true;
        }
    } else {
        CMember * first = front;
        // Ordinary popups stay behind tooltips and drag images. With A, B, tooltip from back to
        // front, activating A finds B here and gives B, A, tooltip.
        while (first && (IsTooltip(first->relation->frame) || IsDragImage(first->relation->frame)))
            first = Behind(first);
        // `record` is an ordinary popup in this list, so the walk stops at it at the latest.
        ASSERT(first);
        if (first != record) {
            PlaceInFront(record, first);
            moved = true;
        }
    }
    // The handler may destroy the popup and its entry, so nothing after this may read `record` or
    // `frame`.
    FrMsgSendInternal(frame, FR_MSG_ACTIVATE, 1, 0);
    if (moved)
        DrawOrderChanged();
}

void InsertSibling(CRelation * parent, CRelation * relation) {
    CRelation * after = parent->siblings.Head();
    // Passing equal keys puts a newcomer behind them: key 0 into 0, 0, 5 becomes the third. If no
    // larger key exists, `after` ends as null and the frame goes last.
    while (after && after->orderKey <= relation->orderKey)
        after = parent->siblings.Next(after);
    ListLink(&parent->siblings, relation, LIST_LINK_BEFORE, after);
}

uint32_t s_drawOrderChanges;

} // namespace

void DrawOrderChanged() {
    ++s_drawOrderChanges;
    CacheInvalidateDrawOrder();
    MouseInvalidate();
}

// A running count to compare with an earlier reading; it wraps, so only a difference tells
// something.
uint32_t DrawOrderChanges() {
    return s_drawOrderChanges;
}

// Last in child order, which the order keys do not affect.
CFrame * CFrame::LastChild() const {
    const CRelation * last = relation.children.Tail();
    return last ? last->frame : nullptr;
}

void RelationEnter(CFrame * frame, CFrame * parent, const wchar_t name[]) {
    CTables & tables = Tables();
    CRelation & relation = frame->relation;
    relation.frame = frame;
    relation.id = frame->msg.id;
    relation.childId = frame->msg.childId;
    // Hash 0 stands for no name; a null and an empty name are treated alike.
    relation.nameHash = name && *name ? StrHashIW(name) : 0;
    // Seed and mix must be ready before a child enters, because the child's keys are built from
    // them.
    relation.keySeed = PointerHash(&relation);
    relation.keyMix = HashStepMix(relation.keySeed);
    if (!parent) {
        // The root has to enter first, while the table is still empty.
        ASSERT(tables.ids.Empty());
        tables.rootId = relation.id;
    } else {
        relation.parent = &parent->relation;
        tables.children.Insert(relation.parent->id, relation.childId, relation.id);
        ListLinkTail(&parent->relation.children, &relation);
        InsertSibling(relation.parent, &relation);
    }
    // Comes after the parent is set, since the key is made from parent and child id.
    HashInsert(&tables.ids, &relation, KeyHash(relation.parent, relation.childId));
    if (relation.nameHash) {
        const uint32_t hash = KeyHash(relation.parent, relation.nameHash);
        const CRelation * parentRelation = relation.parent;
        const uint32_t nameHash = relation.nameHash;
        // The first child to enter with a name keeps it. A later one with the same name under that
        // parent stays out of the table.
        if (!tables.names.Find(hash, [&](const CRelation & r) { return r.parent == parentRelation && r.nameHash == nameHash; }))
            HashInsert(&tables.names, &relation, hash);
    }
}

void RelationRemove(CFrame * frame) {
    CTables & tables = Tables();
    CRelation & relation = frame->relation;
    // Children have to leave first, because their relations point to this one.
    ASSERT(relation.children.Empty() && relation.siblings.Empty());
    ASSERT(!FindMember(tables.popups, &relation) && !FindMember(tables.overlays, &relation));
    if (relation.parent) {
        ListRemove(&relation.parent->children, &relation);
        ListRemove(&relation.parent->siblings, &relation);
        // The index is keyed by the parent's id, so this has to precede the clearing of `parent`
        // below.
        tables.children.Remove(relation.parent->id, relation.childId, relation.id);
    } else {
        tables.rootId = 0;
    }
    HashRemove(&tables.ids, &relation);
    // Runs for unnamed frames too and so relies on HashRemove accepting an entry that is in no
    // table.
    HashRemove(&tables.names, &relation);
    relation.parent = nullptr;
}

void RelationJoinSets(CFrame * frame) {
    ASSERTMSG((frame->style & (FR_STYLE_POPUP | FR_STYLE_OVERLAY)) != (FR_STYLE_POPUP | FR_STYLE_OVERLAY),
              "A frame cannot be both a popup and an overlay.");
    CTables & tables = Tables();
    if (frame->style & FR_STYLE_POPUP) {
        AddMember(tables.popups, &frame->relation);
        // The entry must be in the set already, as Activate reorders the list it is in. Overlays
        // are not activated.
        Activate(FindMember(tables.popups, &frame->relation));
    } else if (frame->style & FR_STYLE_OVERLAY) {
        AddMember(tables.overlays, &frame->relation);
    }
}

void RelationLeaveSets(CFrame * frame) {
    CTables & tables = Tables();
    if (frame->style & FR_STYLE_POPUP) {
        CMember * member = FindMember(tables.popups, &frame->relation);
        ASSERT(member);
        // The successor is activated while this entry is still listed, so the leaving popup gets
        // its deactivation. With A, B from back to front and B leaving, B gets 0, A moves to the
        // front and gets 1, then B is removed. A lone popup has nothing behind it and is just
        // deactivated.
        if (member == Frontmost())
            Activate(Behind(member));
        // Looked up again, because handlers run by Activate may have changed the set.
        RemoveMember(tables.popups, FindMember(tables.popups, &frame->relation));
    } else if (frame->style & FR_STYLE_OVERLAY) {
        RemoveMember(tables.overlays, FindMember(tables.overlays, &frame->relation));
    }
}

CFrame * RelationFindByName(const CFrame * parent, uint32_t nameHash) {
    const CRelation * parentRelation = &parent->relation;
    // Names are compared by hash alone, so two names with one hash count as the same.
    const CRelation * found = Tables().names.Find(KeyHash(parentRelation, nameHash), [&](const CRelation & r) {
        return r.parent == parentRelation && r.nameHash == nameHash;
    });
    return found ? found->frame : nullptr;
}

CFrame * RelationFindById(const CFrame * parent, uint32_t childId) {
    const FrameId found = Tables().children.Find(parent->msg.id, childId);
    return found ? FrMsgGetFrame(found) : nullptr;
}

namespace {

CFrame * FrameOf(const CMember * member) {
    return member ? member->relation->frame : nullptr;
}

CFrame * NextMember(const THashTable<CMember> & set, const CFrame * frame) {
    // Finds the frame's entry by hash and steps on from there; the frame must be in the set.
    return FrameOf(set.Next(FindMember(set, &frame->relation)));
}

} // namespace

CFrame * PopupFirst() {
    return FrameOf(Tables().popups.Head());
}

CFrame * PopupNext(const CFrame * popup) {
    return NextMember(Tables().popups, popup);
}

CFrame * OverlayFirst() {
    return FrameOf(Tables().overlays.Head());
}

CFrame * OverlayNext(const CFrame * overlay) {
    return NextMember(Tables().overlays, overlay);
}

} // namespace IFrame

namespace {

CFrame * ParentOrRoot(FrameId parent) {
    if (parent)
        return FrMsgGetFrame(parent);
    CFrame * root = IFrame::Root();
    ASSERT(root);
    return root;
}

FrameId IdOf(const CRelation * relation) {
    return relation ? relation->frame->msg.id : 0;
}

} // namespace

FrameId FrGetParent(FrameId frame) {
    const CFrame * parent = FrMsgGetFrame(frame)->Parent();
    return parent ? parent->msg.id : 0;
}

FrameId FrGetChild(FrameId parent, uint32_t childId) {
    const IFrame::CTables & tables = IFrame::Tables();
    // A child in the index means a live parent: children leave the tree before their parent.
    if (const FrameId found = tables.children.Find(parent ? parent : tables.rootId, childId))
        return found;
    // Reached when nothing was found; called for its check of the parent id, its result being
    // unused.
    ParentOrRoot(parent);
    return 0;
}

uint32_t FrGetChildId(FrameId frame) {
    return FrMsgGetFrame(frame)->msg.childId;
}

FrameId FrGetRelative(FrameId parent, uint32_t mode, FrameId child) {
    const CRelation & p = ParentOrRoot(parent)->relation;
    const CRelation * c = nullptr;
    // These modes step from `child`, which must therefore be linked under this parent. The others
    // ignore it.
    if (mode == 2 || mode == 4 || mode == 5 || mode == 6) {
        ASSERT(child);
        c = &FrMsgGetFrame(child)->relation;
    }
    switch (mode) {
    case 0: return IdOf(p.siblings.Head());
    case 1: return IdOf(p.children.Head());
    case 2: return IdOf(p.siblings.Next(c));
    case 3: return IdOf(p.children.Tail());
    case 4: return IdOf(p.siblings.Prev(c));
    case 5: return IdOf(p.children.Next(c));
    case 6: return IdOf(p.children.Prev(c));
    case 7: return IdOf(p.siblings.Tail());
    default: FATAL("");
    }
}

int FrIsAncestor(FrameId ancestor, FrameId frame) {
    if (!frame)
        return 0;
    const CFrame * a = ParentOrRoot(ancestor);
    // Starts at the frame itself, so a frame counts as its own ancestor; ancestor 0 is the root.
    for (const CFrame * f = FrMsgGetFrame(frame); f; f = f->Parent()) {
        if (f == a)
            return 1;
    }
    return 0;
}

void FrMoveChild(FrameId frame, uint32_t mode, FrameId sibling) {
    CFrame * moving = FrMsgGetFrame(frame);
    CRelation * parent = moving->relation.parent;
    ASSERT(parent);
    CRelation * reference = nullptr;
    if (sibling) {
        reference = &FrMsgGetFrame(sibling)->relation;
        ASSERT(reference->parent == parent);
        ASSERT(reference != &moving->relation);
    }
    // Without a sibling the reference is null: after null is the head of the list, before null its
    // tail. Sibling order stays as it was, and other modes change nothing.
    if (mode == 0)
        ListLink(&parent->children, &moving->relation, LIST_LINK_AFTER, reference);
    else if (mode == 1)
        ListLink(&parent->children, &moving->relation, LIST_LINK_BEFORE, reference);
}

void FrSetOrderKey(FrameId frame, int32_t key) {
    CRelation & relation = FrMsgGetFrame(frame)->relation;
    // An unchanged key must not move the frame behind its equals or invalidate the draw order.
    if (relation.orderKey == key)
        return;
    relation.orderKey = key;
    if (relation.parent) {
        // Taken out and sorted in anew: with keys 1, 5, 9, changing the 1 to 5 puts the frame
        // behind the existing 5.
        ListRemove(&relation.parent->siblings, &relation);
        IFrame::InsertSibling(relation.parent, &relation);
    }
    IFrame::DrawOrderChanged();
}

void FrBringToFront(FrameId frame) {
    const CFrame * f = FrMsgGetFrame(frame);
    // Ends at the nearest popup or at the root. A root outside the popup set yields null below,
    // and Activate then just deactivates the front popup.
    while (f->Parent() && !(f->style & FR_STYLE_POPUP))
        f = f->Parent();
    IFrame::Activate(IFrame::FindMember(IFrame::Tables().popups, &f->relation));
}
