// The appearance pickers and the body scale slider on the recording devices: the choices the
// pickers offer against the colour tables and composite lists, the cap of sixteen, the grid, the
// key wraps, the hovered picker, the preview loading against the substitute clock, the figures'
// raise and pick, and the slider's placement beside the figure.
#include "CrAppearanceSupport.h"

#include "Client/Character/CharCli.h"
#include "Const/ConstChar.h"
#include "Const/ConstData.h"
#include "Base/rtl/Rand.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Skill/GmDollState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The numbers serve both as the keys in the kd and ku commands and as the action given to
// CrAppearanceStep.
constexpr uint32_t KEY_DOWN = 28, KEY_LEFT = 29, KEY_RIGHT = 30, KEY_UP = 31;
// The generator's combination of twenty hair styles: campaign 1, sex 0, profession 2.
constexpr uint32_t MANY_CAMPAIGN = 1, MANY_SEX = 0, MANY_PROFESSION = 2, MANY_STYLES = 20;

using CrAppearance = CCrAppearanceTest;

// Load order and repeats are kept, so one comparison with Upto proves that the figures came in
// order, with none missing and none loaded twice.
std::vector<uint32_t> Indexes(const std::vector<CrLoad> & loads, FrameId picker) {
    std::vector<uint32_t> out;
    for (const CrLoad & l : loads)
        if (l.picker == picker)
            out.push_back(l.index);
    return out;
}

std::vector<uint32_t> Upto(uint32_t count) {
    std::vector<uint32_t> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = i;
    return out;
}

// The colours of a table row whose flags offer them to random looks.
uint32_t Flagged(const uint8_t * row, uint32_t count, const uint8_t (*table)[CONST_COLOR_TRANSFORM_BYTES],
                 uint32_t (*flags)(uint32_t), std::set<uint32_t> * offered) {
    // The flags are indexed over the whole table, the choices within the row. The byte distance
    // from the table's start, divided by the size of a colour, gives the row's first index: in a
    // row starting at colour 10, choice 2 is looked up as 12 but stored as 2.
    const uint32_t first = uint32_t((row - table[0]) / CONST_COLOR_TRANSFORM_BYTES);
    for (uint32_t n = 0; n < count; ++n)
        if (flags(first + n) & 1)
            offered->insert(n);
    return uint32_t(offered->size());
}

TEST_F(CrAppearance, ColourPickersOfferEveryTableColourWhileRandomLooksTakeOnlyFlaggedOnes) {
    // A combination whose hair colour table holds colours random looks never take.
    uint32_t set = 0, sex = 0, profession = 0, count = 0;
    std::set<uint32_t> flagged;
    // Profession 0 means nothing found yet and ends both loops once it changes, which is why the
    // search starts at profession 1.
    for (uint32_t s = 0; s < 2 && !profession; ++s)
        for (uint32_t k = 1; k <= 6 && !profession; ++k) {
            std::set<uint32_t> f;
            uint32_t n = 0;
            const uint8_t * row = ConstGetHairColor(0, s, k, &n);
            if (n && Flagged(row, n, IConst::HAIR_COLORS[s], ConstGetHairColorFlags, &f) < n)
                std::tie(sex, profession, count, flagged) = std::tie(s, k, n, f);
        }
    ASSERT_NE(profession, 0u) << "the tables flag every hair colour: nothing to tell apart";
    for (uint32_t field : {uint32_t(CR_FIELD_HAIR_COLOR), uint32_t(CR_FIELD_SKIN_COLOR)}) {
        uint32_t table = 0;
        if (field == CR_FIELD_HAIR_COLOR)
            ConstGetHairColor(set, sex, profession, &table);
        else
            ConstGetSkinColor(set, sex, profession, &table);
        // The picker must count the whole table row, flagged or not.
        EXPECT_EQ(CrAppearanceChoiceCount(field, set, sex, profession), table) << "field " << field;
    }

    // A fixed seed makes the 400 draws the same on each run.
    RandSeed(5, 6);
    std::set<uint32_t> drawn;
    for (uint32_t n = 0; n < 400; ++n)
        drawn.insert(CrAppearanceValueToChoice(CR_FIELD_HAIR_COLOR,
                                               CharCliAppearanceGetField(CR_FIELD_HAIR_COLOR, CrAppearanceRandom(set, sex, profession)),
                                               set, sex, profession));
    // Both sets are sorted, as std::includes requires. This is a subset test: a flagged colour
    // that was never drawn does not fail it, an unflagged one that was drawn does.
    EXPECT_TRUE(std::includes(flagged.begin(), flagged.end(), drawn.begin(), drawn.end()));

    // The hair colour picker, hovered, loads a figure for every colour of the table.
    Combination(set + 1, sex, profession);
    OpenGroup();
    Ticks(8);
    Hover(Picker(CR_PICK_HAIR_COLOR));
    // Eighty frames of 8 ms are 640 ms, time for twenty loads, so the cap and not the clock ends
    // the list.
    Ticks(4 * 20);
    EXPECT_EQ(Indexes(TakeLoads(), Picker(CR_PICK_HAIR_COLOR)), Upto(std::min(count, CR_PICK_MAX_CHOICES)));
}

