// The item requests: each one's checks and the record it hands to its sender.
#include "ItCliTestSupport.h"

#include <functional>

namespace {

// Each test calls request functions and compares the records that reach the sender with the
// expected words, where the first word is the request's code. The fixture fills the bag at
// position 0 with items 5 and 6, leaves the bags at positions 1 and 6 empty, and clears what the
// set-up recorded. Requests only send: the model stays as it was, so the cases of a table all
// start from the same state.
constexpr uint32_t OWN = 1;
constexpr uint32_t HERO = 2;
// Leaves the choice of bag open. A move then looks for a bag with room itself, while request 109
// sends bag id 0.
constexpr uint32_t NONE = UINT32_MAX;  // position -1

class ItCliRequests : public ItCliTest {
protected:
    ItCliRequests() {
        ItCliInventory * own = ItCliInvCreate(OWN, false);
        ItCliInvCreate(HERO, true);
        Bag(own, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, 100, 9);
        m_bag0 = Bag(own, ITCLI_BAG_CARRIED, 0, 101, 2);
        Bag(own, ITCLI_BAG_CARRIED, 1, 102, 3);
        Bag(own, ITCLI_BAG_SPECIAL6, 6, 106, 2);
        ItCliItem * stack = Item(5);
        // The split cases depend on this quantity: 10 may be split off, 11 may not.
        stack->quantity = 10;
        ItCliInvPlaceItem(own, stack, m_bag0, 0);
        ItCliInvPlaceItem(own, Item(6), m_bag0, 1);
        Item(7, 3);  // a container that provides no bag
        // Both calls throw away what building the model produced, so that a test sees only its own
        // requests.
        Take();
        Sent();
    }

