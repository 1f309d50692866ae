// The item messages as the game server sends them, through the game connection's tables: a whole
// item session against a reviewed model dump and notification list, and the handlers' edge cases.
#include "ItCliTestSupport.h"
#include "Support/TestLog.h"
#include "Base/rtl/Time.h"
#include "Const/ConstItem.h"
#include "Engine/Agent/AgAgent.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// Encodes server messages field by field, feeds them to the client and compares what Take returns,
// and often the text of ItCliDevDump, with expected lines. The small helpers make one message
// each, and Build strings them together into the starting model that many of the tests share.
// Those tests then call Take once to drop the notifications of the setup, so that later
// expectations cover their own messages alone. Order inside a Feed matters: inventories come
// before their bags, and items and bags before placements. Bags are addressed by wire id in most
// messages but by index in notifications, where equipment is index 21.
constexpr uint32_t OWN = 1;
constexpr uint32_t HERO = 2;

Bytes Inventory(uint32_t owner, uint32_t passive) {
    return ItMsg(327, {GmdU16(owner), GmdU8(passive)});
}

// `wire` is the id by which later messages name the bag, while `position` is its place in the
// inventory. An `item` of 0 means that no item provides the bag.
Bytes NewBag(uint32_t owner, uint32_t kind, uint32_t position, uint32_t wire, uint32_t slots, uint32_t item = 0) {
    return ItMsg(322, {GmdU16(owner), GmdU8(kind), GmdU8(position), GmdU16(wire), GmdU8(slots), GmdU32(item)});
}

// An update without details, for codes 354 and 355. The file is 1000 plus the item id, so item 16
// shows as file=1016 in the dumps.
Bytes Update(uint32_t code, uint32_t item, uint32_t type, uint32_t flags = 0) {
    return ItMsg(code, {GmdU32(item), GmdU32(1000 + item), GmdU8(type), GmdU8(0), GmdU16(0), GmdU16(0), GmdU8(0),
                        GmdU32(flags), GmdU32(0)});
}

// Starts with the fields of Update and goes on with the details: quantity, encoded name and
// modifiers.
Bytes WithDetails(uint32_t code, uint32_t item, uint32_t type, uint32_t flags, uint32_t quantity,
                  const Words & mods = {}) {
    // The modifiers travel as a count byte followed by their words, joined into one field here.
    // The count has 8 bits, so a list can have at most 255 words.
    Bytes group = GmdU8(uint32_t(mods.size()));
    for (uint32_t word : mods) {
        const Bytes field = GmdU32(word);
        group.insert(group.end(), field.begin(), field.end());
    }
    return ItMsg(code, {GmdU32(item), GmdU32(1000 + item), GmdU8(type), GmdU8(0), GmdU16(0), GmdU16(0), GmdU8(0),
                        GmdU32(flags), GmdU32(0), GmdU32(50), GmdU32(quantity), ItEncoded(1000), group});
}

// Codes 321, 334 and 343 share this layout; `bag` is a wire id, not an index.
Bytes Place(uint32_t code, uint32_t owner, uint32_t item, uint32_t bag, uint32_t slot) {
    return ItMsg(code, {GmdU16(owner), GmdU32(item), GmdU16(bag), GmdU8(slot)});
}

// The meaning of the word depends on the code: an amount of gold for 323, 324 and 338, an item id
// for 336 and 340.
Bytes OwnerWord(uint32_t code, uint32_t owner, uint32_t value) {
    return ItMsg(code, {GmdU16(owner), GmdU32(value)});
}

Bytes Words2(uint32_t code, uint32_t a, uint32_t b) {
    return ItMsg(code, {GmdU32(a), GmdU32(b)});
}

class ItCliMessages : public ItCliTest {
protected:
    // Both clocks are pinned: the calendar clock to one day after the epoch (86400 seconds of
    // 10000000 ticks), and the timer clock to 0, so that an assignment of 2 seconds falls due at
    // exactly 2000.
    ItCliMessages() {
        TimeSetThreadClock(0, TIME_EPOCH_FILETIME + 86400 * 10000000ull);
        AgTimerRun(AG_CLOCK_AUTH, 0);
    }

