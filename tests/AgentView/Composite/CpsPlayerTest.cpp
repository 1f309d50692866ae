// Player composites: the asset search and its substitution, scale by height, face option sets,
// appearance changes, costume visibility, pieces kept under armour, component words, refused
// appearance words and the active player composite.
#include "CpsPlayerFixture.h"
#include "Const/ConstChar.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Adds two helpers to the fixture: the hair colour a test expects, worked out from the constant
// tables instead of from the composite, and a filter that picks log lines by how they start.
class CpsPlayerTest : public CCpsPlayerFixture {
protected:
    static ConstColorTransform HairColor(uint32_t race, uint32_t sex, uint32_t index) {
        uint32_t count = 0;
        const uint8_t * colors = ConstGetHairColor(race, sex, PROFESSION, &count);
        // Each colour takes five bytes and the index wraps at the table's length: index 4 of a
        // longer table starts at byte 20.
        return ConstDecodeItemColor(colors + index % count * 5);
    }
    // Keeps the order and any repeats of the lines, so comparing the result with a list also
    // checks how often each was logged.
    static Lines Matching(const CTestLogLines & log, const std::string & start) {
        Lines out;
        for (const std::string & line : log.Lines())
            if (line.rfind(start, 0) == 0)
                out.push_back(line);
        return out;
    }
};

// The fixture's file has lists for races 0 and 1 only, so race 2 is the one that needs a
// substitute.
TEST_F(CpsPlayerTest, ARaceWithoutAssetsIsBuiltAsRaceZeroAndTheSubstitutionLoggedOnce) {
    CTestLogLines log(true);
    HCompositePlayer player = Player(Word(2, 1, 0));
    ASSERT_TRUE(player);
    // The composite records the race it was built as, not the 2 in the word; the sex is kept
    // through the substitution.
    EXPECT_EQ(Of(player)->race, 0u);
    EXPECT_EQ(Of(player)->sex, 1u);
    EXPECT_EQ(Matching(log, "1 Composite: "),
              (Lines{"1 Composite: Missing skeleton [race 2, sex 1, profession 3]",
                     "1 Composite: Substituting [race 0, sex 1, profession 3]"}));
    // Race 1 has its own assets: nothing logged.
    CTestLogLines quiet(true);
    ASSERT_TRUE(Player(Word(1, 0, 0)));
    EXPECT_EQ(Matching(quiet, "1 Composite: "), Lines{});
}

// The sixteen heights from -8 to 7 spread evenly over a range 0.16 wide, placed around the base
// according to sex: 0.95 - 0.08 to 0.95 + 0.08 for sex 0, and 0.95 - 0.14 to 0.95 + 0.02 for sex
// 1. Height 0 is 8 steps of 15 up, so sex 0 gets 0.87 + 0.16 * 8 / 15 = 0.9553333.
TEST_F(CpsPlayerTest, HeightGivesTheScaleAroundTheProfessionsBase) {
    // Profession 3's base scale is 0.95.
    struct Case {
        uint32_t sex;
        int32_t  height;
        float    scale;
    } const cases[] = {{0, -8, 0.87f}, {0, 7, 1.03f}, {1, -8, 0.81f}, {1, 7, 0.97f}, {0, 0, 0.9553333f}};
    for (const Case & c : cases) {
        SCOPED_TRACE(std::to_string(c.sex) + " " + std::to_string(c.height));
        HModel model = nullptr;
        float scale = 0;
        // Word keeps the low four bits of the height, so -8 is stored as 8 and the negative
        // heights take the upper half of the field.
        HCompositePlayer player = Player(Word(0, c.sex, c.height), &model, &scale);
        ASSERT_TRUE(player);
        EXPECT_NEAR(scale, c.scale, 1e-5f);
        EXPECT_NEAR(ModelGetScale(model), c.scale, 1e-5f);
        // Only the caller's handle goes here; the composite's own model is still read after the
        // change below.
        HandleClose(model);
        // A height change through the appearance sets the scale again.
        float changed = 0;
        // Picks the opposite end of the range, so the new scale differs from the first in every
        // case.
        EXPECT_EQ(CpsPlayerBuildModel(player, Word(0, c.sex, c.height == 7 ? -8 : 7), &changed), 1u);
        EXPECT_NE(changed, c.scale);
        EXPECT_FLOAT_EQ(ModelGetScale(Of(player)->model), changed);
    }
}

