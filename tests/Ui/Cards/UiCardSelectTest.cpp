// The card chooser driven through the frame cycle, the mouse and the keys: the entry and its
// sounds, the scroll's limits, choosing by key and by mouse, disabling, the silent choice, and the
// arc's spline against tools/card_arc.py.
#include "UiCardsSupport.h"

#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace {

using Lines = std::vector<std::string>;
using Sounds = std::vector<uint32_t>;

class UiCardSelectTest : public CUiCardsTest {
protected:
    bool Has(uint32_t index, uint32_t flag) const { return (Panel().Card(index).flags & flag) != 0; }
    bool Drew(HGrModel model) const {
        const auto & list = Panel().DrawList();
        return std::find(list.begin(), list.end(), model) != list.end();
    }
    // Every card risen and the sounds and notes of the entry taken.
    void Settle() {
        Frames(2);
        TakeSounds();
        TakeNotes();
    }
};

TEST_F(UiCardSelectTest, CardsRiseOneAfterAnotherEachWithItsSound) {
    Open(3, ROW);
    // The frame in which each card started to rise.
    int32_t entered[3] = {-1, -1, -1};
    for (int32_t frame = 0; frame < 40; ++frame) {
        Frames(0.1f);
        for (uint32_t i = 0; i < 3; ++i)
            if (entered[i] < 0 && Has(i, UI_CARD_ENTERED))
                entered[i] = frame;
    }
    EXPECT_EQ(entered[0], 0) << "the first card starts with the first frame";
    EXPECT_GT(entered[1], entered[0] + 1) << "the entry's clock waits for two frames";
    EXPECT_GT(entered[2], entered[1]);
    EXPECT_EQ(TakeSounds(), (Sounds{SOUND_ENTRY, SOUND_ENTRY, SOUND_ENTRY})) << "one entry sound per card";
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(Panel().Rise(i).current, 1, 1e-3) << i;
        EXPECT_TRUE(Has(i, UI_CARD_DRAWN)) << i;
    }

    // A restart lays them down and plays the sounds again.
    Send(UI_CARD_SELECT_RESTART);
    EXPECT_EQ(Panel().Phase(), 0u);
    EXPECT_EQ(Panel().Rise(2).current, 0);
    EXPECT_FALSE(Has(0, UI_CARD_ENTERED));
    Frames(4);
    EXPECT_EQ(TakeSounds(), (Sounds{SOUND_ENTRY, SOUND_ENTRY, SOUND_ENTRY}));
}

TEST_F(UiCardSelectTest, ALoneCardRisesAtOnce) {
    Open(1);
    Frames(0.1f);
    EXPECT_TRUE(Has(0, UI_CARD_ENTERED));
    EXPECT_GT(Panel().Rise(0).current, 0) << "no delay: it rises from the first frame";
    EXPECT_TRUE(Has(0, UI_CARD_DRAWN));
}

TEST_F(UiCardSelectTest, ScrollStaysWithinItsLimitWhileTheMouseRestsAtEitherBorder) {
    struct Case {
        uint32_t cards;
        float    limit;
    };
    // With 2 cards on 4 positions n <= V - 2: never scrolled; with 9, L = (4 - 0) / 3.
    for (const Case & c : {Case{2, 0}, Case{9, 4.0f / 3}}) {
        Open(c.cards);
        float lowest = 0, highest = 0;
        for (const float x : {5.0f, 795.0f, 5.0f}) {
            Move(x, 300);
            for (int frame = 0; frame < 60; ++frame) {
                Frames(0.1f);
                lowest = std::min(lowest, Panel().Scroll().current);
                highest = std::max(highest, Panel().Scroll().current);
                EXPECT_LE(std::fabs(Panel().Scroll().target), c.limit + 1e-5f) << c.cards;
            }
        }
        EXPECT_NEAR(highest, c.limit, 1e-5) << c.cards << " cards: the left border scrolls up to the limit";
        EXPECT_NEAR(lowest, -c.limit, 1e-5) << c.cards << " cards: the right border down to it";
        FrDestroy(m_cards);
    }
}