    // Both inventories with every bag kind and a few items in them.
    void Build() {
        // Item 16 gets neither details nor a place, which leaves the tests an item to hold, place
        // or be refused. The slots of bag 101 hold 14, 10 and 15 in that order, and the removals
        // expected later depend on it.
        ASSERT_TRUE(Feed({Inventory(OWN, 0), Inventory(HERO, 1),
                          WithDetails(357, 10, 3, 0, 1), WithDetails(357, 11, 2, 0, 1), WithDetails(357, 12, 12, 0, 1),
                          WithDetails(357, 13, 2, ITCLI_FLAG_TWO_HANDED, 1), WithDetails(357, 14, 9, 0, 5),
                          WithDetails(357, 15, 43, 0, 1, {647u << 20 | 1}), Update(354, 16, 9),
                          WithDetails(357, 17, 2, 0, 1),
                          NewBag(OWN, 2, 0, 100, 9), NewBag(OWN, 1, 0, 101, 5), NewBag(OWN, 4, 8, 102, 4),
                          NewBag(OWN, 3, 0, 103, 2), NewBag(OWN, 5, 0, 104, 2), NewBag(HERO, 2, 0, 200, 9),
                          Place(321, OWN, 11, 100, 0), Place(321, OWN, 12, 100, 1), Place(321, OWN, 14, 101, 0),
                          Place(321, OWN, 10, 101, 1), Place(321, OWN, 15, 101, 2), Place(321, OWN, 13, 102, 0),
                          Place(321, HERO, 17, 200, 0)}));
    }
};

// The book number is the server's: one beyond the book table fetches no pages and is logged.
TEST_F(ItCliMessages, ABookNumberBeyondTheTableIsRefused) {
    // Must exist before the Feed to catch its lines.
    CTestLogLines log;
    // The low bits of modifier 647 carry the book numbers 33, 34 and 1023; two log lines are
    // expected for the three.
    ASSERT_TRUE(Feed({WithDetails(357, 20, 43, 0, 1, {647u << 20 | 33}), WithDetails(357, 21, 43, 0, 1, {647u << 20 | 34}),
                      WithDetails(357, 22, 43, 0, 1, {647u << 20 | 1023})}));
    EXPECT_EQ(log.Lines().size(), 2u);
    // A refused book number does not refuse the item that carries it.
    EXPECT_TRUE(ItCliItemExists(21));
    EXPECT_TRUE(ItCliItemExists(22));
}