// A face value counts through the option sets in turn. With c0 choices in the first set, value c0
// + 3 is choice 3 of the second set and is looked up in race 1's list, although the player stays
// race 0.
TEST_F(CpsPlayerTest, FaceValuesPastTheFirstOptionSetPickFromTheNext) {
    for (uint32_t sex = 0; sex < 2; ++sex) {
        SCOPED_TRACE(sex);
        const uint32_t c0 = ConstCharAppearanceOptionCount(0, 0, PROFESSION, sex);
        // Choice 3 must exist in the second set, otherwise the value would run on past it.
        ASSERT_GT(ConstCharAppearanceOptionCount(0, 1, PROFESSION, sex), 3u);
        uint32_t count = 0;
        const uint16_t * faces = CpsDataGetList(LIST_FACES[sex], 1, PROFESSION, &count);
        // Race 1 has five faces to race 0's two, so faces[3] can only have come from race 1's
        // list.
        ASSERT_EQ(count, 5u);
        HCompositePlayer player = Player(Word(0, sex, 0, c0 + 3));
        ASSERT_TRUE(player);
        EXPECT_EQ(Of(player)->base[0].id, faces[3]);
        // The first set's choices come from race 0's list, mod its length.
        const uint16_t * own = CpsDataGetList(LIST_FACES[sex], 0, PROFESSION, &count);
        HCompositePlayer first = Player(Word(0, sex, 0, 3));
        ASSERT_TRUE(first);
        // Race 0 has two faces in the fixture's file, so choice 3 gives entry 3 % 2 = 1.
        EXPECT_EQ(Of(first)->base[0].id, own[3 % count]);
    }
}

// A colour change goes through the same queue as any other change, but must end in new colours on
// the existing pieces. The part load counter tells this apart from a full rebuild, which the new
// hair style at the end does cause.
TEST_F(CpsPlayerTest, ChangingOnlyTheHairColourRecoloursHairAndFaceWithoutLoadingParts) {
    HCompositePlayer player = Player(Word(0, 0, 0, 0, 1));
    ASSERT_TRUE(player);
    CpsUpdatePending(0);
    // Taken after the first frame, so that the initial load is already counted.
    const uint32_t loads = Of(player)->partLoads;
    EXPECT_EQ(loads, 1u);
    float scale = 0;
    EXPECT_EQ(CpsPlayerBuildModel(player, Word(0, 0, 0, 0, 4), &scale), 1u);
    // The change waits in the queue until the next frame; the pieces are checked only after that.
    EXPECT_EQ(CpsPendingCount(), 1u);
    CpsUpdatePending(0);
    EXPECT_EQ(Of(player)->partLoads, loads) << "no part model loaded again";
    // (Whether the pieces are blitted depends on the layout table; the colours they take do not.)
    const ConstColorTransform hair = HairColor(0, 0, 4);
    // Position 0 is the face and position 2 the hair; both take the hair colour.
    for (uint32_t position : {0, 2}) {
        SCOPED_TRACE(position);
        // The colour is optional, so it is checked before it is dereferenced.
        ASSERT_TRUE(Of(player)->base[position].first);
        EXPECT_EQ(std::memcmp(&*Of(player)->base[position].first, &hair, sizeof hair), 0);
    }
    EXPECT_EQ(Of(player)->appearance, Word(0, 0, 0, 0, 4));
    // A new hair style does load the parts again.
    EXPECT_EQ(CpsPlayerBuildModel(player, Word(0, 0, 0, 0, 4, 1), &scale), 1u);
    CpsUpdatePending(0);
    EXPECT_EQ(Of(player)->partLoads, loads + 1);
}