TEST_F(CrAppearance, TwentyHairStylesShowTheFirstSixteenInTheGrid) {
    // The choice functions take the campaign as an index from 0, while the context is set with a
    // number from 1.
    ASSERT_EQ(CrAppearanceChoiceCount(CR_FIELD_HAIR_STYLE, MANY_CAMPAIGN - 1, MANY_SEX, MANY_PROFESSION), MANY_STYLES);
    Combination(MANY_CAMPAIGN, MANY_SEX, MANY_PROFESSION);
    OpenGroup();
    Ticks(4 * 20);
    const FrameId picker = Picker(CR_PICK_HAIR_STYLE);
    EXPECT_EQ(Indexes(TakeLoads(), picker), Upto(16));
    // Choices past the cap get no child frame at all, so there is nothing to hover or click.
    EXPECT_EQ(FrGetChild(picker, CR_PICK_CHILD_FIRST_CHOICE + 16), 0u);

    // Every figure rests at its grid cell in a picker measured for four rows.
    const Vec2 size = FrMeasure(picker, {800, 600});
    EXPECT_EQ(size.x, 308);
    EXPECT_EQ(size.y, 4 * 73 + 27);
    for (uint32_t i = 0; i < 16; ++i) {
        const FrameId choice = FrGetChild(picker, CR_PICK_CHILD_FIRST_CHOICE + i);
        ASSERT_NE(choice, 0u);
        Vec2 position, extent, parent;
        FrGetRect(choice, &position, &extent, &parent, nullptr);
        // The cell depends on the picker's height, because the first row has the largest y and
        // later rows count down from it.
        const Vec2 cell = CrAppearanceCell(i, size.y);
        if (i == Choice(CR_FIELD_HAIR_STYLE))
            continue;  // raised
        EXPECT_NEAR(position.x, cell.x, 0.6f) << i;
        EXPECT_NEAR(position.y, cell.y, 0.6f) << i;
        EXPECT_NEAR(extent.x, CR_CHOICE_REST, 0.6f) << i;
    }
}

// Four choices share a row, and each further row lies 73 lower in y, the last one at 4. Five
// choices need two rows, so the height is 2 * 73 + 27 = 173: choice 0 stands at y 173 - 73 - 23 =
// 77, and choice 4 begins the second row at x 8, y 77 - 73 = 4.
TEST(CrAppearanceGrid, CellsAndSizeByCount) {
    struct Case {
        uint32_t count;
        float    height;
        Vec2     last;  // the last choice's cell
    };
    const Case cases[] = {
        {1, 100, {8, 4}},
        {4, 100, {8 + 3 * 73, 4}},
        {5, 173, {8, 4}},
        {16, 319, {8 + 3 * 73, 4}},
    };
    for (const Case & c : cases) {
        const Vec2 size = CrAppearancePickSize(c.count);
        EXPECT_EQ(size.x, 308) << c.count;
        EXPECT_EQ(size.y, c.height) << c.count;
        const Vec2 first = CrAppearanceCell(0, size.y), last = CrAppearanceCell(c.count - 1, size.y);
        EXPECT_EQ(first.x, 8) << c.count;
        EXPECT_EQ(first.y, size.y - 73 - 23) << c.count;
        EXPECT_EQ(last.x, c.last.x) << c.count;
        EXPECT_EQ(last.y, c.last.y) << c.count;
    }
}

