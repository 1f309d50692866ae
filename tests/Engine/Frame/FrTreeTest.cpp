// The frame tree: lookups by child id and name, child and sibling order, popups and overlays.
#include "FrTestSupport.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrMsg.h"
#include "Support/TestAssert.h"

#include <array>
#include <cstring>

namespace {

// Builds small frame trees through the Fr calls and checks them through those calls and in the
// IFrame internals. Child makes the frames, the order helpers flatten the linked tree into id
// vectors that compare in one step, and Activations turns recorded messages into pairs. Popups
// come out back to front, so the last id is the frontmost window. Activations empties the shared
// call log as it reads, so a look covers what happened since the one before, and leaving one out
// changes what the next one sees.
class FrameTree : public CFrameTest {
protected:
    FrameId Child(FrameId parent, uint32_t childId = 0, uint32_t style = 0, const wchar_t name[] = nullptr) {
        return FrCreate(parent, style, childId, FrTestProc(0), 0, name);
    }

    static std::vector<FrameId> Walk(FrameId parent, uint32_t first, uint32_t next) {
        std::vector<FrameId> ids;
        for (FrameId id = FrGetRelative(parent, first, 0); id; id = FrGetRelative(parent, next, id))
            ids.push_back(id);
        return ids;
    }
    // Modes 1, 5, 6 and 7 are first, next, previous and last in child order, which order keys
    // leave alone; modes 0, 2, 4 and 3 are the same steps in sibling order, which the keys sort.
    static std::vector<FrameId> ChildOrder(FrameId parent) { return Walk(parent, 1, 5); }
    static std::vector<FrameId> SiblingOrder(FrameId parent) { return Walk(parent, 0, 2); }

    static std::vector<FrameId> Popups() {
        std::vector<FrameId> ids;
        for (IFrame::CFrame * f = IFrame::PopupFirst(); f; f = IFrame::PopupNext(f))
            ids.push_back(f->msg.id);
        return ids;
    }