// Return value 0 stands for a change this composite cannot take. It comes without a log line, and
// the appearance, the face and the queue stay as they were.
TEST_F(CpsPlayerTest, RaceSexOrProfessionChangesReturnZeroAndChangeNothing) {
    // Height, face and hair colour are not 0 here, so a composite that fell back to defaults would
    // be noticed.
    const uint32_t word = Word(0, 0, 3, 1, 2);
    HCompositePlayer player = Player(word);
    ASSERT_TRUE(player);
    CpsUpdatePending(0);
    const uint32_t face = Of(player)->base[0].id;
    struct Case {
        const char * name;
        uint32_t     word;
    } const cases[] = {
        {"sex", Word(0, 1, 3, 1, 2)},
        {"race", Word(1, 0, 3, 1, 2)},
        {"profession", Word(0, 0, 3, 1, 2, 0, 0, PROFESSION + 1)},
    };
    // All cases use the same player, so a change that leaked through in one would also show in
    // those after it.
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        CTestLogLines log(true);
        float scale = 0;
        EXPECT_EQ(CpsPlayerBuildModel(player, c.word, &scale), 0u);
        EXPECT_EQ(log.Lines(), Lines{});
        EXPECT_EQ(Of(player)->appearance, word);
        EXPECT_EQ(Of(player)->base[0].id, face);
        EXPECT_EQ(CpsPendingCount(), 0u);
    }
    // The same word again: nothing to do.
    EXPECT_EQ(CpsPlayerBuildModel(player, word, nullptr), 1u);
    // The repeated word returned 1 as a real change does, but queued no work.
    EXPECT_EQ(CpsPendingCount(), 0u);
}

// The steps are cumulative: each changes one slot, 7 for the costume or 8 for the headgear, and
// leaves the other as it was. Both orders are covered: headgear first with the costume over it,
// then the costume first with headgear added beneath.
TEST_F(CpsPlayerTest, SpecialHeadgearHidesTheFaceUnlessTheFullCostumeHidesTheHead) {
    Item(1, 3548, 7);
    Item(2, 2801, 7);
    Item(3, 2784, 7);
    HCompositePlayer player = Player(Word(0, 0, 0));
    ASSERT_TRUE(player);
    CpsUpdatePending(0);
    // Bits 0-2 stand for positions 0-2: 7 shows all three, 6 hides only the face at position 0,
    // and 0 hides them all.
    auto shown = [&] { return std::pair(Of(player)->baseShown & 7, Of(player)->itemShown & 7); };
    struct Step {
        const char * name;
        uint32_t     slot, item;
        uint32_t     shown;  // positions 0-2 in both masks
    } const steps[] = {
        {"headgear 3548", 8, 1, 6}, {"headgear off", 8, 0, 7},   {"headgear again", 8, 1, 6},
        {"costume 2801", 7, 2, 0},  {"headgear off", 8, 0, 0},   {"costume off", 7, 0, 7},
        {"costume", 7, 2, 0},       {"headgear 2784", 8, 3, 0},  {"costume off", 7, 0, 6},
        {"headgear off", 8, 0, 7},
    };
    for (const Step & s : steps) {
        SCOPED_TRACE(s.name);
        // Item 0 empties the slot. After "costume off" near the end, headgear 2784 is still worn,
        // so the result is 6 and not 7.
        CpsSetSlotItem(player, s.slot, s.item, 0);
        CpsUpdatePending(0);
        EXPECT_EQ(shown(), std::pair(s.shown, s.shown));
    }
}