// Down adds four and up takes four away, so the column stays the same; left and right step by one
// through the whole list. A step off the end enters at the other end of the column. Of ten
// choices, down from 9 would be 13 and goes to 1, while up from 3 goes to 7 because 11 does not
// exist. A choice alone in its column, such as 1 of five, stays where it is.
TEST(CrAppearanceKeys, ArrowsWrapAtTheEdges) {
    struct Case {
        uint32_t count, from, action, to;
    };
    const Case cases[] = {
        {10, 9, KEY_DOWN, 1}, {10, 0, KEY_UP, 8}, {10, 3, KEY_UP, 7}, {10, 8, KEY_DOWN, 0}, {10, 5, KEY_DOWN, 9},
        {10, 0, KEY_LEFT, 9}, {10, 9, KEY_RIGHT, 0},
        {1, 0, KEY_DOWN, 0}, {1, 0, KEY_UP, 0}, {1, 0, KEY_LEFT, 0}, {1, 0, KEY_RIGHT, 0},
        {4, 2, KEY_DOWN, 2}, {4, 3, KEY_UP, 3}, {4, 3, KEY_RIGHT, 0}, {4, 0, KEY_LEFT, 3},
        {5, 0, KEY_DOWN, 4}, {5, 1, KEY_DOWN, 1}, {5, 4, KEY_DOWN, 0}, {5, 0, KEY_UP, 4}, {5, 1, KEY_UP, 1},
        {5, 4, KEY_UP, 0}, {5, 4, KEY_RIGHT, 0},
        {16, 15, KEY_DOWN, 3}, {16, 1, KEY_UP, 13}, {16, 15, KEY_RIGHT, 0}, {16, 0, KEY_LEFT, 15}, {16, 12, KEY_DOWN, 0},
    };
    for (const Case & c : cases)
        EXPECT_EQ(CrAppearanceStep(c.from, c.count, c.action), c.to)
            << "d " << c.count << " from " << c.from << " action " << c.action;
}

TEST_F(CrAppearance, ArrowKeysMoveTheOpenPickersChoiceAndAnEmptyPickerIgnoresThem) {
    Combination(MANY_CAMPAIGN, MANY_SEX, MANY_PROFESSION);
    OpenGroup();
    Ticks(4 * 20);
    CrContextSetField(m_context, CR_FIELD_HAIR_STYLE, 0);
    // Each step starts from the choice the one before it left. Up from 0 tells the counts apart:
    // sixteen gives 12, twenty would give 16. Down from 13 likewise gives 1 and not 17, and left
    // from 0 gives 15 and not 19.
    struct Step {
        uint32_t key, choice;
    };
    // Sixteen shown of twenty: the wraps stay among the sixteen.
    for (const Step & s : {Step{KEY_UP, 12}, Step{KEY_RIGHT, 13}, Step{KEY_DOWN, 1}, Step{KEY_LEFT, 0},
                           Step{KEY_LEFT, 15}}) {
        // The command names no picker; the key reaches the one with the focus, which is the hair
        // style picker once the group has opened.
        Run("kd " + std::to_string(s.key));
        Run("ku " + std::to_string(s.key));
        EXPECT_EQ(Choice(CR_FIELD_HAIR_STYLE), s.choice) << "key " << s.key;
    }
    // The selection frame follows, 8.1 left of and 7.1 below the choice's cell.
    Ticks(2);
    Vec2 position, size, parent;
    FrGetRect(FrGetChild(Picker(CR_PICK_HAIR_STYLE), CR_PICK_CHILD_SELECTION), &position, &size, &parent, nullptr);
    // 319 is the height of four rows, so cell 15 is at (227, 4) and the selection frame is
    // expected at about (218.9, -3.1).
    const Vec2 cell = CrAppearanceCell(15, 319);
    EXPECT_NEAR(position.x, cell.x - 8.1f, 0.6f);
    EXPECT_NEAR(position.y, cell.y - 7.1f, 0.6f);
    EXPECT_NEAR(size.x, CR_PICK_SELECTION_SIZE, 0.6f);

    // Campaign 3 has no composite lists here: no hair style to move to.
    CrContextSetCampaign(m_context, 3);
    CrContextSetProfession(m_context, 1);
    ASSERT_EQ(CrAppearanceShownCount(m_context, CR_FIELD_HAIR_STYLE), 0u);
    // The whole packed word is compared, so a key that changed some other field would be noticed
    // too.
    const uint32_t word = CrContextGetAppearance(m_context);
    for (uint32_t key : {KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_UP}) {
        Run("kd " + std::to_string(key));
        Run("ku " + std::to_string(key));
    }
    Ticks(40);
    EXPECT_EQ(CrContextGetAppearance(m_context), word);
    // With no rows only the fixed part of the height remains: 0 * 73 + 27.
    EXPECT_EQ(FrMeasure(Picker(CR_PICK_HAIR_STYLE), {800, 600}).y, 27);
}

