// The screen keys on the stand-in root: the quit question by screen state and its answers, the
// options keys by screen state, the requests by UI message and the new map instance.
#include "UiShellSupport.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Ui/Shell/Options/UiOptions.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Root/UiScreen.h"
#include "Ui/Shell/Services/UiServices.h"

namespace {

constexpr uint32_t KEY_F11 = 42, KEY_F12 = 43;  // actions 141 and 135 in the default key map
constexpr uint32_t KEY_CUSTOMISE = 40;          // bound to action 193 by the tests

class UiScreenTest : public CUiShellTest {
protected:
    // The quit box's button with that child id, pressed.
    void Answer(uint32_t button) {
        const FrameId box = Child(UI_ROOT_QUIT_BOX);
        ASSERT_TRUE(box);
        const FrameId child = FrGetChild(box, button);
        ASSERT_TRUE(child);
        Click(child);
    }
};

} // namespace

TEST_F(UiScreenTest, QuitQuestionOnlyWhereItMayBeAsked) {
    struct Case {
        uint32_t state;
        bool     asked;
    };
    const Case cases[] = {{UI_SCREEN_ACCOUNT_EDIT, false}, {UI_SCREEN_LOGIN, false}, {UI_SCREEN_CHAR_SELECT, true},
                          {UI_SCREEN_PLAY_MODE, true},     {UI_SCREEN_CHAR_CREATE, true}, {UI_SCREEN_PRE_GAME, true},
                          {UI_SCREEN_STORE, true},         {UI_SCREEN_LOADING, false},    {UI_SCREEN_IN_GAME, true},
                          {UI_SCREEN_LEAVING, false},      {UI_SCREEN_NONE, true}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.state);
        SetScreenState(c.state);
        Press(KEY_F12);
        EXPECT_EQ(Child(UI_ROOT_QUIT_BOX) != 0, c.asked);
        // The in-game box has three buttons, the others two.
        if (c.asked) {
            EXPECT_EQ(FrGetChild(Child(UI_ROOT_QUIT_BOX), 2) != 0, c.state == UI_SCREEN_IN_GAME);
            EXPECT_TRUE(FrGetChild(Child(UI_ROOT_QUIT_BOX), 4));
            EXPECT_TRUE(FrGetChild(Child(UI_ROOT_QUIT_BOX), 6));
            FrDestroy(Child(UI_ROOT_QUIT_BOX));
            Frames(1);
        }
    }
}

TEST_F(UiScreenTest, QuitAnswers) {
    struct Case {
        const char *                               name;
        uint32_t                                   state;
        uint32_t                                   button;
        std::vector<std::pair<uint32_t, uint32_t>> leaves;
    };
    const Case cases[] = {
        {"quit in game", UI_SCREEN_IN_GAME, 6, {{1, 0}}},
        {"to the character selection", UI_SCREEN_IN_GAME, 4, {{1, 1}}},
        {"cancel in game", UI_SCREEN_IN_GAME, 2, {}},
        {"quit at the selection", UI_SCREEN_CHAR_SELECT, 6, {{1, 0}}},
        {"cancel at the selection", UI_SCREEN_CHAR_SELECT, 4, {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Heard().leaves.clear();
        SetScreenState(c.state);
        if (c.state == UI_SCREEN_IN_GAME)
            Press(KEY_F11);
        Press(KEY_F12);
        Answer(c.button);
        EXPECT_FALSE(Child(UI_ROOT_QUIT_BOX));
        EXPECT_EQ(Heard().leaves, c.leaves);
        // Leaving closes the options window too.
        EXPECT_EQ(Child(UI_ROOT_OPTIONS) != 0, c.state == UI_SCREEN_IN_GAME && c.leaves.empty());
        if (Child(UI_ROOT_OPTIONS))
            Press(KEY_F11);
    }

    // The state changed under an open box to one that ignores its answers: the box stays.
    SetScreenState(UI_SCREEN_CHAR_SELECT);
    Press(KEY_F12);
    SetScreenState(UI_SCREEN_LOADING);
    Heard().leaves.clear();
    Answer(6);
    EXPECT_TRUE(Child(UI_ROOT_QUIT_BOX));
    EXPECT_TRUE(Heard().leaves.empty());
}

TEST_F(UiScreenTest, OptionsKeysByScreenState) {
    Run("bind 40 193");
    struct Case {
        uint32_t state;
        uint32_t key;
        bool     opens;
    };
    const Case cases[] = {
        {UI_SCREEN_LOGIN, KEY_F11, true},         {UI_SCREEN_LOGIN, KEY_CUSTOMISE, false},
        {UI_SCREEN_CHAR_SELECT, KEY_CUSTOMISE, false}, {UI_SCREEN_LOADING, KEY_F11, false},
        {UI_SCREEN_NONE, KEY_F11, false},         {UI_SCREEN_IN_GAME, KEY_F11, true},
        {UI_SCREEN_IN_GAME, KEY_CUSTOMISE, true}, {UI_SCREEN_LEAVING, KEY_F11, true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.key));
        SetScreenState(c.state);
        Press(c.key);
        const FrameId window = Child(UI_ROOT_OPTIONS);
        EXPECT_EQ(window != 0, c.opens);
        if (!window)
            continue;
        // The caption names the key of action 141 once its text is decoded.
        EXPECT_TRUE(CCtlTextStrings::TickUntil([window] { return FrGetCaptionKey(window) && *FrGetCaptionKey(window); }));
        // The same key closes it.
        Press(c.key);
        EXPECT_FALSE(Child(UI_ROOT_OPTIONS));
    }
    // Either key closes a window the other opened.
    SetScreenState(UI_SCREEN_IN_GAME);
    Press(KEY_CUSTOMISE);
    Press(KEY_F11);
    EXPECT_FALSE(Child(UI_ROOT_OPTIONS));
}

TEST_F(UiScreenTest, RequestsAndANewMapInstance) {
    SetScreenState(UI_SCREEN_CHAR_SELECT);
    FrBroadcastMessage(UI_MSG_REQUEST_OPTIONS, nullptr, 0);
    FrBroadcastMessage(UI_MSG_REQUEST_QUIT, nullptr, 0);
    Frames(1);
    EXPECT_TRUE(Child(UI_ROOT_OPTIONS));
    EXPECT_TRUE(Child(UI_ROOT_QUIT_BOX));
    const uint32_t travel[3] = {7, 0, 1};
    FrBroadcastMessage(UI_MSG_MISSION_S426, travel, 0);
    Frames(1);
    EXPECT_FALSE(Child(UI_ROOT_OPTIONS));
    EXPECT_FALSE(Child(UI_ROOT_QUIT_BOX));
}