// The model starts with six parts. A covering piece takes the place of the base piece at index 2,
// so the count stays 6. A piece with the keep-base bit is added right after that base piece, which
// gives 7 parts and index 3.
TEST_F(CpsPlayerTest, AnArmourPieceWithHeaderBit14KeepsTheBasePieceInTheModel) {
    struct Case {
        const char * name;
        uint16_t     piece;
        size_t       parts;  // in the model
        uint8_t      index;  // the item's place among them
    } const cases[] = {{"keep base", m_keepBase, 7, 3}, {"cover", m_cover, 6, 2}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        HCompositePlayer player = Player(Word(0, 0, 0));
        ASSERT_TRUE(player);
        CpsUpdatePending(0);
        // ModelDevPartWords takes no player, so each case builds its own composite and closes it
        // before the next one starts.
        EXPECT_EQ(ModelDevPartWords().size(), 6u) << "face, hair and four body pieces";
        Item(5, c.piece, 7, CPS_ITEM_COMPOSITE);
        CpsSetSlotItem(player, 3, 5, 0);
        CpsUpdatePending(0);
        EXPECT_EQ(ModelDevPartWords().size(), c.parts);
        EXPECT_EQ(Of(player)->partIndex[3], c.index);
        Close(player);
    }
}

// After the appearance word, the ids take words 2-6, the colours 7-11 and the last argument of
// Item 12-16, each group in the same slot order. The helm in slot 4 therefore fills words 2, 7 and
// 12.
TEST_F(CpsPlayerTest, ComponentWordsListSlotFourFirst) {
    Item(1, m_cover, 7, CPS_ITEM_COMPOSITE, 0x22, 0);
    Item(2, m_helm, 7, CPS_ITEM_COMPOSITE, 0x33, 9);
    HCompositePlayer player = Player(Word(0, 0, 0));
    ASSERT_TRUE(player);
    CpsSetSlotItem(player, 2, 1, 0);
    // A dye given with the slot wins over the item's own colour: 0x44 is reported here instead of
    // 0x33, while the dye of 0 above leaves the item's 0x22.
    CpsSetSlotItem(player, 4, 2, 0x44);
    CpsUpdatePending(0);
    uint32_t words[CPS_COMPONENT_WORDS];
    EXPECT_EQ(CpsPlayerGetComponents(player, words), 1u);
    const std::vector<uint32_t> want = {Word(0, 0, 0), 2, m_helm, m_cover, 0, 0, 0, 0x44, 0x22, 0, 0, 0,
                                        9, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint32_t>(words, words + CPS_COMPONENT_WORDS), want);
    // Without an active composite: all zero.
    std::fill(std::begin(words), std::end(words), 7u);
    // The buffer was filled with 7s, so the zeros checked next must have been written by the call.
    EXPECT_EQ(CpsPlayerGetComponents(nullptr, words), 0u);
    EXPECT_EQ(std::vector<uint32_t>(words, words + CPS_COMPONENT_WORDS), std::vector<uint32_t>(17, 0));
    // The active composite answers for null.
    CpsSetActivePlayer(player);
    EXPECT_EQ(CpsPlayerGetComponents(nullptr, words), 1u);
    EXPECT_EQ(words[2], m_helm);
    Close(player);
    // The active player holds a reference of its own, so closing the test's handle does not
    // destroy the composite; releasing the active player does.
    EXPECT_EQ(CpsLiveCount(), 1u) << "the active reference keeps it";
    CpsReleaseActivePlayer();
    EXPECT_EQ(CpsLiveCount(), 0u);
}

// A hair style value that its option set does not offer.
uint32_t HairStyleBeyondItsSet(uint32_t sex) {
    for (uint32_t value = 0; value < 32; ++value) {
        // The split turns a raw value into an option set and a choice within it; the value is
        // wanted when the choice lies past that set's count.
        const ConstCharChoice c = ConstCharSplitOptionField2(value, PROFESSION, sex);
        if (c.choice >= ConstCharAppearanceOptionCount(2, c.race, PROFESSION, sex))
            return value;
    }
    // 0 doubles as "none found", which is why the caller asserts that the result is not 0.
    return 0;
}

