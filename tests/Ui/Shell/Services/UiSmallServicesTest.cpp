// The shell's account-feature kinds and mission-map kinds over the account and character clients
// as their messages fill them, and the forwarders' value lists.
#include "Client/Account/AcctCli.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstMission.h"
#include "Support/GameModelBench.h"
#include "Support/TestAssert.h"
#include "Ui/Shell/Services/UiAccountFeature.h"
#include "Ui/Shell/Services/UiServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Its kind is 5 when bits 20-22 of word 3 (bits 116-118) are all found across the two location
// sets, otherwise 10.
constexpr uint32_t MAP_BY_LOCATION = 38;
// Bit 11 of word 2 in the done bits: 75 / 32 = 2, 75 % 32 = 11.
constexpr uint32_t QUEST = 75;

std::string NoLines(uint32_t, const void *) {
    return {};
}

class UiSmallServices : public testing::Test {
protected:
    // Goes in through the account client's message handler, so a count read later is what the
    // client made of the record. What is left of a feature is `value` less `used`.
    void Feature(uint32_t id, uint32_t value, uint32_t used) {
        const uint32_t record[4] = {0, id, value, used};
        AcctCliOnFeatureSet(record, nullptr);
    }
    // Location sets 1A and 1B as the character's progress message sets them.
    static void Locations(const std::vector<uint32_t> & first, const std::vector<uint32_t> & second) {
        // The handler takes sizes in bytes, hence four per word; the remaining three sets are
        // passed empty.
        CharCliOnProgressBitsSet(uint32_t(first.size() * 4), first.data(), uint32_t(second.size() * 4), second.data(), 0,
                                 nullptr, 0, nullptr, 0, nullptr);
    }

    // gtest builds a new fixture object for each test, so each test gets its own bench.
    CGameModelBench m_bench{NoLines};
};

} // namespace

TEST_F(UiSmallServices, AccountFeatureKinds) {
    Feature(2, 10, 3);   // 7 left
    Feature(44, 5, 0);   // 5 left
    Feature(3, 4, 1);
    Feature(45, 2, 2);
    Feature(36, 9, 0);
    struct Case {
        uint32_t feature, kind;
    };
    // Several ids may share a kind, as 2 and 44 do; ids that belong to none, 0 and 0xFFFFFFFF
    // among them, give 5.
    for (const Case c : {Case{5, 0}, Case{36, 1}, Case{4, 2}, Case{2, 3}, Case{44, 3}, Case{3, 4}, Case{45, 4},
                         Case{1, 5}, Case{0, 5}, Case{0xFFFFFFFF, 5}})
        EXPECT_EQ(UiAccountFeatureKindOf(c.feature), c.kind) << c.feature;
    // A kind's count sums what is left of its features: (10 - 3) + (5 - 0) = 12 here, (4 - 1) + (2
    // - 2) = 3 for the next kind.
    EXPECT_EQ(UiAccountFeatureGetCount(UI_FEATURE_KIND_3), 12u);
    EXPECT_EQ(UiAccountFeatureGetCount(UI_FEATURE_KIND_4), 3u);
    EXPECT_EQ(UiAccountFeatureGetCount(UI_FEATURE_KIND_1), 9u);
    // Feature 5, the one id seen above with kind 0, was never set, so nothing is counted.
    EXPECT_EQ(UiAccountFeatureGetCount(UI_FEATURE_KIND_0), 0u);
    const TextId names[] = {2076, 78987, 2077, 2074, 2075};
    for (uint32_t kind = 0; kind < 5; ++kind)
        EXPECT_EQ(UiAccountFeatureGetNameText(kind), names[kind]);
    EXPECT_ASSERTS(UiAccountFeatureGetNameText(UI_FEATURE_KIND_NONE));
    EXPECT_ASSERTS(UiAccountFeatureGetCount(UI_FEATURE_KIND_NONE));
}