    ItCliBag * m_bag0;
};

// Callers give bag positions and the record carries wire ids: position 1 goes out as 102.
// Positions -1 and 21 go out as 0, but position 2, which is valid and has no bag, stops the
// request.
TEST_F(ItCliRequests, EachRequestSendsItsFields) {
    // Record 112 has room for four ids, so these three are followed by a 0.
    const uint32_t items[] = {5, 6, 7};
    // Packed two to a word with the first in the low half: 1 + 389 * 65536 = 25493505. The second
    // word of the record stays 0.
    const uint32_t upgrades[] = {1, 389};
    const struct {
        const char *          name;
        std::function<void()> call;
        Words                 record;  // empty: nothing sent
    } cases[] = {
        {"107", [] { ItCliRequestItemAction107(5); }, {107, 5}},
        {"108", [] { ItCliRequestUseItemOnItem(5, 6, 9); }, {108, 5, 6, 9}},
        {"109 to a bag", [] { ItCliRequestItemToSlot(5, 17, 1, 4); }, {109, 5, 17, 102, 4}},
        {"109 first free", [] { ItCliRequestItemToSlot(5, 3, NONE, 4); }, {109, 5, 3, 0, 4}},
        {"109 none", [] { ItCliRequestItemToSlot(5, 3, 21, 4); }, {109, 5, 3, 0, 4}},
        {"109 no bag there", [] { ItCliRequestItemToSlot(5, 3, 2, 4); }, {}},
        {"111", [] { ItCliRequestItemAction111(6); }, {111, 6}},
        {"112", [&] { ItCliRequestApplyItems(5, 3, items); }, {112, 5, 3, 5, 6, 7, 0}},
        {"113 counts from 1", [] { ItCliRequestItemAction113(7, 2); }, {113, 7, 3}},
        {"114", [] { ItCliRequestItemOnItem114(5, 6); }, {114, 5, 6}},
        {"115", [] { ItCliRequestUseTome(5, 70000); }, {115, 5, 70000}},
        {"118", [] { ItCliRequestItemAction118(5); }, {118, 5}},
        {"121 bag 6", [] { ItCliRequestItemAction121(6); }, {121, 106}},
        {"121 other bag", [] { ItCliRequestItemAction121(1); }, {}},
        {"122", [] { ItCliRequestBagAction122(1, 3); }, {122, 1, 3}},
        {"122 negative", [] { ItCliRequestBagAction122(-1, 3); }, {}},
        {"122 negative value", [] { ItCliRequestBagAction122(1, -3); }, {}},
        {"122 no bag", [] { ItCliRequestBagAction122(4, 3); }, {}},
        {"125", [] { ItCliAgentEquipItem(5, HERO, 6); }, {125, HERO, 5, 6}},
        {"126", [] { ItCliRequestCancel126(); }, {126}},
        {"127", [] { ItCliRequestCancel127(); }, {127}},
        {"128", [] { ItCliRequestCancel128(); }, {128}},
        {"129", [] { ItCliRequestItemAction129(7); }, {129, 7}},
        {"130", [] { ItCliRequestChangeGold(1, 2); }, {130, 1, 2}},
        {"132", [] { ItCliRequestItemAction132(5); }, {132, 5}},
        {"133", [] { ItCliRequest133(4, 5); }, {133, 4, 5}},
        {"134", [] { ItCliAgentItemRequest134(HERO, 6); }, {134, HERO, 6}},
        {"135", [] { ItCliRequestAction135(); }, {135}},
        {"136", [] { ItCliRequestAction136(); }, {136}},
        {"138", [] { ItCliRequest138(8, 13); }, {138, 8, 13}},
        {"139", [] { ItCliAgentRequestTemplate(HERO); }, {139, HERO}},
        {"140", [&] { ItCliAgentSetEquipment(OWN, 339, 2, upgrades, 9, 1, 2); }, {140, OWN, 339, 2, 1 | 389u << 16, 0, 9, 1, 2}},
    };
    for (const auto & c : cases) {
        c.call();
        // Collected after each call, so a record that should not have been sent is blamed on the
        // case that sent it.
        const std::vector<Words> sent = Sent();
        if (c.record.empty())
            EXPECT_TRUE(sent.empty()) << c.name;
        else
            EXPECT_EQ(sent, std::vector<Words>{c.record}) << c.name;
    }
}

// The item stays in slot 0 of bag 0 after the first case has sent its move, which is why moving it
// there counts as its own slot in the next one. With bag 0 full, the open choice ends at bag 102,
// slot 0.
TEST_F(ItCliRequests, MovesSendOnlyWhenTheyMove) {
    const struct {
        const char *          name;
        std::function<bool()> call;
        Words                 record;
    } cases[] = {
        {"move", [] { return ItCliItemMove(5, 1, 2); }, {120, 5, 102, 2}},
        {"move to its own slot", [] { return ItCliItemMove(5, 0, 0); }, {}},
        {"move to the first free bag", [] { return ItCliItemMove(5, NONE, 0); }, {120, 5, 102, 0}},
        {"move where no bag is", [] { return ItCliItemMove(5, 3, 0); }, {}},
        {"split", [] { return ItCliItemSplitMove(5, 10, 1, 0); }, {123, 5, 10, 102, 0}},
        {"split above the stack", [] { return ItCliItemSplitMove(5, 11, 1, 0); }, {}},
        {"split to its own slot", [] { return ItCliItemSplitMove(5, 1, 0, 0); }, {}},
    };
    for (const auto & c : cases) {
        // The returned bool must agree with the sender: true exactly when a record is expected.
        EXPECT_EQ(c.call(), !c.record.empty()) << c.name;
        const std::vector<Words> sent = Sent();
        if (c.record.empty())
            EXPECT_TRUE(sent.empty()) << c.name;
        else
            EXPECT_EQ(sent, std::vector<Words>{c.record}) << c.name;
    }
}

TEST_F(ItCliRequests, NoBagWithRoomMovesNothing) {
    ItCliInventory * own = ItCliInvGet(OWN);
    // Without this bag only the full one at position 0 is left to choose. The bag at position 6
    // has two free slots but is not considered.
    ItCliInvRemoveBag(own, ItCliInvGetBag(own, 1));
    Take();
    EXPECT_FALSE(ItCliItemMove(5, NONE, 0));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ItCliRequests, EquippingABagSendsItsPosition) {
    ItCliItem * container = Item(8, 3);
    ItCliBag * bag = ItCliBagAlloc();
    // The container must provide a bag to be equipped. This one is never added to the inventory,
    // so the test frees it itself once the requests have been made.
    ItCliBagSetup(bag, ITCLI_BAG_CARRIED, 3, 103, 4, container);
    ItCliItemEquipBag(8, 1, 2);
    ItCliItemEquipBag(8, 4, 2);
    // Position 1 holds a bag and goes out as its wire id 102; position 4 is empty and goes out as
    // 0.
    EXPECT_EQ(Sent(), (std::vector<Words>{{131, 8, 102, 2}, {131, 8, 0, 2}}));
    ItCliBagFree(bag);
}

} // namespace