// Each refused word must give a null handle, exactly one log line and nothing left alive. The face
// and hair limits come from the option tables, not from the pieces in the data file.
TEST_F(CpsPlayerTest, AppearanceWordsOutsideTheTablesMakeNoComposite) {
    // The sum of the three sets' counts is the first face value past them all; the last one
    // offered is one less.
    uint32_t faces = 0;
    for (uint32_t set = 0; set < 3; ++set)
        faces += ConstCharAppearanceOptionCount(0, set, PROFESSION, 0);
    ASSERT_LT(faces, 32u);
    const uint32_t hair = HairStyleBeyondItsSet(0);
    ASSERT_TRUE(hair);
    struct Case {
        const char * name;
        uint32_t     word;
        std::string  line;
    } const cases[] = {
        {"race 3", Word(3, 0, 0), "names race 3 and profession 3; no model is made"},
        {"profession 12", Word(0, 0, 0, 0, 0, 0, 0, 12), "names race 0 and profession 12; no model is made"},
        {"face beyond the sets", Word(0, 0, 0, faces), "Composite: face " + std::to_string(faces)},
        {"hair style beyond its set", Word(0, 0, 0, 0, 0, hair), "Composite: hair style " + std::to_string(hair)},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        CTestLogLines log;
        // Starts as a junk pointer, to show that a refused creation sets the caller's model to
        // null.
        HModel model = reinterpret_cast<HModel>(1);
        EXPECT_EQ(Player(c.word, &model), nullptr);
        EXPECT_EQ(model, nullptr);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(c.line), std::string::npos) << log.Lines()[0];
        EXPECT_EQ(CpsLiveCount(), 0u);
    }
    // A refused change keeps the last good pieces.
    HCompositePlayer player = Player(Word(0, 0, 0, 1));
    ASSERT_TRUE(player);
    CpsUpdatePending(0);
    const uint32_t face = Of(player)->base[0].id;
    // Returns 1 although the face is refused: only a race, sex or profession change gives 0, so
    // the result does not say that the new word was applied.
    EXPECT_EQ(CpsPlayerBuildModel(player, Word(0, 0, 0, faces), nullptr), 1u);
    CpsUpdatePending(0);
    EXPECT_EQ(Of(player)->base[0].id, face);
    EXPECT_EQ(Of(player)->appearance, Word(0, 0, 0, 1));
}

TEST_F(CpsPlayerTest, ADataFileWithoutAssetsForAnyoneMakesNoComposite) {
    // A builder with no records still packs a file that parses, so the failure comes from the
    // asset search, which finds nothing for race 0 either.
    const std::vector<uint8_t> bytes = CCpsFileBuilder(1).Pack();
    ASSERT_TRUE(CpsDataParse(bytes.data(), bytes.size()));
    CTestLogLines log;
    const uint32_t word = Word(0, 0, 0);
    EXPECT_EQ(Player(word), nullptr);
    char line[120];
    std::snprintf(line, sizeof line, "Composite: appearance %#x: Failed to find any composite assets", word);
    EXPECT_EQ(log.Lines(), Lines{line});
}

// The foreign piece and the helm are both of kind 16, so they compete for position 4 and differ in
// what matters here only by profession.
TEST_F(CpsPlayerTest, ItemsOfAnotherProfessionAreRefused) {
    HCompositePlayer player = Player(Word(0, 0, 0));
    ASSERT_TRUE(player);
    CTestLogLines log;
    CpsSetItem(player, m_foreign, 0, 0);
    char line[120];
    std::snprintf(line, sizeof line, "Composite item %u is not compatible with character profession 3", m_foreign);
    EXPECT_EQ(log.Lines(), Lines{line});
    EXPECT_EQ(Of(player)->items[4].id, 0u);
    CpsSetItem(player, m_helm, 0, 5);
    // No slot is passed in; position 4 follows from the piece itself.
    EXPECT_EQ(Of(player)->items[4].id, m_helm);
    CpsPlayerClearItems(player);
    EXPECT_EQ(Of(player)->items[4].id, 0u);
    CpsUpdatePending(0);
}

} // namespace