TEST_F(UiSmallServices, MissionMapKinds) {
    // Word 3's bits 20-22: 0x700000; an array of 3 words counts as holding none.
    const std::vector<uint32_t> none, all = {0, 0, 0, 0x700000}, twoBits = {0, 0, 0, 0x300000},
                                 third = {0, 0, 0, 0x400000}, short3 = {0, 0, 0x700000};
    // A copy of map 39's record, altered so that the map is hidden (kind 10) until its quest is
    // done; the constant table stays as it is.
    ConstMission hiding = *ConstGetMission(MAP_BY_LOCATION + 1);
    hiding.region = 4;
    hiding.flags = 0x100;
    hiding.uiValue2 = QUEST;
    hiding.type = 7;
    const uint32_t hidingMap = MAP_BY_LOCATION + 1;
    // Three words, just enough to hold bit 75; a quest from 96 on lies past the end.
    std::vector<uint32_t> questDone(QUEST / 32 + 1);
    questDone[QUEST / 32] = 1u << QUEST % 32;
    struct Case {
        const char *          name;
        std::vector<uint32_t> first, second, quests;
        uint32_t              region, flags, quest;
        uint32_t              map, kind;
    };
    // A hidden map gives 10, a shown one its record's type, 7. Hiding needs region 4 or 5 (the
    // names' "type" is the region here), flag 0x100 and a quest not done. Quest 139 would sit in
    // word 4 of a three-word array and counts as not done, while quest 1440 hides nothing even
    // with no bits set.
    const Case cases[] = {
        {"38, bits in the first", all, none, {}, 0, 0, 0, MAP_BY_LOCATION, 5},
        {"38, bits in the second", none, all, {}, 0, 0, 0, MAP_BY_LOCATION, 5},
        {"38, bits split between them", twoBits, third, {}, 0, 0, 0, MAP_BY_LOCATION, 5},
        {"38, one bit in neither", twoBits, twoBits, {}, 0, 0, 0, MAP_BY_LOCATION, 10},
        {"38, in neither", none, none, {}, 0, 0, 0, MAP_BY_LOCATION, 10},
        {"38, arrays of 3 words", short3, short3, {}, 0, 0, 0, MAP_BY_LOCATION, 10},
        {"quest not done", none, none, {}, 4, 0x100, QUEST, hidingMap, 10},
        {"type 5", none, none, {}, 5, 0x100, QUEST, hidingMap, 10},
        {"quest done", none, none, questDone, 4, 0x100, QUEST, hidingMap, 7},
        {"quest beyond the done bits", none, none, questDone, 4, 0x100, QUEST + 64, hidingMap, 10},
        {"quest 1440", none, none, {}, 4, 0x100, 1440, hidingMap, 7},
        {"without flag 0x100", none, none, {}, 4, 0x80, QUEST, hidingMap, 7},
        {"type 3", none, none, {}, 3, 0x100, QUEST, hidingMap, 7},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Both the location sets and the quest bits are replaced for each case, so nothing carries
        // over from the one before.
        Locations(c.first, c.second);
        CharCliOnQuestDoneBitsSet(uint32_t(c.quests.size() * 4), c.quests.data());
        ConstMission mission = hiding;
        mission.region = c.region;
        mission.flags = c.flags;
        mission.uiValue2 = c.quest;
        EXPECT_EQ(UiMissionMapKindOf(c.map, mission), c.kind);
    }
    // A visited location is never hidden.
    std::vector<uint32_t> visited(hidingMap / 32 + 1);
    // Map 39 is bit 7 of word 1.
    visited[hidingMap / 32] = 1u << hidingMap % 32;
    Locations(visited, none);
    // With the quest bits emptied, only the visited bit can turn the 10 into 7.
    CharCliOnQuestDoneBitsSet(0, nullptr);
    EXPECT_EQ(UiMissionMapKindOf(hidingMap, hiding), 7u);
    // The table's own records.
    Locations(none, none);
    EXPECT_EQ(UiGetMissionMapKind(MAP_BY_LOCATION), 10u);
    // These maps have neither a location nor a quest done at this point, yet keep their table
    // type.
    for (const uint32_t map : {0u, 1u, 2u, 876u})
        EXPECT_EQ(UiGetMissionMapKind(map), ConstGetMission(map)->type) << map;
}

TEST_F(UiSmallServices, QueryTablesClearedFirst) {
    // Non-null and non-zero beforehand, so a call that left its outputs alone would show.
    const uint32_t stale[] = {9, 9};
    const uint32_t * pairs = stale;
    uint32_t count = 7;
    UiQueryTable(0, &pairs, &count);
    // The count is in pairs, so two of them make the four words read next; a wrong count stops the
    // test before that read.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(std::vector<uint32_t>(pairs, pairs + 4), (std::vector<uint32_t>{1, 0, 0, 1}));
    UiQueryTable(17, &pairs, &count);
    EXPECT_EQ(count, 8u);
    // Made stale again, so that the null and the zero must come from this call for a table without
    // entries.
    pairs = stale;
    count = 7;
    UiQueryTable(5, &pairs, &count);
    EXPECT_EQ(pairs, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(UiCamSetFovDeg(62.5f), 62.5f);
}