    // The FR_MSG_ACTIVATE calls since the last look, as (frame, data) pairs.
    static std::vector<std::pair<FrameId, uintptr_t>> Activations() {
        std::vector<std::pair<FrameId, uintptr_t>> seen;
        for (const FrCall & call : FrTestCallsOf(FR_MSG_ACTIVATE))
            seen.emplace_back(call.frame, call.data);
        FrTestCalls().clear();
        return seen;
    }
};

TEST_F(FrameTree, ChildIdLookupFindsTheOlderChildFirst) {
    const FrameId parent = Child(0);
    const FrameId older = Child(parent, 5);
    const FrameId newer = Child(parent, 5);
    Child(0, 5);  // same id under another parent
    EXPECT_EQ(FrGetChild(parent, 5), older);
    EXPECT_EQ(FrGetChild(parent, 6), 0u);
    EXPECT_EQ(FrGetChildId(newer), 5u);
    EXPECT_EQ(FrGetParent(newer), parent);
    EXPECT_EQ(FrGetParent(parent), 1u);
    EXPECT_EQ(FrGetParent(1), 0u);
    FrDestroy(older);
    EXPECT_EQ(FrGetChild(parent, 5), newer);
    FrDestroy(newer);
    EXPECT_EQ(FrGetChild(parent, 5), 0u);
}

// Many children with repeated ids, through the index's growth and with removals in between: each
// lookup still gives the oldest live child with that id.
TEST_F(FrameTree, ChildIdLookupKeepsTheOldestThroughGrowthAndRemovals) {
    // Parents repeat every 3 frames and ids every 37, so a (parent, id) pair comes back every 111
    // frames and gets eight or nine of the 900.
    const std::array<FrameId, 3> parents{Child(0), Child(0), Child(0)};
    std::vector<std::pair<size_t, FrameId>> made;  // (parent index, frame) with id frame index % 37
    for (uint32_t i = 0; i < 900; ++i) {
        made.emplace_back(i % 3, Child(parents[i % 3], i % 37));
        // Removes frames 1, 6, 11 and so on while others are still being added: i = 4 removes
        // frame 1. The 0 left behind marks it as gone for the search below.
        if (i % 5 == 4) {
            FrDestroy(made[i - 3].second);
            made[i - 3].second = 0;
        }
    }
    for (size_t p = 0; p < parents.size(); ++p) {
        // Id 37 was given to no child, so its lookup must find nothing. For parent 1 and id 1,
        // frame 1 is gone and the oldest left is frame 112, as 112 % 3 and 112 % 37 are both 1.
        for (uint32_t id = 0; id < 38; ++id) {
            FrameId oldest = 0;
            for (size_t i = 0; i < made.size() && !oldest; ++i) {
                if (made[i].first == p && made[i].second && i % 37 == id)
                    oldest = made[i].second;
            }
            EXPECT_EQ(FrGetChild(parents[p], id), oldest) << p << " " << id;
            const IFrame::CFrame * found = IFrame::RelationFindById(FrMsgGetFrame(parents[p]), id);
            EXPECT_EQ(found ? found->msg.id : 0u, oldest) << p << " " << id;
        }
    }
}

// The child-id key: the parent pointer's bytes, then the child id's, without padding; the name
// key likewise with the name hash.
TEST_F(FrameTree, KeysHashTheParentPointerThenTheWord) {
    const FrameId parent = Child(0);
    const FrameId child = Child(parent, 0x1234, 0, L"Panel");
    const IFrame::CRelation & relation = FrMsgGetFrame(child)->relation;
    const IFrame::CRelation * parentRelation = &FrMsgGetFrame(parent)->relation;
    for (const auto & [word, hash] : {std::pair{0x1234u, relation.idLink.hash}, {StrHashIW(L"panel"), relation.nameLink.hash}}) {
        // parentRelation is a pointer, so its sizeof is the pointer's own size: 8 + 4 = 12 bytes
        // on a 64-bit build. Hashing a struct of the two could take in padding and give another
        // value.
        uint8_t key[sizeof(parentRelation) + sizeof(word)];
        std::memcpy(key, &parentRelation, sizeof(parentRelation));
        std::memcpy(key + sizeof(parentRelation), &word, sizeof(word));
        EXPECT_EQ(hash, HashBytes(key, sizeof(key))) << word;
    }
    const IFrame::CRelation * none = nullptr;
    EXPECT_EQ(FrMsgGetFrame(1)->relation.idLink.hash, HashBytes(std::array<uint8_t, sizeof(none) + 4>{}.data(), sizeof(none) + 4));
}

TEST_F(FrameTree, NamesDifferingInCaseFindOnlyTheFirstEvenOnceGone) {
    const FrameId parent = Child(0);
    const FrameId first = Child(parent, 0, 0, L"Panel");
    const FrameId second = Child(parent, 0, 0, L"PANEL");
    Child(parent, 0, 0, L"");  // an empty name is no name
    IFrame::CFrame * p = FrMsgGetFrame(parent);
    EXPECT_EQ(IFrame::RelationFindByName(p, StrHashIW(L"panel")), FrMsgGetFrame(first));
    EXPECT_EQ(IFrame::RelationFindByName(IFrame::Root(), StrHashIW(L"panel")), nullptr);
    // The second frame does not inherit the name when the first goes: it lives on but cannot be
    // found by it.
    FrDestroy(first);
    EXPECT_EQ(IFrame::RelationFindByName(p, StrHashIW(L"panel")), nullptr);
    EXPECT_TRUE(FrIsValid(second));
}

TEST_F(FrameTree, OrderKeysSortSiblingsStably) {
    const FrameId parent = Child(0);
    const FrameId a = Child(parent);
    FrSetOrderKey(a, 5);
    const FrameId b = Child(parent);
    const FrameId c = Child(parent);
    FrSetOrderKey(c, 5);
    // b still has its initial key, which sorts before 5; a and c share 5 and keep their creation
    // order.
    EXPECT_EQ(SiblingOrder(parent), (std::vector<FrameId>{b, a, c}));
    EXPECT_EQ(ChildOrder(parent), (std::vector<FrameId>{a, b, c}));
    EXPECT_EQ(FrGetRelative(parent, 7, 0), c);
    EXPECT_EQ(FrGetRelative(parent, 4, c), a);
    EXPECT_EQ(FrGetRelative(parent, 3, 0), c);
    EXPECT_EQ(FrGetRelative(parent, 6, b), a);

    // Setting the key a frame already has must not move it: putting a back in behind its equals
    // would give b, c, a and count as a draw order change.
    const uint32_t changes = IFrame::DrawOrderChanges();
    FrSetOrderKey(a, 5);
    EXPECT_EQ(IFrame::DrawOrderChanges(), changes);
    EXPECT_EQ(SiblingOrder(parent), (std::vector<FrameId>{b, a, c}));
    FrSetOrderKey(a, 6);
    EXPECT_EQ(IFrame::DrawOrderChanges(), changes + 1);
    EXPECT_EQ(SiblingOrder(parent), (std::vector<FrameId>{b, c, a}));
}

TEST_F(FrameTree, MoveChildModes) {
    const FrameId parent = Child(0);
    const FrameId a = Child(parent), b = Child(parent), c = Child(parent);
    struct Move {
        FrameId frame;
        uint32_t mode;
        FrameId sibling;
        std::vector<FrameId> order;
    };
    // Each row starts from the order the row before it left. Mode 0 puts the frame right after the
    // sibling, or first if there is none; mode 1 puts it right before the sibling, or last. So {a,
    // 0, b} turns a, b, c into b, a, c, and {c, 1, b} turns that into c, b, a. Modes 2 and 7
    // change nothing.
    const Move moves[] = {
        {c, 0, 0, {c, a, b}}, {c, 1, 0, {a, b, c}}, {a, 0, b, {b, a, c}},
        {c, 1, b, {c, b, a}}, {b, 2, 0, {c, b, a}}, {b, 7, c, {c, b, a}},
    };
    for (const Move & m : moves) {
        FrMoveChild(m.frame, m.mode, m.sibling);
        EXPECT_EQ(ChildOrder(parent), m.order) << "move " << m.frame << " mode " << m.mode;
    }
    EXPECT_EQ(SiblingOrder(parent), (std::vector<FrameId>{a, b, c}));
}

TEST_F(FrameTree, AncestorQueries) {
    const FrameId a = Child(0);
    const FrameId b = Child(a);
    EXPECT_EQ(FrIsAncestor(a, b), 1);
    // A frame counts as its own ancestor. 0 is accepted as the ancestor of b, but as the
    // descendant it gives 0.
    EXPECT_EQ(FrIsAncestor(b, b), 1);
    EXPECT_EQ(FrIsAncestor(b, a), 0);
    EXPECT_EQ(FrIsAncestor(0, b), 1);
    EXPECT_EQ(FrIsAncestor(a, 0), 0);
}

TEST_F(FrameTree, PopupActivation) {
    const FrameId older = Child(0, 0, FR_STYLE_POPUP);
    const FrameId newer = Child(0, 0, FR_STYLE_POPUP);
    // Creating popups sends no activation, yet newer already counts as active: the next raise
    // tells it 0 before telling older 1.
    EXPECT_TRUE(Activations().empty());
    EXPECT_EQ(Popups(), (std::vector<FrameId>{older, newer}));

    FrBringToFront(older);
    EXPECT_EQ(Activations(), (std::vector<std::pair<FrameId, uintptr_t>>{{newer, 0}, {older, 1}}));
    EXPECT_EQ(Popups(), (std::vector<FrameId>{newer, older}));

    FrBringToFront(older);
    EXPECT_EQ(Activations(), (std::vector<std::pair<FrameId, uintptr_t>>{{older, 0}, {older, 1}}));

    // Raising a plain frame inside a popup raises the popup around it, and the messages go to that
    // popup, not to inner.
    const FrameId inner = Child(newer);
    FrBringToFront(inner);
    EXPECT_EQ(Activations(), (std::vector<std::pair<FrameId, uintptr_t>>{{older, 0}, {newer, 1}}));

    FrDestroy(newer);
    EXPECT_EQ(Activations(), (std::vector<std::pair<FrameId, uintptr_t>>{{newer, 0}, {older, 1}}));
    EXPECT_EQ(Popups(), (std::vector<FrameId>{older}));

    // With no popup around it, plain only takes activation away: older gets 0, nobody gets 1, and
    // the popup order stays.
    const FrameId plain = Child(0);
    FrBringToFront(plain);
    EXPECT_EQ(Activations(), (std::vector<std::pair<FrameId, uintptr_t>>{{older, 0}}));
    EXPECT_EQ(Popups(), (std::vector<FrameId>{older}));
}

TEST_F(FrameTree, TooltipAndDragImageStayInFront) {
    const FrameId a = Child(0, 0, FR_STYLE_POPUP);
    const FrameId tip = Child(0, 0xFFFFFFFFu, FR_STYLE_POPUP);
    const FrameId b = Child(0, 0, FR_STYLE_POPUP);
    // Creation puts b in front even of the tooltip. Once the tooltip has been raised, a popup
    // raised later stops right behind it.
    EXPECT_EQ(Popups(), (std::vector<FrameId>{a, tip, b}));
    FrBringToFront(tip);
    EXPECT_EQ(Popups(), (std::vector<FrameId>{a, b, tip}));
    FrBringToFront(a);
    EXPECT_EQ(Popups(), (std::vector<FrameId>{b, a, tip}));

    const uint32_t changes = IFrame::DrawOrderChanges();
    // A new drag image goes in directly behind the tooltip, as one draw order change; ordinary
    // popups raised afterwards stop behind both.
    const FrameId drag = Child(0, 0xFFFFFFFEu, FR_STYLE_POPUP);
    EXPECT_EQ(Popups(), (std::vector<FrameId>{b, a, drag, tip}));
    EXPECT_EQ(IFrame::DrawOrderChanges(), changes + 1);
    FrBringToFront(b);
    EXPECT_EQ(Popups(), (std::vector<FrameId>{a, b, drag, tip}));
    FrBringToFront(drag);  // already directly behind the frontmost
    EXPECT_EQ(Popups(), (std::vector<FrameId>{a, b, drag, tip}));
    FrBringToFront(a);
    EXPECT_EQ(Popups(), (std::vector<FrameId>{b, a, drag, tip}));
}

TEST_F(FrameTree, OverlaysKeepCreationOrder) {
    const FrameId first = Child(0, 0, FR_STYLE_OVERLAY);
    const FrameId second = Child(0, 0, FR_STYLE_OVERLAY);
    EXPECT_EQ(IFrame::OverlayFirst(), FrMsgGetFrame(first));
    EXPECT_EQ(IFrame::OverlayNext(FrMsgGetFrame(first)), FrMsgGetFrame(second));
    FrDestroy(first);
    EXPECT_EQ(IFrame::OverlayFirst(), FrMsgGetFrame(second));
}

TEST_F(FrameTree, MisuseAsserts) {
    const FrameId parent = Child(0);
    const FrameId a = Child(parent);
    const FrameId other = Child(0);
    EXPECT_ASSERTS(FrGetRelative(parent, 8, 0));
    // These modes step on from a given frame, so 0 is refused; modes 0, 1, 3 and 7 find an end of
    // the list and need no frame.
    for (uint32_t mode : {2u, 4u, 5u, 6u})
        EXPECT_ASSERTS(FrGetRelative(parent, mode, 0));
    EXPECT_ASSERTS(FrMoveChild(a, 0, other));
    EXPECT_ASSERTS(FrMoveChild(a, 1, a));
    EXPECT_ASSERTS(FrMoveChild(1, 0, 0));

    const TestAssertion both = TestCatchAssert([] { FrCreate(0, FR_STYLE_POPUP | FR_STYLE_OVERLAY, 0, nullptr, 0, nullptr); });
    EXPECT_EQ(both.expression, "A frame cannot be both a popup and an overlay.");
    // The assertion cuts FrCreate short after the new frame was linked in, so it is the root's
    // last child. Its two conflicting style flags are cleared before its created state is set.
    IFrame::CFrame * halfBuilt = IFrame::Root()->LastChild();
    halfBuilt->style = 0;
    IFrame::StateSet(halfBuilt, FR_STATE_CREATED, 0, 0);
}

} // namespace