TEST_F(ItCliMessages, ASessionBuildsTheModel) {
    Build();
    Take();
    // Later messages build on earlier ones: 334 needs the bag that 329 makes out of item 10, and
    // 348 commits the two entries that 347 left pending.
    ASSERT_TRUE(Feed({
        ItMsg(329, {GmdU16(OWN), GmdU8(1), GmdU16(105), GmdU8(3), GmdU32(10)}),  // container 10 becomes bag 1
        Place(334, OWN, 14, 105, 0),
        ItMsg(341, {GmdU16(OWN), GmdU32(13), GmdU32(15)}),
        ItMsg(330, {GmdU16(OWN), GmdU8(1), GmdU32(13), GmdU32(12)}),
        ItMsg(331, {GmdU16(OWN), GmdU8(1)}),
        OwnerWord(340, OWN, 16),
        OwnerWord(323, OWN, 1000), OwnerWord(338, OWN, 250), OwnerWord(324, OWN, 500),
        ItMsg(347, {GmdU32(11), GmdU32(1), GmdU32(2), GmdU32(0)}),
        ItMsg(347, {GmdU32(14), GmdU32(3), GmdU32(4), GmdU32(0)}),
        ItMsg(348, {GmdU8(0), GmdU8(7)}),
    }));
    // In the swap of 13 and 15 both leave their slots before either is added, so neither finds its
    // target taken. Message 338 subtracts: 1000 less 250 gives the second gold line, 750. Item 12
    // ends with mask 3 because it was in set 0 already and now joins set 1. Message 340, which
    // makes 16 the held item, posts no line.
    EXPECT_EQ(Take(), (Lines{"REMOVED 1 10 0 1", "BAG_ADDED 1 1 10", "REMOVED 1 14 0 0", "ADDED 1 14 1 0",
                             "REMOVED 1 13 8 0", "REMOVED 1 15 0 2", "ADDED 1 13 0 2", "ADDED 1 15 8 0",
                             "MASK 1 13 2", "MASK 1 12 3", "SET_CHANGED 1 1", "ACTIVE_SET 1 1",
                             "EQUIPPED 1 11 0 0", "EQUIPPED 1 12 1 0", "GOLD 1 1000", "GOLD 1 750",
                             "STORAGE_GOLD 1 500", "MARKET 0 2"}));
    // A placed item on a market list is replaced: it leaves its bag and the list first.
    ASSERT_TRUE(Feed({Update(355, 14, 9)}));
    EXPECT_EQ(Take(), (Lines{"REMOVED 1 14 1 0", "MARKET 0 1"}));
    ASSERT_TRUE(Feed({ItMsg(312, {GmdU32(15), GmdU16(40), ItFloat(2.0f)})}));
    EXPECT_NE(ItCliDevDump().find("assigned 15 to 40"), std::string::npos);
    // No timer runs after this, yet the dump at the end has no assigned line: this message ends
    // the assignment.
    ASSERT_TRUE(Feed({ItMsg(349, {GmdU32(15), GmdU16(41)})}));
    EXPECT_EQ(Take(), (Lines{}));
    // The three branches of 353: a = b, a destroyed held item without a, a destroyed set item with a.
    ASSERT_TRUE(Feed({Words2(353, 7, 7), Words2(353, 0, 16), Words2(353, 5, 12)}));
    // Item 12 is taken out of equipment and both sets before DESTROYED is posted, and S353 follows
    // last. Set 1 falls back from 13 to the equipped 11, so the mask of 13 drops from 2 to 0, that
    // of 11 grows from 1 to 3, and that of 12 goes from 3 through 1 to 0.
    EXPECT_EQ(Take(), (Lines{"S353_0F9 7", "EQUIPPED 1 11 0 1", "EQUIPPED 1 12 1 1", "DESTROYED 16",
                             "UNEQUIPPED 1 12 1", "EQUIPPED 1 11 0 1", "REMOVED 1 12 21 1", "MASK 1 13 0",
                             "MASK 1 11 3", "MASK 1 12 1", "SET_CHANGED 1 1", "MASK 1 12 0", "SET_CHANGED 1 0",
                             "DESTROYED 12", "S353 5"}));
    // Client flag 0x4 means placed and 0x2 means details received. The mods count includes the
    // terminator, so item 15 with one modifier shows 2. Item 14 was replaced by a bare update and
    // is back to quantity 1 with no flags. Item 10 counts as placed although no slot holds it,
    // because it provides bag 1.
    EXPECT_EQ(ItCliDevDump(),
              "item 10 file=1010 type=3 flags=0 client=0x6 qty=1 mask=0 slot=0 mods=1 world=0\n"
              "item 11 file=1011 type=2 flags=0 client=0x6 qty=1 mask=3 slot=0 mods=1 world=0\n"
              "item 13 file=1013 type=2 flags=0x200000 client=0x6 qty=1 mask=0 slot=2 mods=1 world=0\n"
              "item 14 file=1014 type=9 flags=0 client=0 qty=1 mask=0 slot=0 mods=0 world=0\n"
              "item 15 file=1015 type=43 flags=0 client=0x6 qty=1 mask=0 slot=0 mods=2 world=0\n"
              "item 17 file=1017 type=2 flags=0 client=0x6 qty=1 mask=0 slot=0 mods=1 world=0\n"
              "inventory 1 own gold=750 storage=500 panes=1 active=1 held=0\n"
              "  bag 0 kind=1 index=0 wire=101 provider=0 used=1 slots=5\n"
              "    [2] 13\n"
              "  bag 1 kind=1 index=1 wire=105 provider=10 used=0 slots=3\n"
              "  bag 5 kind=5 index=5 wire=104 provider=0 used=0 slots=2\n"
              "  bag 6 kind=3 index=6 wire=103 provider=0 used=0 slots=2\n"
              "  bag 8 kind=4 index=8 wire=102 provider=0 used=1 slots=4\n"
              "    [0] 15\n"
              "  equipment kind=2 index=21 wire=100 provider=0 used=1 slots=9\n"
              "    [0] 11\n"
              "  set 0 11 0\n"
              "  set 1 11 0\n"
              "inventory 2 passive gold=0 storage=0 panes=0 active=0 held=0\n"
              "  equipment kind=2 index=21 wire=200 provider=0 used=1 slots=9\n"
              "    [0] 17\n"
              "market 0 value=7\n"
              "  11 1 2\n");
}