TEST_F(CrAppearance, HoveringAnotherPickerOpensItAndClosesTheOpenOne) {
    Combination(MANY_CAMPAIGN, MANY_SEX, MANY_PROFESSION);
    OpenGroup();
    Ticks(100);
    auto background = [this](uint32_t pick) {
        return FrGetAlpha(FrGetChild(Picker(pick), CR_PICK_CHILD_BACKGROUND));
    };
    EXPECT_EQ(background(CR_PICK_HAIR_STYLE), 1);
    EXPECT_EQ(FrGetFocus(), Picker(CR_PICK_HAIR_STYLE));
    // The hair style picker comes last, so it is the one expected to stay open when the pointer
    // leaves.
    for (uint32_t pick : {CR_PICK_FACE, CR_PICK_SKIN_COLOR, CR_PICK_HAIR_COLOR, CR_PICK_HAIR_STYLE}) {
        Hover(Picker(pick));
        // 300 frames are 2.4 seconds, enough for the backgrounds to settle at 1 or 0.1 and for the
        // first figure to load and fade in.
        Ticks(300);
        for (uint32_t other = 0; other < CR_PICKS; ++other)
            EXPECT_NEAR(background(other), other == pick ? 1 : 0.1f, 0.001f) << "hovered " << pick << ", " << other;
        // The focus must follow the hover, or the arrow keys would still change the picker that
        // has closed.
        EXPECT_EQ(FrGetFocus(), Picker(pick));
        const FrameId figure = FrGetChild(Picker(pick), CR_PICK_CHILD_FIRST_CHOICE);
        ASSERT_NE(figure, 0u);
        EXPECT_EQ(FrGetAlpha(figure), 1) << "the open picker's figures faded in within two seconds";
    }
    // Leaving every picker keeps the last one open.
    Move(400, 300);
    Ticks(50);
    EXPECT_EQ(background(CR_PICK_HAIR_STYLE), 1);

    // The pickers stand in the screen's lower corners, each pair 40 apart.
    const Vec2 screen = FrGetRootClientSize();
    auto rect = [this](uint32_t pick) {
        Vec2 position, size, parent;
        FrGetRect(Picker(pick), &position, &size, &parent, nullptr);
        return std::pair{position, size};
    };
    const auto [styleAt, styleSize] = rect(CR_PICK_HAIR_STYLE);
    const auto [colourAt, colourSize] = rect(CR_PICK_HAIR_COLOR);
    const auto [faceAt, faceSize] = rect(CR_PICK_FACE);
    EXPECT_EQ(styleAt.x, 20);
    EXPECT_EQ(styleAt.y, screen.y - styleSize.y - 36);
    // The hair colour picker is placed from its own height, so its distance to the hair style
    // picker stays 40 whatever number of rows it has.
    EXPECT_EQ(colourAt.y, styleAt.y - (colourSize.y + 40));
    EXPECT_EQ(faceAt.x, screen.x - faceSize.x - 20);
}

