// The accessor forms: asserting bounds, clamping, cursors and computed answers.
#include "Const/ConstAccount.h"
#include "Const/ConstAttrib.h"
#include "Const/ConstChar.h"
#include "Const/ConstItem.h"
#include "Const/ConstMission.h"
#include "Const/ConstSkill.h"
#include "Const/ConstStore.h"
#include "Const/ConstView.h"
#include "Const/ConstWorld.h"
#include "Const/Const.h"
#include "ConstTestWords.h"
#include "Support/TestAssert.h"
#include "Support/TestContext.h"
#include "Text/Text.h"

#include <functional>
#include <set>
#include <string>

namespace {

// A call that must assert, and the bare name of the source file the assertion must report.
struct AssertCase {
    const char *          source;
    std::function<void()> call;
};

TEST(ConstBounds, EachAssertingFormNamesItsSourceFile) {
    // Serves only as the output argument of the calls that need one; its value is not looked at.
    uint32_t count = 0;
    // Several rows sit just past a limit that other tests here show to be valid: energy cost 19
    // against 18, and profession 11 against 10. Moving a table's end means changing both sides.
    const AssertCase cases[] = {
        {"ConstSkill.cpp", [] { ConstGetSkill(CONST_SKILL_NONE); }},
        {"ConstSkill.cpp", [] { ConstGetSkillEnergyCost(19); }},
        {"ConstMission.cpp", [] { ConstGetMission(CONST_MAP_NONE); }},
        {"ConstChar.cpp", [] { ConstGetProfessionText(11); }},
        {"ConstChar.cpp", [] { ConstGetQuestRewardText(0); }},
        {"ConstItem.cpp", [] { ConstGetDyeColorValue(13, 50); }},
        {"ConstItem.cpp", [] { ConstGetPreviewEquipment(0, 1, 0); }},
        {"ConstTxtEmb.cpp", [] { ConstGetEmbeddedText(CONST_EMBEDDED_TEXTS); }},
        {"ConstStore.cpp", [] { ConstGetStoreCategory(ConstGetStoreCategoryCount()); }},
        {"ConstManifest.cpp", [&] { ConstGetManifest(3, &count); }},
        {"ConstEffect.cpp", [] { ConstGetEffect(CONST_EFFECT_NONE); }},
        {"ConstCostume.cpp", [] { ConstGetCostumePiece(0, 0, 0); }},
        {"ConstComposite.cpp", [&] { ConstGetCompositeLayout(0, 0, 0, 8, &count); }},
        {"ConstWorld.cpp", [] { ConstGetWorldMapTileName(0, ConstGetWorld(0)->width1, 0); }},
        {"ConstAttrib.cpp", [] { ConstGetAttributeFlags(CONST_ATTRIBUTE_NONE); }},
    };
    for (const AssertCase & c : cases) {
        const TestAssertion assertion = TestCatchAssert(c.call);
        const std::string file = assertion.file;
        // The reported file may carry a path with either kind of slash. If it has none,
        // find_last_of gives npos, npos + 1 wraps to 0 and the whole string is compared.
        EXPECT_EQ(file.substr(file.find_last_of("/\\") + 1), c.source);
    }
}

TEST(ConstBounds, LastRowsAnswer) {
    EXPECT_EQ(ConstGetSkill(3421)->id, 3421u);
    EXPECT_EQ(ConstGetEffect(2076)->number, 2076u);
    // An index inside the table can still hold an unused row, recognisable by its number being
    // CONST_EFFECT_NONE instead of the index.
    EXPECT_EQ(ConstGetEffect(2036)->number, CONST_EFFECT_NONE);
    // 18 is the last index that answers, and it answers with all bits set, so callers must not
    // take the result for a plain cost.
    EXPECT_EQ(ConstGetSkillEnergyCost(18), 0xFFFFFFFFu);
    EXPECT_EQ(ConstGetSkillEnergyCost(12), 25u);
    // Starts outside the expected range, so the check below 16 also proves that the call wrote it.
    uint32_t value = 99;
    EXPECT_NE(ConstGetPreviewEquipment(5, 10, 5, &value), 0u);
    EXPECT_LT(value, 16u);
}

TEST(ConstClamping, OutOfRangeAnswersAFixedValue) {
    EXPECT_EQ(ConstGetTabardEmblemFile(174), ConstGetTabardEmblemFile(0));
    EXPECT_EQ(ConstGetTabardEmblemFile(0xFFFFFFFF), ConstGetTabardEmblemFile(0));
    // Index 173 still has a file of its own, so falling back to row 0 begins at exactly 174.
    EXPECT_NE(ConstGetTabardEmblemFile(173), ConstGetTabardEmblemFile(0));
    // This limit is 172, while 173 still answers with its own file above; neither number can be
    // derived from the other.
    EXPECT_EQ(ConstGetTabardEmblemLast(), 172u);
    EXPECT_EQ(ConstGetTabardPatternFiles(9), ConstGetTabardPatternFiles(0));
    EXPECT_EQ(ConstGetTabardShapeFile(32), ConstGetTabardShapeFile(0));
    // The code lists answer null past their end instead of falling back to row 0, so callers have
    // to check.
    EXPECT_EQ(ConstGetCountryCode(196), nullptr);
    EXPECT_STREQ(ConstGetCountryCode(195), L"ZW");
    EXPECT_STREQ(ConstGetCountryCode(0), L"AF");
    EXPECT_EQ(ConstGetStoreStateCode(61), nullptr);
    EXPECT_STREQ(ConstGetStoreStateCode(60), L"Ot");
    // Kinds 1 and 13 fit text = 2683 + kind, but 14 and up lie elsewhere and out of order: 15
    // gives 59961, 19 gives 59957 and 20 gives 59966. Both sides of the gaps are tested, since 25,
    // 99 and 103 have no text.
    const struct { uint32_t kind; TextId text; } kinds[] = {
        {0, CONST_TEXT_NONE}, {1, 2684}, {13, 2696}, {14, 34457}, {15, 59961}, {19, 59957}, {20, 59966},
        {24, 59962}, {25, CONST_TEXT_NONE}, {99, CONST_TEXT_NONE}, {100, 2697}, {101, 2698}, {102, 31743},
        {103, CONST_TEXT_NONE},
    };
    for (const auto & k : kinds)
        EXPECT_EQ(ConstGetObserveKindText(k.kind), k.text) << "kind " << k.kind;
}

TEST(ConstComputed, SwitchesAnswerTheirValues) {
    // The language matters for kind 2 alone in these rows; the other kinds answer 1. For kind 2,
    // languages 2 to 5 have answers of their own, and 0, 6 and 17 fall back to 2.
    const struct { uint32_t kind, language, answer; } store[] = {
        {0, 2, 1}, {1, 3, 1}, {3, 0, 1}, {2, 0, 2}, {2, 2, 3}, {2, 3, 5}, {2, 4, 4}, {2, 5, 6}, {2, 6, 2}, {2, 17, 2},
    };
    for (const auto & s : store)
        EXPECT_EQ(ConstGetStoreItemForLanguage(s.kind, s.language), s.answer) << s.kind << "/" << s.language;
    // Features 2 and 44 share a text, as do 3 and 45, and the texts of 4 and 5 are in reverse
    // order, so the id can't be computed from the feature number.
    const struct { uint32_t feature; TextId text; } features[] = {
        {0, CONST_TEXT_NONE}, {1, 2073}, {2, 2074}, {44, 2074}, {3, 2075}, {45, 2075}, {4, 2077}, {5, 2076},
        {36, 78987}, {131, CONST_TEXT_NONE},
    };
    for (const auto & f : features)
        EXPECT_EQ(ConstGetAccountFeatureText(f.feature), f.text) << "feature " << f.feature;
    EXPECT_EQ(ConstGetMercenaryHero(0), 28u);
    // The heroes are consecutive: 28 + 7 = 35.
    EXPECT_EQ(ConstGetMercenaryHero(7), 35u);
    EXPECT_TRUE(ConstIsNoneTag(0x6E6F6E63));
    EXPECT_TRUE(ConstIsNoneTag(0x6E6F6E6E));
    // Two tags count as none. This one differs from the first by 1 in its last byte and must not.
    EXPECT_FALSE(ConstIsNoneTag(0x6E6F6E64));
    // Starts at 7 so that the 0 expected below has to come from the call.
    uint32_t second = 7;
    EXPECT_EQ(ConstGetGuildService(14, &second), 10000u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(ConstGetTournamentText(2), 81892u);
    // Both ends follow 81890 + index: 2 gives 81892 and 31 gives 81921.
    EXPECT_EQ(ConstGetTournamentText(31), 81921u);
    EXPECT_EQ(ConstGetModifierTextB(13), 2009u);
    EXPECT_EQ(ConstGetQuestRewardText(2), 33635u);
    EXPECT_EQ(ConstGetProfessionChapter(10), 3u);
}

// Encoded names: the text of the row's id, null past the end; the ids are ones the client may encode.
TEST(ConstEncoded, CountryStateAndTournamentStateTexts) {
    // Has to outlive the encoding calls below, so it stands at the top of the test.
    CTestPropContext context;
    const uint32_t * secured = ConstGetSecureStringMask();
    const auto same = [&](const uint16_t * text, TextId id) {
        // The mask has one bit per text id, 32 to a word: id 203 is word 6, bit 11, as 6 * 32 + 11
        // = 203. A clear bit means that the id may be encoded.
        EXPECT_EQ(secured[id / 32] >> (id % 32) & 1, 0u) << id;
        ASSERT_NE(text, nullptr) << id;
        // Compares the words of the two texts rather than their addresses, because the expected
        // one is encoded separately.
        EXPECT_EQ(ConstTestWords(text), ConstTestWords(TextEncodeId(id))) << id;
    };
    // Text ids run in step with the rows, 203 + row, so row 195 gives 398.
    const struct { uint32_t row; TextId id; } countries[] = {{0, 203}, {1, 204}, {100, 303}, {195, 398}};
    for (const auto & c : countries)
        same(ConstGetCountryText(c.row), c.id);
    EXPECT_EQ(ConstGetCountryText(196), nullptr);
    EXPECT_EQ(ConstGetCountryText(0xFFFFFFFF), nullptr);
    const struct { uint32_t row; TextId id; } states[] = {{0, 40400}, {30, 40430}, {60, 40460}};
    for (const auto & s : states)
        same(ConstGetStoreStateText(s.row), s.id);
    EXPECT_EQ(ConstGetStoreStateText(61), nullptr);
    // The states do not follow the order of their texts: 1 to 3 are consecutive, while 0 and 4 lie
    // apart. State 5 and the largest value share 73496, the answer for anything unknown.
    const struct { uint32_t state; TextId id; } tournament[] = {
        {0, 73504}, {1, 73499}, {2, 73500}, {3, 73501}, {4, 73497}, {5, 73496}, {0xFFFFFFFF, 73496},
    };
    for (const auto & t : tournament) {
        EXPECT_EQ(secured[t.id / 32] >> (t.id % 32) & 1, 0u) << t.id;
        // The 12 and 3 passed to the accessor must turn up as the values behind 1 and 2 in the
        // encoded text.
        EXPECT_EQ(ConstTestWords(ConstGetTournamentStateText(t.state, 12, 3)),
                  ConstTestWords(TextEncodeIdParams(t.id, 1u, 12u, 2u, 3u, 0u)))
            << t.state;
    }
}

TEST(ConstCursor, CreditsWalkTheirKeyThenEnd) {
    // Keys 1 and 5 lie on either side of the used ones and have no rows, so their first call must
    // already return null.
    const struct { uint32_t key, rows; } keys[] = {{2, 41}, {3, 85}, {4, 83}, {1, 0}, {5, 0}};
    for (const auto & k : keys) {
        // The cursor holds the position between calls and must start at 0 for each key; one left
        // over from another key would skip rows.
        uint32_t cursor = 0;
        uint32_t rows = 0;
        while (const ConstCredit * credit = ConstFindNextByKey(k.key, &cursor)) {
            EXPECT_EQ(credit->key, k.key);
            ++rows;
        }
        EXPECT_EQ(rows, k.rows) << "key " << k.key;
        // The cursor stays at the end after the null, so asking again must not start over.
        EXPECT_EQ(ConstFindNextByKey(k.key, &cursor), nullptr) << "the end repeats";
    }
}

TEST(ConstCursor, AttributesOfAProfessionInTableOrderThenNone) {
    uint32_t total = 0;
    // CONST_PROFESSION_ANY is included because attributes can belong to it as well; without it the
    // total below would fall short.
    for (uint32_t profession = 1; profession <= CONST_PROFESSION_ANY; ++profession) {
        uint32_t cursor = 0;
        uint32_t last = 0;
        bool first = true;
        for (uint32_t a; (a = ConstNextProfessionAttribute(profession, &cursor)) != CONST_ATTRIBUTE_NONE; ++total) {
            EXPECT_EQ(ConstGetAttributeProfession(a), profession);
            // The first attribute is exempt because it may be 0, which is also the starting value
            // of last.
            EXPECT_TRUE(first || a > last) << "table order";
            last = a;
            first = false;
        }
        EXPECT_EQ(ConstNextProfessionAttribute(profession, &cursor), CONST_ATTRIBUTE_NONE);
        EXPECT_EQ(ConstNextProfessionAttribute(profession, &cursor), CONST_ATTRIBUTE_NONE);
    }
    // Attributes rise strictly within a profession and are checked to belong to it, so none is
    // counted twice. Reaching CONST_ATTRIBUTE_NONE therefore means that the walks together cover
    // the ids below it.
    EXPECT_EQ(total, CONST_ATTRIBUTE_NONE);
    uint32_t cursor = 0;
    EXPECT_EQ(ConstNextProfessionAttribute(0, &cursor), CONST_ATTRIBUTE_NONE);
}

TEST(ConstStore, CategoriesHoldEveryItemOnceInCategoryRuns) {
    std::set<const ConstStoreItem *> seen;
    uint32_t previous = 0;
    for (uint32_t c = 0; c < ConstGetStoreCategoryCount(); ++c) {
        const ConstStoreCategory * category = ConstGetStoreCategory(c);
        // Only the low byte of the category field is the key; the mask drops the higher bits,
        // which may differ between items of one category.
        const uint32_t key = (*category->first)->category & 0xFF;
        // Strictly rising keys mean that a key can't come back in a later run.
        EXPECT_TRUE(c == 0 || key > previous);
        previous = key;
        // The last pointer is part of the run, hence <=. Both ends point into a table of item
        // pointers, not at the items.
        for (const ConstStoreItem * const * item = category->first; item <= category->last; ++item) {
            EXPECT_EQ((*item)->category & 0xFF, key);
            EXPECT_TRUE(seen.insert(*item).second);
        }
    }
    // Inserting has already ruled out repeats, so an equal count means that no item was left out.
    EXPECT_EQ(seen.size(), CONST_STORE_ITEMS);
    EXPECT_GT(ConstGetStoreCategoryCount(), 1u);
}

TEST(ConstSkill, ValueAtRank) {
    // The rows fit low + (high - low) * rank / 15, rounded to nearest: rank 8 from 3 to 4 is 3.53,
    // giving 4, and rank 12 from 5 to 9 is 8.2, giving 8. Negative results become 0, as with rank
    // 3 from 2 to -30, which comes to -4.4. Ranks above 15 go on past high: 16 from 0 to 15 gives
    // 16.
    const struct { uint32_t rank; int32_t low, high, value; } cases[] = {
        {0, 10, 40, 10}, {15, 10, 40, 40}, {7, 0, 15, 7}, {8, 3, 4, 4}, {12, 5, 9, 8},
        {15, 0, -30, 0}, {3, 2, -30, 0}, {16, 0, 15, 16},
    };
    for (const auto & c : cases)
        EXPECT_EQ(ConstSkillValueAtRank(c.rank, c.low, c.high), c.value) << c.rank << " " << c.low << " " << c.high;
    // The listed types are scattered, so their neighbours are tested as well: 2 and 4 around 3, 14
    // and 17 around 15 and 16, 19 and 21 around 20.
    const struct { uint32_t type; bool listed; } types[] = {
        {3, true}, {15, true}, {16, true}, {20, true}, {0, false}, {2, false}, {4, false},
        {14, false}, {17, false}, {19, false}, {21, false}, {0xFFFFFFFF, false},
    };
    for (const auto & t : types)
        EXPECT_EQ(ConstSkillTypeIsListed(t.type), t.listed) << t.type;
}

} // namespace