TEST_F(ItCliMessages, RefusedAndIgnoredMessagesChangeNothing) {
    Build();
    Take();
    // The dump is compared as well as the notifications, since a change to the model need not post
    // one.
    const std::string before = ItCliDevDump();
    // Feed must still succeed: these messages are well formed, and it is their handlers that turn
    // them down.
    ASSERT_TRUE(Feed({
        ItMsg(319, {GmdU8(2), GmdU32(9)}),                                       // kind other than 3
        OwnerWord(336, OWN, 99),                                                 // unknown item
        ItMsg(335, {GmdU16(OWN), GmdU8(0), GmdU8(0)}),                           // equal positions
        ItMsg(335, {GmdU16(OWN), GmdU8(0), GmdU8(5)}),                           // position above 4
        ItMsg(329, {GmdU16(OWN), GmdU8(21), GmdU16(106), GmdU8(3), GmdU32(10)}), // position above 20
        ItMsg(330, {GmdU16(OWN), GmdU8(4), GmdU32(11), GmdU32(12)}),             // no set 4
        ItMsg(331, {GmdU16(OWN), GmdU8(4)}),
        Place(321, OWN, 16, 100, 0),                                             // slot taken
        Place(321, OWN, 16, 101, 5),                                             // beyond the bag
        Place(321, OWN, 16, 200, 1),                                             // the hero's bag
        Place(334, 9, 16, 101, 3),                                               // no such owner
        ItMsg(341, {GmdU16(OWN), GmdU32(11), GmdU32(11)}),                       // an item with itself
        NewBag(OWN, 1, 0, 110, 4),                                               // position taken
        NewBag(OWN, 2, 0, 111, 9),                                               // a second equipment
        ItMsg(332, {GmdU16(OWN), GmdU16(100), GmdU8(1)}),                        // equipment below two slots
        Inventory(OWN, 1),                                                       // exists already
        ItMsg(315, {GmdU32(CONST_BOOKS), GmdU8(0), ItStr("a"), ItStr("b"), ItStr("c"), ItStr("d")}),
        ItMsg(312, {GmdU32(16), GmdU16(40), ItFloat(1.0f)}),                     // no details yet
        ItMsg(353, {GmdU32(0), GmdU32(0)}),
        ItMsg(351, {GmdU32(3), GmdU32(4)}),
        ItMsg(2, {GmdU8(1), GmdU32(5)}),                                         // trade 2, first field set
    }));
    EXPECT_EQ(Take(), (Lines{}));
    EXPECT_EQ(ItCliDevDump(), before);
}

TEST_F(ItCliMessages, BagsComeAndGo) {
    Build();
    Take();
    // Each step relies on the one before. Item 10 can return to slot 1 of bag 101 because becoming
    // a container emptied that slot, and 337 then removes the new bag that has taken over wire id
    // 105.
    ASSERT_TRUE(Feed({
        ItMsg(329, {GmdU16(OWN), GmdU8(1), GmdU16(105), GmdU8(3), GmdU32(10)}),
        Place(321, OWN, 16, 105, 2),
        Place(343, OWN, 10, 101, 1),           // the container goes back into a slot, its bag detached
        NewBag(OWN, 1, 3, 105, 2),             // the detached bag's wire id: it is freed first
        ItMsg(337, {GmdU16(OWN), GmdU16(105)}),
        ItMsg(326, {GmdU16(OWN), GmdU16(101)}),
        ItMsg(335, {GmdU16(OWN), GmdU8(0), GmdU8(2)}),
        OwnerWord(336, OWN, 15),
        ItMsg(325, {GmdU16(HERO)}),
    }));
    // Item 16 is taken out before its bag goes, and the bag goes before container 10 is back in a
    // slot. Bag 101 moves from index 0 to 2 in the swap, so the removal of 15 reports bag 2.
    // Deleting the hero's inventory posts nothing.
    EXPECT_EQ(Take(), (Lines{"REMOVED 1 10 0 1", "BAG_ADDED 1 1 10", "ADDED 1 16 1 2", "REMOVED 1 16 1 2",
                             "BAG_REMOVED 1 1", "ADDED 1 10 0 1", "BAG_ADDED 1 3 0", "BAG_REMOVED 1 3",
                             "COMPACTED 1 0", "BAGS_SWAPPED 1 0 2", "REMOVED 1 15 2 2"}));
    // Item 17 outlives the hero's inventory: it loses its placed flag and keeps its details (0x2).
    // Bag 101 keeps its wire id and contents at its new index 2.
    EXPECT_EQ(ItCliDevDump(),
              "item 10 file=1010 type=3 flags=0 client=0x6 qty=1 mask=0 slot=1 mods=1 world=0\n"
              "item 11 file=1011 type=2 flags=0 client=0x6 qty=1 mask=1 slot=0 mods=1 world=0\n"
              "item 12 file=1012 type=12 flags=0 client=0x6 qty=1 mask=1 slot=1 mods=1 world=0\n"
              "item 13 file=1013 type=2 flags=0x200000 client=0x6 qty=1 mask=0 slot=0 mods=1 world=0\n"
              "item 14 file=1014 type=9 flags=0 client=0x6 qty=5 mask=0 slot=0 mods=1 world=0\n"
              "item 15 file=1015 type=43 flags=0 client=0x2 qty=1 mask=0 slot=0 mods=2 world=0\n"
              "item 16 file=1016 type=9 flags=0 client=0 qty=1 mask=0 slot=0 mods=0 world=0\n"
              "item 17 file=1017 type=2 flags=0 client=0x2 qty=1 mask=0 slot=0 mods=1 world=0\n"
              "inventory 1 own gold=0 storage=0 panes=1 active=0 held=0\n"
              "  bag 2 kind=1 index=2 wire=101 provider=0 used=2 slots=5\n"
              "    [0] 14\n"
              "    [1] 10\n"
              "  bag 5 kind=5 index=5 wire=104 provider=0 used=0 slots=2\n"
              "  bag 6 kind=3 index=6 wire=103 provider=0 used=0 slots=2\n"
              "  bag 8 kind=4 index=8 wire=102 provider=0 used=1 slots=4\n"
              "    [0] 13\n"
              "  equipment kind=2 index=21 wire=100 provider=0 used=2 slots=9\n"
              "    [0] 11\n"
              "    [1] 12\n"
              "  set 0 11 12\n");
}