TEST_F(UiCardSelectTest, KeysStepThroughSelectableCardsWithWrap) {
    struct Case {
        const char *          name;
        std::vector<uint32_t> unselectable;
        int32_t               chosen;  // before the key; -1 none
        uint32_t              key;
        int32_t               after;
    };
    const Case cases[] = {
        {"forward from none", {}, -1, 30, 0},
        {"back from none", {}, -1, 28, 4},
        {"back from none, the last refused", {4}, -1, 29, 3},
        {"up wraps to the first", {}, 4, 31, 0},
        {"left wraps to the last", {}, 0, 29, 4},
        {"forward over refused ones", {2, 3}, 1, 30, 4},
        {"none selectable", {0, 1, 2, 3, 4}, -1, 30, -1},
    };
    for (const Case & c : cases) {
        Open(5, PAGE, c.unselectable);
        Settle();
        if (c.chosen >= 0)
            Send(UI_CARD_SELECT_CHOOSE, uint32_t(c.chosen));
        Key(c.key);
        EXPECT_EQ(Chosen(), c.after) << c.name;
        EXPECT_EQ(TakeNotes(), c.after < 0 ? Lines{} : Lines{"2 7 " + std::to_string(c.after)}) << c.name;
        EXPECT_EQ(TakeSounds(), c.after < 0 ? Sounds{} : Sounds{SOUND_CHOSEN}) << c.name;
        if (c.after >= 0) {
            EXPECT_TRUE(Has(uint32_t(c.after), UI_CARD_CHOSEN)) << c.name;
        }
        FrDestroy(m_cards);
    }
}

TEST_F(UiCardSelectTest, DisablingTheChosenCardMovesTheChoiceOnOrKeepsIt) {
    Open(3);
    Settle();
    Key(30);
    ASSERT_EQ(Chosen(), 0);
    TakeNotes();
    TakeSounds();
    Send(UI_CARD_SELECT_DISABLE, 0);
    EXPECT_EQ(Chosen(), 1);
    EXPECT_EQ(TakeNotes(), Lines{"2 7 1"});
    Send(UI_CARD_SELECT_DISABLE, 2);
    EXPECT_EQ(Chosen(), 1) << "another card than the chosen";
    Send(UI_CARD_SELECT_DISABLE, 1);
    EXPECT_EQ(Chosen(), 1) << "no other selectable card: the choice stays";
    EXPECT_EQ(TakeNotes(), Lines{});
    EXPECT_EQ(TakeSounds(), Sounds{SOUND_CHOSEN});
    Send(UI_CARD_SELECT_ENABLE, 2);
    Key(31);
    EXPECT_EQ(Chosen(), 2);
}

TEST_F(UiCardSelectTest, AClickChoosesAndADoubleClickConfirmsARefusedCardIsReported) {
    Open(2, PAGE, {1});
    Settle();
    for (const auto & [card, twice, note] : {std::tuple{0u, false, "2 7 0"}, {0u, true, "2 7 0"}, {1u, false, "2 8 1"}}) {
        ClickAt(UiCardsFacePoint(m_cards, card), twice);
        EXPECT_EQ(TakeNotes(), Lines{note}) << card << " " << twice;
    }
    EXPECT_EQ(Chosen(), 0);
    // A press beside the cards changes nothing.
    ClickAt({400, 20});
    EXPECT_EQ(TakeNotes(), Lines{});
}

