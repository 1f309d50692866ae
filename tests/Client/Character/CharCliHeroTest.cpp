// The hero pool, active heroes and their commands.
#include "CharCliTestSupport.h"
#include "AgentView/Composite/Cps.h"
#include "AgentView/Composite/CpsFileBuilder.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Item/ItCliApi.h"
#include "Const/ConstView.h"

#include <cmath>

namespace {

using CharCliHero = CharCliTest;

// Five zero words that AddHero passes as both the parts and the colours, so its heroes start
// without any look.
const uint32_t NO_LOOK[5] = {};

// The 10 + hero word comes back in the logged lines: hero 7 is logged as [7 0 17], hero 3 as [3 0
// 13]. That makes it easy to tell which entry a line was built from.
void AddHero(uint32_t hero, uint32_t disabled = 0) {
    CharCliOnHeroDataAdd(hero, 10 + hero, 1, 2, 900, 901, 1, disabled, 0, NO_LOOK, NO_LOOK, nullptr);
}

TEST_F(CharCliHero, PoolActivationAndCommands) {
    AddHero(7);
    AddHero(3, 1);
    // Adding a hero that the pool already has posts nothing, so the list below has a single
    // HERO_ADDED line for hero 7.
    AddHero(7);
    // Not in the pool, outside the hero table, or already active: ignored.
    CharCliOnHeroActivate(5, 40, 1, 0);
    CharCliOnHeroActivate(70, 40, 1, 0);
    CharCliOnHeroActivate(7, 40, 8, 2);
    // By this call agent 40 already stands for hero 7, and the list below shows no second
    // activation.
    CharCliOnHeroActivate(3, 40, 8, 2);
    EXPECT_EQ(Take(), (Lines{"HERO_ADDED [7 0 17]", "HERO_ADDED [3 0 13]", "HERO_ACTIVATED [7 40 8 2]"}));
    const CharCliHeroEntry * active = CharCliHeroFindByAgent(40);
    ASSERT_NE(active, nullptr);
    // A newly activated hero holds infinity in both coordinates, not 0, which would be an ordinary
    // position.
    EXPECT_TRUE(std::isinf(active->pointX) && std::isinf(active->pointY));
    EXPECT_EQ(CharCliHeroPoolFind(7)->agent, 40u);
    EXPECT_EQ(CharCliHeroIsDisabled(3), 1u);
    EXPECT_EQ(CharCliHeroIsDisabled(7), 0u);
    // Hero 9 is not in the pool, so an answer of 0 does not prove that the hero exists.
    EXPECT_EQ(CharCliHeroIsDisabled(9), 0u);
    // The enumeration goes by hero number, not by arrival: hero 7 was added first but comes
    // second. The caller starts the iterator at 0, and null marks the end.
    uint32_t iterator = 0;
    EXPECT_EQ(CharCliHeroEnumPool(&iterator)->hero, 3u);
    EXPECT_EQ(CharCliHeroEnumPool(&iterator)->hero, 7u);
    EXPECT_EQ(CharCliHeroEnumPool(&iterator), nullptr);
    // 98 reaches a hero that is also a pet, and both tables.
    CharCliOnPetAdd(40, 2, L"Fang", 100, 0, 1);
    Take();
    CharCliOnCommanderMsg98(40, 5);
    // The HERO99 line does not carry the new target 41, so the target is read from the active
    // entry further down.
    CharCliOnCommanderMsg99(40, 41);
    // Agent 41 is neither an active hero nor a pet, so this call and the move of agent 41 below
    // add no line.
    CharCliOnCommanderMsg98(41, 5);
    const AgPosition point = {{1.5f, 2.5f, 77, 0}};
    CharCliOnHeroMoveToPoint(40, &point);
    CharCliOnHeroMoveToPoint(41, &point);
    CharCliOnHeroDisable(7);
    CharCliOnHeroEnable(3);
    CharCliOnHeroEnable(4);
    CharCliOnHeroMsg121(7, 55);
    EXPECT_EQ(Take(), (Lines{"HERO98 [7 40 8 5]", "PET98 [40 5]", "HERO99 [7 40 8 5]", "PET99 [40 41]",
                             "HERO_MOVE [40 " + CharTestFloat(1.5f) + ' ' + CharTestFloat(2.5f) + " 77 0]",
                             "HERO_DISABLED [7 40 17]", "HERO_ENABLED [3 0 13]", "HERO121 [7 40 17]"}));
    EXPECT_EQ(CharCliHeroFindByAgent(40)->target, 41u);
    // Message 121 stores 55 in the pool entry, while its logged line still ends in 17.
    EXPECT_EQ(CharCliHeroPoolFind(7)->modelWord, 55u);
    // The level is given by agent but is kept in the pool entry of the hero which that agent
    // stands for.
    CharCliHeroSetLevel(40, 20);
    EXPECT_EQ(CharCliHeroPoolFind(7)->level, 20u);
    // The removal of the agent's character data deactivates quietly; 117 logs when none.
    CharCliOnAgentCharacterRemove(40);
    CharCliOnHeroDeactivate(40);
    // One line covers both calls, as the second finds no active hero. Its last word is the 5 set
    // by message 98, not the 2 from the activation.
    EXPECT_EQ(Take(), (Lines{"HERO_DEACTIVATED [7 40 8 5]"}));
    EXPECT_EQ(CharCliHeroPoolFind(7)->agent, 0u);
    EXPECT_EQ(CharCliHeroGetActiveCount(), 0u);
    CharCliContextReset();
    EXPECT_EQ(CharCliHeroGetPoolCount(), 0u);
}

TEST_F(CharCliHero, StoredLooksAndNames) {
    const uint32_t parts[5] = {1, 2, 3, 4, 5};
    const uint32_t colours[5] = {6, 7, 8, 9, 10};
    CharCliOnHeroDataAdd(4, 1, 1, 0, 900, 901, 0, 0, 0, parts, colours, L"Ignored");
    CharCliOnHeroDataAdd(5, 1, 1, 0, 900, 901, 0, 1, 33, parts, colours, L"Abcdefghijklmnopqrstuvwxyz");
    const CharCliHeroPoolEntry * plain = CharCliHeroPoolFind(4);
    EXPECT_EQ(plain->parts[4], 5u);
    EXPECT_EQ(plain->colours[0], 6u);
    // Hero 4 came with look 0: its parts and colours were stored, but the name passed with them
    // was not.
    EXPECT_EQ(std::wstring(plain->name), L"");
    const CharCliHeroPoolEntry * looked = CharCliHeroPoolFind(5);
    // Of the 26 letters passed, the first 19 are kept, a to s.
    EXPECT_EQ(std::wstring(looked->name), L"Abcdefghijklmnopqrs");
    // Look 0 clears the parts only.
    EXPECT_TRUE(CharCliHeroStoreLook(5, 0));
    // Hero 6 is not in the pool, so there is no entry to store a look in.
    EXPECT_FALSE(CharCliHeroStoreLook(6, 0));
    EXPECT_EQ(looked->look, 0u);
    EXPECT_EQ(looked->parts[0], 0u);
    // The colours read 0 as well, while the flags and the name stay.
    EXPECT_EQ(looked->colours[4], 0u);
    EXPECT_EQ(looked->flags, 1u);
    EXPECT_EQ(std::wstring(looked->name), L"Abcdefghijklmnopqrs");
}

// The local player wears an item in slot 2, a costume in slot 7 and headgear in slot 8.
TEST_F(CharCliHero, SetAppearanceCopiesWornItemsAndCostumes) {
    constexpr uint32_t COLUMN = 2;  // primary profession 3
    // The sends expected below include hero request 36, which goes out in kind 0 but not in kind
    // 1.
    SetInstanceKind(0);
    const uint32_t none[5] = {};
    CharCliOnHeroDataAdd(9, 1, 1, 0, 900, 901, 0, 0, 0, none, none, nullptr);
    MakeOwn(2, 40);
    CharCliOnProfessionSet(40, 3, 0, 0);
    ItCliInventory * inventory = ItCliInvCreate(40, false);
    ItCliBag * equipment = ItCliBagAlloc();
    ItCliBagSetup(equipment, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, 100, 9, nullptr);
    ItCliInvAddBag(inventory, equipment);
    const uint32_t costume = ConstGetCostumePiece(1, 0, COLUMN);
    const uint32_t headgear = ConstGetCostumeValue2(12, COLUMN);
    // The expected pieces further down are built from costume 1 and headgear value 12, so both
    // reverse lookups must lead back to those numbers first.
    ASSERT_EQ(ConstFindCostume(costume, COLUMN), 1u);
    ASSERT_EQ(ConstFindCostume2(headgear, COLUMN), 12u);
    // Each row is item id, model piece, colour and equipment slot. The first row puts item 11 with
    // piece 300 and colour 0x12 into slot 2.
    const uint32_t worn[][4] = {{11, 300, 0x12, 2}, {12, costume, 0x34, 7}, {13, headgear, 0x56, 8}};
    for (const auto & w : worn) {
        const ItCliUpdate update = {w[0], w[1], 0, 0, w[2], 0, 0, 0, 0};
        bool existed = false;
        ItCliInvPlaceItem(inventory, ItCliItemUpdate(&update, &existed), equipment, w[3]);
    }
    Take();
    Sent();
    // The active player composite of look 0x1234 (its profession 0 is built from profession 3's pieces).
    CCpsFileBuilder file(1);
    CpsTestPlayerLists(file, 1, 3, 0x6c01, 0x6c02);
    const std::vector<uint8_t> data = file.Pack();
    ASSERT_TRUE(CpsDataParse(data.data(), data.size()));
    HCompositePlayer player = CpsCreatePlayer(0, 0, 0x1234, {}, nullptr, nullptr);
    ASSERT_TRUE(player);
    CpsSetActivePlayer(player);
    // Only the test's own handle is closed. The active player composite must outlive it, because
    // the call below still reads look 0x1234 from it.
    HandleClose(player);
    CharCliHeroSetAppearance(9, 3);
    EXPECT_EQ(Sent(), (Lines{"36 9", "92 9 4"}));
    const CharCliHeroPoolEntry * entry = CharCliHeroPoolFind(9);
    EXPECT_EQ(entry->look, 0x1234u);
    // Slot 2 fills part 0. The costume and the headgear are worn too, but do not show before their
    // unlock bits are set.
    EXPECT_EQ(std::vector<uint32_t>(entry->parts, entry->parts + 5), (std::vector<uint32_t>{300, 0, 0, 0, 0}));
    EXPECT_EQ(entry->colours[0], 0x12u);
    EXPECT_EQ(std::wstring(entry->name), L"player2");
    // With both costume bits the costume's pieces and the headgear replace every part.
    CharCliOnUnlockBits(0x50, 0x50);
    CharCliHeroSetAppearance(9, 0);
    // Piece numbers and part numbers differ: piece 3 goes to part 0, and the worn piece 0 to part
    // 3. One worn piece is enough to find costume 1 and, from it, the other three. The headgear
    // takes part 2 with its own colour 0x56.
    const std::vector<uint32_t> pieces = {ConstGetCostumePiece(1, 3, COLUMN), ConstGetCostumePiece(1, 1, COLUMN),
                                          headgear,
                                          ConstGetCostumePiece(1, 0, COLUMN), ConstGetCostumePiece(1, 2, COLUMN)};
    EXPECT_EQ(std::vector<uint32_t>(entry->parts, entry->parts + 5), pieces);
    EXPECT_EQ(std::vector<uint32_t>(entry->colours, entry->colours + 5),
              (std::vector<uint32_t>{0x34, 0x34, 0x56, 0x34, 0x34}));
    // No active composite: look 0 clears the parts.
    CpsReleaseActivePlayer();
    CpsDataParse(nullptr, 0);
    CharCliHeroSetAppearance(9, 0);
    EXPECT_EQ(entry->look, 0u);
    EXPECT_EQ(entry->parts[0], 0u);
    Sent();
}

} // namespace