TEST_F(CrAppearance, PreviewsLoadOnePerTickInOrderAndStartAgainAfterAReload) {
    Combination(MANY_CAMPAIGN, MANY_SEX, MANY_PROFESSION);
    OpenGroup();
    const FrameId picker = Picker(CR_PICK_HAIR_STYLE);
    // One figure per 31.25 ms of the clock, frames of 1 ms.
    std::vector<uint32_t> times;
    // The 192 ms hold at least five loads even if the first comes as late as 64 ms: 64 + 4 * 31.25
    // = 189.
    for (uint32_t ms = 1; ms <= 6 * 32; ++ms) {
        Frames(0.001f, 1);
        for (const CrLoad & l : TakeLoads()) {
            EXPECT_EQ(l.picker, picker);
            // The index must equal the number of figures already loaded, which rules out gaps,
            // repeats and a wrong order.
            EXPECT_EQ(l.index, times.size());
            times.push_back(ms);
        }
    }
    ASSERT_GE(times.size(), 5u);
    // Frames fall on whole milliseconds, so a period of 31.25 shows up as gaps of 31 or 32.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(double(times[i] - times[i - 1]), 31.25, 1.5) << "figure " << i << " at " << times[i] << " ms";
    // The first waits for the first frame after the group's creation.
    EXPECT_LE(times[0], 64u);

    // A new hair colour changes every hair style's figure: loading starts again from the first.
    CrContextSetField(m_context, CR_FIELD_HAIR_COLOR, (Choice(CR_FIELD_HAIR_COLOR) + 1) % 2);
    // Sixty-four frames are 512 ms, just over the 500 ms that sixteen loads need.
    Ticks(4 * 16);
    const std::vector<CrLoad> loads = TakeLoads();
    EXPECT_EQ(Indexes(loads, picker), Upto(16));
    std::set<uint32_t> rounds;
    for (const CrLoad & l : loads)
        rounds.insert(l.round);
    // All sixteen loads carry one round number, so none is left over from the round that the
    // colour change cut short.
    EXPECT_EQ(rounds.size(), 1u);

    // Its own field marks a figure and moves nothing; the body scale reloads nothing either.
    CrContextSetField(m_context, CR_FIELD_HAIR_STYLE, 3);
    CrContextSetField(m_context, CR_FIELD_BODY_SCALE, uint32_t(-3));
    // 160 ms would hold five loads, so an unwanted reload could not go unseen.
    Ticks(20);
    EXPECT_TRUE(TakeLoads().empty());

    // Closed, a reload waits for the next opening.
    Hover(Picker(CR_PICK_FACE));
    Ticks(4 * 4);
    // Drops the face picker's loads and any the hair style picker made before it closed.
    TakeLoads();
    // Adding one and taking the remainder by 2 gives a different choice from any current one: even
    // choices go to 1, odd ones to 0.
    CrContextSetField(m_context, CR_FIELD_SKIN_COLOR, (Choice(CR_FIELD_SKIN_COLOR) + 1) % 2);
    Ticks(4 * 16);
    EXPECT_TRUE(Indexes(TakeLoads(), picker).empty());
    Hover(picker);
    Ticks(4 * 16);
    EXPECT_EQ(Indexes(TakeLoads(), picker), Upto(16));
}

TEST_F(CrAppearance, AFigureRisesUnderThePointerAndAClickPicksIt) {
    Combination(MANY_CAMPAIGN, MANY_SEX, MANY_PROFESSION);
    CrContextSetField(m_context, CR_FIELD_HAIR_STYLE, 0);
    OpenGroup();
    // Lets the figures finish loading and the selected one finish rising before sizes are
    // measured.
    Ticks(300);
    const FrameId picker = Picker(CR_PICK_HAIR_STYLE);
    auto size = [picker](uint32_t i) {
        Vec2 position, extent, parent;
        FrGetRect(FrGetChild(picker, CR_PICK_CHILD_FIRST_CHOICE + i), &position, &extent, &parent, nullptr);
        return extent.x;
    };
    EXPECT_NEAR(size(0), CR_CHOICE_RAISED, 0.1f) << "the selected figure stands raised";
    EXPECT_NEAR(size(5), CR_CHOICE_REST, 0.1f);
    const FrameId five = FrGetChild(picker, CR_PICK_CHILD_FIRST_CHOICE + 5);
    Hover(five);
    Ticks(60);
    EXPECT_NEAR(size(5), CR_CHOICE_RAISED, 0.1f);
    // Empties the sound list, so that only the click's own sound is compared below.
    TakeSounds();
    Click(five);
    EXPECT_EQ(Choice(CR_FIELD_HAIR_STYLE), 5u);
    EXPECT_EQ(TakeSounds(), std::vector<uint32_t>{CR_SOUND_PICK});
    // Moving the pointer off separates the two reasons for being raised: from here only the
    // selection can hold figure 5 up, and figure 0 has lost it.
    Move(400, 300);
    Ticks(60);
    EXPECT_NEAR(size(5), CR_CHOICE_RAISED, 0.1f) << "picked, it stays raised";
    EXPECT_NEAR(size(0), CR_CHOICE_REST, 0.1f);
    // Each figure shows the look with its own hair style and the body scale field all ones.
    const uint32_t shown = GmDollOfFrame(five)->appearance;
    EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_HAIR_STYLE, shown), 5u);
    EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_BODY_SCALE, shown), 15u);
    // Fields the picker does not vary come from the context, so the figure keeps the character's
    // current face.
    EXPECT_EQ(CharCliAppearanceGetField(CR_FIELD_FACE, shown), CrContextGetField(m_context, CR_FIELD_FACE));
}