TEST_F(UiCardSelectTest, AClickOnACardOutsideTheSlotsIsIgnoredEvenWhenTheRayHitsIt) {
    // Four cards on four positions of an arc whose ends stand in sight; choosing the last scrolls
    // the first two off the slots, their faces left where they were last placed.
    constexpr UiCardSelectParam DEEP = {0.6f, 0.6f, 0.6f, 0.8f, 1.0f, 4};
    Open(4, DEEP);
    Settle();
    Send(UI_CARD_SELECT_CHOOSE, 3);
    Frames(4);
    ASSERT_LT(Panel().Slot(0), 0);
    const Vec2 stale = UiCardsFacePoint(m_cards, 0);
    ASSERT_GT(stale.x, 0);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    UiCardSetView(800, 600, Panel().Arc().fieldOfView);
    Vec3 origin, direction;
    const float x = stale.x / 400 - 1, y = stale.y / 300 - 1;
    GrTransformViewToWorld(&origin, false, x, y);
    GrTransformPickRay(&direction, x, y);
    GrModelBindView(Panel().Card(0).Face());
    float distance = std::numeric_limits<float>::max();
    EXPECT_TRUE(GrModelIntersectRay(Panel().Card(0).Face(), origin, direction, 0, &distance, 0));
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    TakeNotes();
    ClickAt(stale);
    EXPECT_NE(Chosen(), 0);
    EXPECT_NE(Chosen(), 1);
    for (const std::string & note : TakeNotes())
        EXPECT_TRUE(note != "2 7 0" && note != "2 7 1" && note != "2 8 0" && note != "2 8 1") << note;
}

TEST_F(UiCardSelectTest, ASilentChoiceHighlightsAndRingsWithoutNoteSoundOrMark) {
    Open(3, ROW);
    Settle();
    Send(UI_CARD_SELECT_CHOOSE, 2);
    Frames(0.2f);
    EXPECT_EQ(Chosen(), 2);
    EXPECT_EQ(TakeNotes(), Lines{"2 6 2"}) << "only the highlight's, with the pointed flag 0";
    EXPECT_EQ(TakeSounds(), Sounds{SOUND_HIGHLIGHT});
    EXPECT_TRUE(Has(2, UI_CARD_HIGHLIGHTED));
    EXPECT_FALSE(Has(2, UI_CARD_CHOSEN));
    EXPECT_TRUE(Drew(Panel().Card(2).Ring()));
    EXPECT_FALSE(Drew(Panel().Card(1).Ring()));
    EXPECT_TRUE(Drew(Panel().Card(1).Face()));
    EXPECT_NEAR(Panel().Card(2).size.target, 1.1f, 1e-6) << "highlighted, not marked";
}

TEST_F(UiCardSelectTest, SoundsComeInOrderTheFirstFramesHighlightsSilent) {
    Open(3, ROW);
    // Chosen before the first frame: its highlight comes in phase 1, without a sound.
    Send(UI_CARD_SELECT_CHOOSE, 0);
    Frames(2);
    EXPECT_EQ(TakeSounds(), (Sounds{SOUND_ENTRY, SOUND_ENTRY, SOUND_ENTRY}));
    Key(30);
    Frames(0.1f);
    // The choice, then the highlights moving: card 0 loses it, card 1 gains it.
    EXPECT_EQ(TakeSounds(), (Sounds{SOUND_CHOSEN, SOUND_HIGHLIGHT, SOUND_HIGHLIGHT}));
    PointAt(2);
    Frames(0.1f);
    EXPECT_EQ(TakeSounds(), Sounds{SOUND_HIGHLIGHT});
    EXPECT_TRUE(Has(2, UI_CARD_HIGHLIGHTED));
    auto notes = TakeNotes();
    EXPECT_EQ(notes.back(), "2 6 2");
}

TEST_F(UiCardSelectTest, TheParentsConfirmKeepsTheMark) {
    Open(2);
    Settle();
    Key(30);
    On(m_parent, FR_MSG_CHILD_NOTIFY, [](const FrameMsg *, uintptr_t data) {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.code == UI_CARD_SELECT_NOTIFY_CHOSEN)
            reinterpret_cast<UiCardSelectChoice *>(n.data)->confirm = 1;
    });
    Key(30);
    EXPECT_EQ(Chosen(), 1);
    EXPECT_TRUE(Has(0, UI_CARD_CHOSEN)) << "the mark stays on card 0";
    EXPECT_FALSE(Has(1, UI_CARD_CHOSEN));
}