TEST_F(ItCliMessages, ResizingTakesOutWhatNoLongerFits) {
    Build();
    Take();
    // Shrinks bag 101 from 5 slots to 1. Items 10 and 15 in slots 1 and 2 leave before the resize
    // is announced, while 14 in slot 0 stays.
    ASSERT_TRUE(Feed({ItMsg(332, {GmdU16(OWN), GmdU16(101), GmdU8(1)})}));
    EXPECT_EQ(Take(), (Lines{"REMOVED 1 10 0 1", "REMOVED 1 15 0 2", "BAG_RESIZED 1 0 1"}));
    EXPECT_EQ(ItCliBagGetSize(0), 1u);
    EXPECT_FALSE(ItCliItemIsPlaced(15));
}

TEST_F(ItCliMessages, QuantityRenamesButKeepsTheSingular) {
    Build();
    // Copies the text, because the message may replace the cached strings that the pointers refer
    // to.
    const std::u16string singular(reinterpret_cast<const char16_t *>(ItCliGetContext()->items[14]->cachedSingular.Get()));
    const std::u16string name(reinterpret_cast<const char16_t *>(ItCliGetContext()->items[14]->cachedName.Get()));
    Take();
    // Only the low 16 bits count: 0x10001 gives a quantity of 1. The item had 5 before, so its
    // cached name has to change.
    ASSERT_TRUE(Feed({Words2(316, 14, 0x10001)}));
    const ItCliItem * item = ItCliItemGet(14);
    EXPECT_EQ(item->quantity, 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(item->cachedSingular.Get())), singular);
    EXPECT_NE(std::u16string(reinterpret_cast<const char16_t *>(item->cachedName.Get())), name);
    EXPECT_EQ(Take(), (Lines{"CHANGED 14"}));
}