// The extent runs from -1 to 1 over the screen, both ends allowed. A valid extent is placed again
// when its bottom differs from the last by more than a tenth (0.5 * 1.11, but not 0.5 * 1.09),
// when the slider's alpha is under 0.2, or when the last bottom is 0. An empty extent or one past
// either end also asks for placement, but with valid false.
TEST(CrBodyScalePlanRule, PlacesAgainOnlyForALargeMoveANearlyClearSliderOrAnInvalidExtent) {
    struct Case {
        float t, b, lastB, alpha;
        bool  place, valid;
    };
    const Case cases[] = {
        {-0.5f, 0.5f * 1.09f, 0.5f, 1, false, true},
        {-0.5f, 0.5f * 1.11f, 0.5f, 1, true, true},
        {-0.5f, 0.5f * 0.91f, 0.5f, 1, false, true},
        {-0.5f, 0.5f * 0.89f, 0.5f, 1, true, true},
        {-0.5f, 0.5f, 0.5f, 0.19f, true, true},
        {-0.5f, 0.5f, 0.5f, 0.21f, false, true},
        {-0.5f, 0.5f, 0, 1, true, true},   // no placement before
        {0, 0, 0.5f, 1, true, false},
        {-0.5f, 1.01f, 0.5f, 1, true, false},
        {-1.01f, 0.5f, 0.5f, 1, true, false},
        {-1, 1, 0.5f, 1, true, true},
    };
    for (const Case & c : cases) {
        const float extent[2] = {c.t, c.b};
        const CrBodyPlan plan = CrBodyScalePlan(extent, c.lastB, c.alpha);
        EXPECT_EQ(plan.place, c.place) << c.t << " " << c.b << " last " << c.lastB << " alpha " << c.alpha;
        EXPECT_EQ(plan.valid, c.valid) << c.t << " " << c.b;
    }
}

