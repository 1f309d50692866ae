// The play-mode page over the card chooser's recording stand-in, driven by keys and by the
// chooser's mouse records: accepting with Next or a double click, a single click only choosing,
// Back, and the cards' entry again when the page shows again.
#include "../Error/UiErrorSupport.h"

#include "Base/rtl/File.h"
#include "Client/CliRecord.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlText.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Cards/UiCardSelect.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The notes the tests expect all begin with 2, and for an accepted card the last number is its
// index: "2 7 1" is card 1. Enter stands for Next, Escape for Back.
constexpr uint32_t PAGE_ID = 2, KEY_ENTER = 20, KEY_ESCAPE = 9;

class UiPvpPvmPageTest : public CUiErrorTest {
protected:
    // The recording device has to be registered and selected before SndInitialize. CliTestRecord
    // comes before FrCreate, so the calls made while the page is created are recorded too.
    void SetUp() override {
        CUiErrorTest::SetUp();
        SndDevSetKindDevice(SND_DEVICE_DSOUND, &m_sound);
        SndSetDeviceKind(SND_DEVICE_DSOUND);
        SndInitialize(1);
        // The vector is static and outlives each fixture, so names left by an earlier test are
        // dropped here.
        s_played.clear();
        // The lambda captures nothing, which is why it writes to a static. Each wide character is
        // narrowed to a char, just as ButtonSound does, so the two strings compare equal.
        SndDevSetStartHook([](SndDevStart what, const wchar_t name[]) {
            if (what == SND_DEV_START_REQUEST)
                s_played.emplace_back(name, name + wcslen(name));
        });
        CliTestRecord(true);
        m_page = FrCreate(Parent(), 0x80, PAGE_ID, UiPvpPvmPageProc, 0, nullptr);
        m_cards = FrGetChild(m_page, 2);
        // As the form places them: the cards over the page, the buttons and title in a corner.
        for (FrameId frame : {m_page, m_cards})
            FrSetPosition(frame, {0, 0}, {800, 600});
        // In their 10 x 10 corner these three stay clear of Click's points at x 200 and 600, y
        // 300.
        for (uint32_t id : {1u, 3u, 4u})
            FrSetPosition(FrGetChild(m_page, id), {0, 0}, {10, 10});
        IFrame::LayoutPass();
        // A fatal failure in SetUp makes gtest skip the test body, so no test sends chooser
        // messages to some other control.
        ASSERT_TRUE(FrHasProc(m_cards, UiCardSelectProc));
    }
    // The device pointer is withdrawn last, after SndShutdown, because m_sound is a member and
    // dies with the fixture.
    void TearDown() override {
        FrDestroy(m_page);
        CliTestRecord(false);
        SndDevSetStartHook(nullptr);
        CUiErrorTest::TearDown();
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
    }

    void Press(uint32_t key) {
        Run("kd " + std::to_string(key));
        Run("ku " + std::to_string(key));
    }
    // A press on the chooser at x (-1 to 1 over its frame, which fills the 800-pixel screen).
    void Click(float x, bool twice) {
        // For example, -0.5 becomes pixel 200 in the left half and 0.5 becomes 600 in the right
        // half.
        const float pixels = (x + 1) * 400, y = 300;
        Move(pixels, y);
        // A double click is one press carrying the flag 1; no single click is sent before it.
        Down(0, pixels, y, 0, twice ? 1 : 0);
        Up(0, pixels, y);
    }
    int32_t Chosen() const {
        // Neither card has this value, so a message left unanswered can't pass for a choice.
        int32_t chosen = -2;
        FrSendMessage(m_cards, UI_CARD_SELECT_GET_CHOSEN, 0, reinterpret_cast<uintptr_t>(&chosen));
        return chosen;
    }
    static std::vector<std::string> TakePlayed() { return std::exchange(s_played, {}); }
    static std::string ButtonSound() {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(175328, name);
        return {name, name + wcslen(name)};
    }

    static inline std::vector<std::string> s_played;
    CSndTestClock m_clock;
    CSndRecDevice m_sound;
    FrameId       m_page = 0;
    FrameId       m_cards = 0;
};

TEST_F(UiPvpPvmPageTest, TwoCardsWithTheirLabelsAndCardZeroChosen) {
    // Each card is labelled right after it is added, and the choice is set once both exist.
    EXPECT_EQ(CliTestTakeCalls(), (Lines{"UiCardSelectAdd(1)", "UiCardSelectSetLabel(0, 0)", "UiCardSelectAdd(1)",
                                         "UiCardSelectSetLabel(1, 0)", "UiCardSelectSetChosen(0)"}));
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
    EXPECT_EQ(TakePlayed(), Lines{ButtonSound()});
    EXPECT_TRUE(FrIsEnabled(m_page));
}

TEST_F(UiPvpPvmPageTest, ASingleClickChoosesADoubleClickOrNextAccepts) {
    TakeNotes();
    struct Case {
        float       x;
        bool        twice;
        int32_t     chosen;
        const char * heard;  // null: nothing
    };
    // The order matters, as each row starts from the card the last one left. The fourth
    // double-clicks card 0 while card 1 is chosen, so the note must carry the newly clicked card.
    const Case cases[] = {
        {0.5f, false, 1, nullptr}, {-0.5f, false, 0, nullptr}, {0.5f, false, 1, nullptr},
        {-0.5f, true, 0, "2 7 0"}, {0.5f, true, 1, "2 7 1"},
    };
    for (const Case & c : cases) {
        Click(c.x, c.twice);
        EXPECT_EQ(Chosen(), c.chosen) << c.x;
        EXPECT_EQ(TakeNotes(), c.heard ? Lines{c.heard} : Lines{}) << c.x << " " << c.twice;
    }
    EXPECT_EQ(TakePlayed(), Lines{}) << "the page's sound is the buttons'";
    Click(-0.5f, false);
    Click(0.5f, false);
    Press(KEY_ENTER);
    EXPECT_EQ(TakeNotes(), Lines{"2 7 1"});
}

TEST_F(UiPvpPvmPageTest, BackDisablesThePageAndShowingAgainRestartsTheCards) {
    // Drops the calls of the page's creation, so that the next two checks see only what hiding and
    // showing cause.
    CliTestTakeCalls();
    FrShow(m_page, 0);
    EXPECT_EQ(CliTestTakeCalls(), Lines{}) << "hiding";
    FrShow(m_page, 1);
    EXPECT_EQ(CliTestTakeCalls(), Lines{"UiCardSelectRestart()"});

    TakeNotes();
    Press(KEY_ESCAPE);
    EXPECT_EQ(TakeNotes(), Lines{"2 6 0"});
    // Accepting with Next leaves the page enabled; only Back is expected to disable it.
    EXPECT_FALSE(FrIsEnabled(m_page));
    EXPECT_EQ(TakePlayed(), Lines{ButtonSound()});
}

} // namespace
