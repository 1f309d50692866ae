// The play-mode page over the card chooser, driven by keys and by clicks on the cards' faces where
// the chooser placed them: accepting with Next or a double click, a single click only choosing,
// Back, and the cards' entry again when the page shows again.
#include "Ui/Cards/UiCardsSupport.h"

#include "Engine/Frame/FrRect.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Pregame/UiPregameFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Sounds = std::vector<uint32_t>;

constexpr uint32_t PAGE_ID = 2, KEY_ENTER = 20, KEY_ESCAPE = 9;

class UiPvpPvmPageTest : public CUiSoundsTest {
protected:
    void SetUp() override {
        CUiSoundsTest::SetUp();
        m_page = FrCreate(Parent(), 0x80, PAGE_ID, UiPvpPvmPageProc, 0, nullptr);
        m_cards = FrGetChild(m_page, 2);
        // As the form places them: the cards over the page, the buttons and title in a corner.
        for (FrameId frame : {m_page, m_cards})
            FrSetPosition(frame, {0, 0}, {800, 600});
        for (uint32_t id : {1u, 3u, 4u})
            FrSetPosition(FrGetChild(m_page, id), {0, 0}, {10, 10});
        IFrame::LayoutPass();
        ASSERT_TRUE(FrHasProc(m_cards, UiCardSelectProc));
        // The cards risen, their entry sounds heard.
        Frames(2);
        TakeSounds();
    }
    void TearDown() override {
        FrDestroy(m_page);
        CUiSoundsTest::TearDown();
    }

    void Press(uint32_t key) {
        Run("kd " + std::to_string(key));
        Run("ku " + std::to_string(key));
    }
    // A press on a card's face where the chooser placed it.
    void Click(uint32_t card, bool twice) {
        const Vec2 at = FrMapPoint(m_cards, UiCardsFacePoint(m_cards, card), 0);
        Move(at.x, at.y);
        Down(0, at.x, at.y, 0, twice ? 1 : 0);
        Up(0, at.x, at.y);
    }
    int32_t Chosen() const {
        int32_t chosen = -2;
        FrSendMessage(m_cards, UI_CARD_SELECT_GET_CHOSEN, 0, reinterpret_cast<uintptr_t>(&chosen));
        return chosen;
    }

    FrameId       m_page = 0;
    FrameId       m_cards = 0;
};

TEST_F(UiPvpPvmPageTest, TwoCardsWithTheirLabelsAndCardZeroChosen) {
    const CUiCardSelect & cards = UiCardsPanel(m_cards);
    ASSERT_EQ(cards.Count(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(cards.Card(i).flags & UI_CARD_SELECTABLE) << i;
        EXPECT_TRUE(cards.Card(i).HasText()) << i;
        EXPECT_FALSE(cards.Card(i).flags & UI_CARD_VERTICAL) << i;
    }
    EXPECT_FALSE(cards.Card(0).flags & UI_CARD_CHOSEN) << "chosen silently";
    EXPECT_EQ(FrTestStyle(m_cards, 0xFFFFFFFF) & 0xC0, 0xC0u) << "style 0x80 and the normalised mouse";
    EXPECT_TRUE(FrHasProc(FrGetChild(m_page, 1), UiCtlTextProc));
    for (uint32_t id : {3u, 4u})
        EXPECT_TRUE(FrHasProc(FrGetChild(m_page, id), UiCtlBtnProc)) << id;
    EXPECT_EQ(Chosen(), 0);
}

TEST_F(UiPvpPvmPageTest, NextUntouchedAcceptsTheRolePlayingCard) {
    TakeNotes();
    Press(KEY_ENTER);
    EXPECT_EQ(TakeNotes(), Lines{"2 7 0"});
    EXPECT_EQ(TakeSounds(), Sounds{SOUND_BUTTON});
    EXPECT_TRUE(FrIsEnabled(m_page));
}

TEST_F(UiPvpPvmPageTest, ASingleClickChoosesADoubleClickOrNextAccepts) {
    TakeNotes();
    struct Case {
        uint32_t     card;
        bool         twice;
        int32_t      chosen;
        const char * heard;  // null: nothing
    };
    const Case cases[] = {
        {1, false, 1, nullptr}, {0, false, 0, nullptr}, {1, false, 1, nullptr}, {0, true, 0, "2 7 0"}, {1, true, 1, "2 7 1"},
    };
    for (const Case & c : cases) {
        Click(c.card, c.twice);
        EXPECT_EQ(Chosen(), c.chosen) << c.card;
        EXPECT_EQ(TakeNotes(), c.heard ? Lines{c.heard} : Lines{}) << c.card << " " << c.twice;
        Frames(0.5f);
    }
    TakeSounds();
    Click(0, false);
    Click(1, false);
    Press(KEY_ENTER);
    EXPECT_EQ(TakeNotes(), Lines{"2 7 1"});
}

TEST_F(UiPvpPvmPageTest, BackDisablesThePageAndShowingAgainRestartsTheCards) {
    const CUiCardSelect & cards = UiCardsPanel(m_cards);
    FrShow(m_page, 0);
    EXPECT_GT(cards.Rise(0).current, 0.9f) << "hiding leaves the cards standing";
    FrShow(m_page, 1);
    EXPECT_EQ(cards.Phase(), 0u);
    EXPECT_EQ(cards.Rise(1).current, 0);
    Frames(2);
    EXPECT_EQ(TakeSounds(), (Sounds{SOUND_ENTRY, SOUND_ENTRY})) << "both cards rise again";

    TakeNotes();
    Press(KEY_ESCAPE);
    EXPECT_EQ(TakeNotes(), Lines{"2 6 0"});
    EXPECT_FALSE(FrIsEnabled(m_page));
    EXPECT_EQ(TakeSounds(), Sounds{SOUND_BUTTON});
}

} // namespace