TEST_F(CrAppearance, TheSliderStandsAsTallAsTheFigureAndFadesWhenTheFigureLeaves) {
    Combination(MANY_CAMPAIGN, MANY_SEX, MANY_PROFESSION);
    // The field has four bits, so -5 is kept as 11 and must be sign-extended on the way back.
    CrContextSetField(m_context, CR_FIELD_BODY_SCALE, uint32_t(-5));
    s_extent = {-0.5f, 0.25f};
    const FrameId panel = OpenBody();
    const FrameId slider = FrGetChild(panel, CR_BODY_CHILD_SLIDER);
    int32_t value = 0;
    FrSendMessage(slider, CTL_SLIDER_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&value));
    EXPECT_EQ(value, -5) << "the stored field, sign-extended";

    Frames(0.1f, 10);
    const float screen = FrGetRootClientSize().y;
    // Maps -1 to 1 onto 0 to the screen's height: -0.5 becomes a quarter of it and 0.25 becomes
    // 0.625.
    const float top = (-0.5f + 1) / 2 * screen, bottom = (0.25f + 1) / 2 * screen;
    std::vector<CrPlacement> placed = TakePlacements();
    ASSERT_FALSE(placed.empty());
    EXPECT_TRUE(placed[0].valid);
    // The slider starts 48 before the figure's top and is 32 longer than the figure, so it ends 16
    // short of the figure's bottom.
    EXPECT_NEAR(placed[0].position.y, top - 48, 0.01f);
    EXPECT_NEAR(placed[0].size.y, bottom - top + 32, 0.01f);
    EXPECT_NEAR(placed[0].size.x, FrGetRootClientSize().x / 2, 0.01f);
    // Until the slider is a fifth visible each frame places it; then it stays.
    Frames(1.2f, 10);
    // Discards the placements made while the slider faded in; the later checks count only new
    // ones.
    TakePlacements();
    EXPECT_EQ(FrGetAlpha(slider), 1);

    // The slider's keys set the field and play the scale sound.
    TakeSounds();
    // Without the focus the key would not reach the slider.
    ASSERT_TRUE(FrSetFocus(slider));
    Run("kd 28");
    Run("ku 28");
    // One key press moves the value from -5 to -4, which four bits hold as 12.
    EXPECT_EQ(CrContextGetField(m_context, CR_FIELD_BODY_SCALE), uint32_t(-4) & 15);
    EXPECT_EQ(TakeSounds(), std::vector<uint32_t>{CR_SOUND_SCALE});
    s_extent = {-0.5f, 0.25f * 1.05f};
    Frames(0.1f, 10);
    EXPECT_TRUE(TakePlacements().empty()) << "a move of five per cent";
    s_extent = {-0.5f, 0.25f * 1.2f};
    Frames(0.05f, 10);
    placed = TakePlacements();
    // The span covers five frames but brings one placement, since the new bottom becomes the one
    // the next frames compare with.
    ASSERT_EQ(placed.size(), 1u) << "a move of twenty per cent";
    EXPECT_NEAR(placed[0].size.y, (0.3f + 1) / 2 * screen - top + 32, 0.01f);

    // The figure off screen: the slider fades out over a second and shows the stored value.
    CrContextSetField(m_context, CR_FIELD_BODY_SCALE, 6);
    // Equal top and bottom make the extent invalid, which starts the fade.
    s_extent = {0, 0};
    Frames(0.5f, 10);
    // Halfway through the one-second fade the alpha should be near 0.5; the wide bounds leave room
    // for the frame on which it began.
    EXPECT_GT(FrGetAlpha(slider), 0.3f);
    EXPECT_LT(FrGetAlpha(slider), 0.7f);
    Frames(0.6f, 10);
    EXPECT_EQ(FrGetAlpha(slider), 0);
    FrSendMessage(slider, CTL_SLIDER_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&value));
    // The value was set just before the fade, so the slider still follows the context while it
    // disappears.
    EXPECT_EQ(value, 6);

}

// The slider hands the panel its track's model, whose texture the panel sways sideways with the
// summed render time.
HandleRec * s_track;
// Kept outside the test because the hook's lambda captures nothing and can only write to variables
// like these.
float       s_trackSeconds;

TEST_F(CrAppearance, TheSliderTrackSwaysWithTheRenderTime) {
    Combination(MANY_CAMPAIGN, MANY_SEX, MANY_PROFESSION);
    s_extent = {-0.5f, 0.25f};
    CrBodyScaleTestSetTrackHook([](HandleRec * track, float seconds) {
        s_track = track;
        s_trackSeconds = seconds;
    });
    // Cleared first, so a track found below must have come from the panel opened here.
    s_track = nullptr;
    OpenBody();
    Frames(0.1f, 10);
    ASSERT_TRUE(s_track) << "no track model reached the panel";
    const float before = s_trackSeconds;
    Frames(0.3f, 10);
    // With the hook gone, s_trackSeconds keeps the time of the last frame, the one the track's
    // matrix was set from.
    CrBodyScaleTestSetTrackHook(nullptr);
    EXPECT_GT(s_trackSeconds, before + 0.1f) << "the render time is summed";
    const GrMatrix4x3 * matrices = nullptr;
    ASSERT_GE(GrModelObjectGetTextureTransforms(s_track, &matrices), 1u);
    // Row 0, column 3 is the sideways offset. It swings between -0.011021 and 0.011021, one full
    // sway taking 2 * pi / 5.737337, about 1.1 seconds.
    EXPECT_NEAR(matrices[0].m[0][3], std::sin(s_trackSeconds * 5.737337f) * 0.011021f, 1e-6f);
}

} // namespace