TEST_F(UiCardSelectTest, OnScreenFollowsTheSlots) {
    Open(9);
    Settle();
    for (uint32_t i = 0; i < 9; ++i) {
        uint32_t on = 2;
        Send(UI_CARD_SELECT_IS_ON_SCREEN, i, reinterpret_cast<uintptr_t>(&on));
        EXPECT_EQ(on, i >= 3 && i <= 5 ? 1u : 0u) << i;
    }
    // Choosing the last card scrolls the row as far as it goes: the card takes the middle card's
    // place.
    Send(UI_CARD_SELECT_CHOOSE, 8);
    Frames(3);
    EXPECT_NEAR(Panel().Scroll().current, -4.0f / 3, 1e-3);
    EXPECT_NEAR(Panel().Slot(8), 0.5f, 1e-3);
}

// Cards at rest keep their transforms from frame to frame; a new shape of the chooser or a card
// growing as it is chosen places them again.
TEST_F(UiCardSelectTest, ACardAtRestMovesAgainWithTheArcAndItsSize) {
    Open(3, ROW);
    Settle();
    Frames(1);
    const auto face = [&](uint32_t i) { return *GrModelObjectGetSlotMatrix(Panel().Card(i).Face(), 0); };
    const auto same = [](const GrMatrix4x3 & a, const GrMatrix4x3 & b) {
        return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
    };
    const GrMatrix4x3 rest = face(0);
    Frames(0.5f);
    EXPECT_TRUE(same(face(0), rest)) << "at rest nothing moves";

    // A chooser this wide has a wider arc: the same slot stands elsewhere.
    const FrLayoutRecord wider{800, 200, {0, 0, 800, 200}};
    UiCardsPanel(m_cards).OnLayout(reinterpret_cast<uintptr_t>(&wider));
    ASSERT_GT(Panel().Arc().width, 2);
    Frames(0.1f);
    const GrMatrix4x3 wide = face(0);
    EXPECT_FALSE(same(wide, rest));
    // As placed by a chooser opened with that shape.
    FrDestroy(m_cards);
    Open(3, ROW);
    UiCardsPanel(m_cards).OnLayout(reinterpret_cast<uintptr_t>(&wider));
    Settle();
    Frames(1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(face(0).m[r][c], wide.m[r][c], 1e-5f) << r << c;

    // The chosen card grows: its transforms follow while the others stay.
    const GrMatrix4x3 other = face(2);
    Send(UI_CARD_SELECT_CHOOSE, 0);
    Frames(0.3f);
    EXPECT_FALSE(same(face(0), wide));
    EXPECT_TRUE(same(face(2), other));
}

// Positions and tangents of the arc's spline for tools/card_arc.py's table.
TEST(UiCardArc, DISABLED_WriteSpline) {
    const char * folder = std::getenv("OV_CARD_ARC_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\arc.txt");
    std::ofstream out(std::string(folder) + "\\arc_out.txt");
    out.precision(9);
    UiCardSelectParam param{};
    float aspect, t;
    while (in >> param.cardWidth >> param.cardHeight >> param.endDepth >> param.depthFactor >>
           param.labelPixelDivisor >> param.visibleCount >> aspect >> t) {
        UiCardArc arc;
        UiCardArcBuild(param, aspect, &arc);
        Vec3 p, g;
        UiCardArcEvaluate(arc.points, t, &p, &g);
        out << p.x << ' ' << p.y << ' ' << p.z << ' ' << g.x << ' ' << g.y << ' ' << g.z << ' ' << arc.width << ' '
            << arc.fieldOfView << '\n';
    }
}

} // namespace