TEST_F(ItCliMessages, AssignmentTimesAreChecked) {
    Build();
    // `due` is in milliseconds: 2.0 seconds is 2000, and 0.0004 seconds is less than one and
    // becomes 0. Negative times and NaN count as 0, and 1e12 is capped at 0x7fffffff. The checks
    // must precede the conversion, since C++ leaves converting NaN or an out-of-range float to an
    // integer undefined.
    const struct {
        float    seconds;
        uint32_t due;
    } cases[] = {
        {2.0f, 2000}, {0.0004f, 0}, {-3.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e12f, 0x7fffffff},
    };
    for (const auto & c : cases) {
        ASSERT_TRUE(Feed({ItMsg(312, {GmdU32(11), GmdU16(40), ItFloat(c.seconds)})}));
        // A time of 0 ends the assignment at once.
        EXPECT_EQ(ItCliDevDump().find("assigned 11 to 40") != std::string::npos, c.due != 0) << c.seconds;
        if (c.due) {
            // One millisecond early the assignment must still stand; at the due time it must be
            // gone.
            AgTimerRun(AG_CLOCK_AUTH, c.due - 1);
            EXPECT_TRUE(ItCliItemGet(11)->clientFlags & ITCLI_CLIENT_ASSIGNED) << c.seconds;
            AgTimerRun(AG_CLOCK_AUTH, c.due);
            EXPECT_FALSE(ItCliItemGet(11)->clientFlags & ITCLI_CLIENT_ASSIGNED) << c.seconds;
            // Puts the clock back to 0, from which the next case's due time is counted.
            AgTimerRun(AG_CLOCK_AUTH, 0);
        }
    }
}

TEST_F(ItCliMessages, ModifierListsEndAtTheFirstTerminator) {
    ASSERT_TRUE(Feed({WithDetails(357, 20, 9, 0, 1, {587u << 20 | 3 << 8, ITCLI_MOD_END, 592u << 20 | 7 << 8})}));
    // The terminator is kept as the last word and the 592 word behind it is dropped.
    EXPECT_EQ(ItCliItemGet(20)->modifiers, (Words{587u << 20 | 3 << 8, ITCLI_MOD_END}));
    EXPECT_EQ(ItCliItemGetMod587(20), 3u);
    // The lookup falls back to 41; reading past the terminator would have given 7.
    EXPECT_EQ(ItCliItemGetMod592(20), 41u);
}

TEST_F(ItCliMessages, ForwardedMessagesPostTheirPayloads) {
    // Message 359 has to come before 366, whose unused slots still hold its 8 and 9. Message 351
    // posts here because its two words are equal, and 319 because its kind is 3.
    ASSERT_TRUE(Feed({
        ItMsg(313, {GmdU32(4)}), Words2(314, 5, 6), ItMsg(319, {GmdU8(3), GmdU32(8)}),
        ItMsg(344, {GmdU32(1), GmdU8(2), GmdU8(3)}), Words2(351, 9, 9),
        ItMsg(359, {GmdU16(1), GmdU32(2), GmdU16(3), GmdU32(7), GmdU32(8), GmdU32(9)}),
        ItMsg(360, {}), ItMsg(361, {}), ItMsg(362, {}), ItMsg(363, {GmdU8(4)}),
        ItMsg(364, {GmdU16(30), GmdU16(31)}), ItMsg(365, {GmdU8(1), GmdU32(2)}),
        ItMsg(366, {GmdU16(1), GmdU32(2), GmdU16(1), GmdU32(6)}),
        ItMsg(367, {}), ItMsg(368, {}), ItMsg(369, {GmdU8(5)}), ItMsg(320, {GmdU32(1), GmdU16(2), GmdU8(3)}),
    }));
    // 366 carries the three slots of its record: the two after its one value are the last message's.
    EXPECT_EQ(Take(), (Lines{"S313 4", "S314 5 6", "S319 0 8", "S344 1 2 3", "S351 9", "S359 1 2 7 8 9", "S360",
                             "S361", "S362", "S363 4", "AvItemExpectRelease(30, 31)", "S365 1 2", "S366 1 2 6 8 9",
                             "S367", "S368", "S369 5"}));
}

TEST_F(ItCliMessages, BookTextsAndFilesAreStored) {
    // The texts are stored under book 2 with the number 3. Item 21 leads to them through the 2 in
    // its 647 modifier.
    ASSERT_TRUE(Feed({ItMsg(315, {GmdU32(2), GmdU8(3), ItStr("ab"), ItStr(""), ItStr("abcdefg"), ItStr("z")}),
                      WithDetails(357, 21, 43, 0, 1, {647u << 20 | 2})}));
    const uint16_t * texts[4];
    ASSERT_TRUE(ItCliItemLookupMod647(21, 3, texts));
    EXPECT_EQ(texts[0][0], 'a');
    // An empty text comes back as a readable, zero-terminated string, not as a null pointer.
    EXPECT_EQ(texts[1][0], 0);
    EXPECT_EQ(texts[2][6], 'g');
    // The number asked for must match the stored one: 3 is found, 4 is not.
    EXPECT_FALSE(ItCliItemLookupMod647(21, 4, texts));
}

} // namespace
