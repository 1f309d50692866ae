// The pre-game screen frame in a host frame that stands for the game-screen frame, its children
// the selection and the recording stand-ins, whose notifications the tests script: children and screen state,
// showing and hiding, the notification table, the slots, equipment that waits for its files,
// the creation character's answers and leaving a game.
#include "UiPregameFrameSupport.h"

#include "Support/TestLog.h"
#include "Ui/Pregame/UiPregame.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A character-list entry whose summary holds the components.
GcCharacterEntry Entry(const wchar_t name[], const std::vector<UiChSummaryEntry> & components = {}) {
    GcCharacterEntry entry{};
    wcsncpy(entry.name, name, GC_NAME_UNITS);
    UiChSummary summary;
    UiChSummaryInit(&summary);
    summary.campaign = 2;
    summary.components = components;
    TArray<uint8_t> bytes;
    UiChSummaryPublish(&summary, &bytes);
    entry.length = uint32_t(bytes.Count());
    std::memcpy(entry.data, bytes.Data(), bytes.Count());
    return entry;
}

// What a child that is being destroyed hears from its parent's message 78.
uint32_t g_stateWhileDestroying;
void AskStateOnDestroy(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DESTROY)
        FrSendMessage(FrGetParent(msg->frame), UI_PREGAME_GET_STATE, 0,
                      reinterpret_cast<uintptr_t>(&g_stateWhileDestroying));
    FrDefaultProc(msg, data, result);
}

TEST_F(UiPregameFrameTest, WithoutParameterTheSelectionComesAtOnce) {
    struct Case {
        bool        block;
        uint32_t    child;
        FrameProc   proc;
        std::vector<std::string> created;  // the stand-ins'
        uint32_t    state, camera;
        std::vector<std::string> ratings;
    };
    const Case cases[] = {
        // The login frame's children are no stand-ins.
        {true, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc, {}, UI_PREGAME_STATE_LOGIN,
         UI_PREGAME_CAMERA_DRIFT, {}},
        {false, UI_PREGAME_CHILD_SELECT, UiChSelectProc, {}, UI_PREGAME_STATE_SELECT,
         UI_PREGAME_CAMERA_SELECT, {"start"}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.block);
        CliTestTakeCalls();
        Open(c.block);
        EXPECT_TRUE(FrHasProc(Child(c.child), c.proc));
        EXPECT_TRUE(FrTestStyle(Child(c.child), 0x80));
        EXPECT_EQ(Calls("create"), c.created);
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(Scene().cameraMode, c.camera);
        EXPECT_EQ(std::exchange(m_ratings, {}), c.ratings);
        EXPECT_TRUE(FrTestStyle(m_screen, FR_STYLE_CLIP));
        const FrameId status = Child(UI_PREGAME_CHILD_DNSTAT);
        ASSERT_NE(status, 0u);
        EXPECT_EQ(FrGetRelative(m_screen, 7, 0), status);  // order key 1: in front of the others
        FrDestroy(m_screen);
        EXPECT_EQ(UiPregameGetScene(), nullptr);
    }
}

TEST_F(UiPregameFrameTest, ScreenStateIsTheFirstLivingChildOfPageSelectionLogin) {
    LogIn();
    EXPECT_EQ(State(), UI_PREGAME_STATE_SELECT);
    AddEmptySlot();
    Notify(UI_PREGAME_CHILD_SELECT, 8, 0);
    EXPECT_EQ(State(), UI_PREGAME_STATE_PAGE);
    FrDestroy(Child(UI_PREGAME_CHILD_PAGE));
    FrDestroy(Child(UI_PREGAME_CHILD_SELECT));
    EXPECT_EQ(State(), UI_PREGAME_STATE_LOGIN);
    FrDestroy(Child(UI_PREGAME_CHILD_LOGIN));
    EXPECT_EQ(State(), UI_PREGAME_STATE_NONE);
    // A child that is being destroyed does not count.
    for (uint32_t id : {UI_PREGAME_CHILD_LOGIN, UI_PREGAME_CHILD_SELECT, UI_PREGAME_CHILD_PAGE}) {
        g_stateWhileDestroying = 0;
        FrDestroy(FrCreate(m_screen, 0, id, AskStateOnDestroy, 0, nullptr));
        EXPECT_EQ(g_stateWhileDestroying, UI_PREGAME_STATE_NONE) << id;
    }
}

// Every code a child passes on, with all three children up at once.
TEST_F(UiPregameFrameTest, ChildNotificationsReachTheGameScreenAsTheTableSays) {
    LogIn();
    AddEmptySlot();
    Notify(UI_PREGAME_CHILD_SELECT, 8, 0);
    ASSERT_EQ(State(), UI_PREGAME_STATE_PAGE);
    TakeHeard();
    const GcLoginResult reply{};
    // The login frame's code 6 carries a cell holding the record's address.
    const GcLoginResult * cell = &reply;
    struct Row {
        uint32_t child, code, parentCode;
        bool     data;
    };
    const Row rows[] = {
        {0, 6, 11, true},  {0, 7, 6, true},   {0, 8, 9, false},  {1, 6, 7, false},
        {1, 12, 10, true}, {1, 14, 12, true}, {1, 16, 13, true}, {2, 7, 14, true},
    };
    for (const Row & r : rows) {
        SCOPED_TRACE(::testing::Message() << r.child << " " << r.code);
        if (r.child == UI_PREGAME_CHILD_LOGIN && r.code == 6)
            Notify(r.child, r.code, 4, &cell);
        else
            Notify(r.child, r.code, 4, &reply);
        const std::vector<FrNotify> heard = TakeHeard();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].childId, SCREEN_CHILD);
        EXPECT_EQ(heard[0].code, r.parentCode);
        EXPECT_EQ(heard[0].value, r.data ? 4u : 0u);
        EXPECT_EQ(heard[0].data, r.data ? reinterpret_cast<uintptr_t>(&reply) : 0u);
    }
    // The screen's own codes go no further.
    for (const Row & r : {Row{2, 6, 0, false}, Row{1, 9, 0, false}, Row{1, 11, 0, false}})
        Notify(r.child, r.code);
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(UiPregameFrameTest, PageBackBringsTheSelectionAndItsSlotBack) {
    LogIn();
    AddCharacter(Entry(L"Ardent"));
    Notify(UI_PREGAME_CHILD_SELECT, 8, 0);
    const FrameId select = Child(UI_PREGAME_CHILD_SELECT);
    EXPECT_FALSE(FrIsVisible(select));
    EXPECT_FALSE(FrIsEnabled(select));
    EXPECT_EQ(Scene().chosenSlot, 0);
    EXPECT_EQ(Scene().cameraMode, UI_PREGAME_CAMERA_DRIFT);
    Notify(UI_PREGAME_CHILD_PAGE, 6);
    EXPECT_EQ(Child(UI_PREGAME_CHILD_PAGE), 0u);
    EXPECT_TRUE(FrIsVisible(select));
    EXPECT_TRUE(FrIsEnabled(select));
    EXPECT_EQ(Scene().cameraMode, UI_PREGAME_CAMERA_SELECT);
    // The selection's slot: the first, as nothing was picked.
    EXPECT_EQ(Scene().shownSlot, 0);
}

TEST_F(UiPregameFrameTest, HidingAndShowingTheSelectionKeepsTheShownSlot) {
    LogIn();
    AddCharacter(Entry(L"Ardent"));
    UiChModel * bryn = AddCharacter(Entry(L"Bryn"));
    Notify(UI_PREGAME_CHILD_SELECT, 15, 0, L"Bryn");
    ASSERT_EQ(Scene().shownSlot, 1);
    FrSendMessage(m_screen, UI_PREGAME_SHOW_CURRENT, 0, 0);
    EXPECT_FALSE(FrIsVisible(Child(UI_PREGAME_CHILD_SELECT)));
    EXPECT_EQ(Scene().shownSlot, -1);
    EXPECT_EQ(Scene().shown, nullptr);
    FrSendMessage(m_screen, UI_PREGAME_SHOW_CURRENT, 1, 0);
    EXPECT_TRUE(FrIsVisible(Child(UI_PREGAME_CHILD_SELECT)));
    EXPECT_EQ(Scene().shownSlot, 1);
    EXPECT_EQ(Scene().shown, bryn);
}

TEST_F(UiPregameFrameTest, SlotsAreShownRenamedRemovedAndCleared) {
    LogIn();
    UiChModel * ardent = AddCharacter(Entry(L"Ardent"));
    AddCharacter(Entry(L"Bryn"));
    const UiPregameScene & s = Scene();
    ASSERT_EQ(s.slots.size(), 2u);
    EXPECT_EQ(ardent->RefCount(), 2u);
    UiPregameRename rename{};
    wcsncpy(rename.oldName, L"Ardent", UI_PREGAME_NAME_UNITS);
    wcsncpy(rename.newName, L"Twentycharactername!", UI_PREGAME_NAME_UNITS);
    Notify(UI_PREGAME_CHILD_SELECT, 13, 0, &rename);
    EXPECT_STREQ(s.slots[0].name, L"Twentycharactername!");
    Notify(UI_PREGAME_CHILD_SELECT, 15, 0, L"Twentycharactername!");
    EXPECT_EQ(s.shownSlot, 0);
    EXPECT_EQ(s.shown, ardent);
    // Removing the shown character empties the stand; its slot stays, empty.
    Notify(UI_PREGAME_CHILD_SELECT, 10, 0, L"Twentycharactername!");
    EXPECT_EQ(s.shownSlot, -1);
    EXPECT_EQ(s.shown, nullptr);
    ASSERT_EQ(s.slots.size(), 2u);
    EXPECT_EQ(s.slots[0].model, nullptr);
    EXPECT_STREQ(s.slots[0].name, L"");
    EXPECT_EQ(ardent->RefCount(), 1u);
    // An unknown name changes nothing.
    Notify(UI_PREGAME_CHILD_SELECT, 10, 0, L"Nobody");
    Notify(UI_PREGAME_CHILD_SELECT, 15, 0, L"Nobody");
    EXPECT_NE(s.slots[1].model, nullptr);
    EXPECT_EQ(s.shownSlot, -1);
    Notify(UI_PREGAME_CHILD_SELECT, 9);
    EXPECT_TRUE(s.slots.empty());
}

TEST_F(UiPregameFrameTest, ANewSlotStandsOnTheStandWithItsSummary) {
    LogIn();
    CliTestTakeCalls();
    UiChModel * m = AddCharacter(Entry(L"Ardent"));
    EXPECT_EQ(m->animLists[UI_CH_MODEL_IDLE_LIST], std::vector<uint32_t>{0x8985FC38});
    EXPECT_TRUE(m->flags & UI_CH_MODEL_RANDOM_PHASE);
    EXPECT_NE(m->model, nullptr);
    // A summary that cannot be read is logged and the character shown with an empty one.
    GcCharacterEntry broken = Entry(L"Bryn");
    broken.length = 3;
    CTestLogLines log;
    UiChModel * b = AddCharacter(broken);
    EXPECT_NE(b->model, nullptr);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines()[0].find("Character summary invalid for 'Bryn'.  Please log in with this character to "
                                  "correct the problem."),
              std::string::npos)
        << log.Lines()[0];
}

// The equipment's files come one by one; the real items follow the last within a second.
TEST_F(UiPregameFrameTest, MissingEquipmentIsStarterArmourUntilItsFilesArrive) {
    LogIn();
    CliTestTakeCalls();
    CTestLogLines log;
    AddCharacter(Entry(L"Ardent", {{1, 11, 12}, {2, 21, 22}, {3, 31, 32}, {77, 1, 1}}));
    // An item the composite data does not know is skipped with a warning.
    EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(), [](const std::string & line) {
        return line.find("Composite 77 has no record") != std::string::npos;
    }));
    std::vector<std::string> calls = Calls("UiChModel");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "UiChModelClearItems()"), calls.end())
        << ::testing::PrintToString(calls);
    EXPECT_TRUE(Calls("UiChModelSetItem(1,").empty());
    EXPECT_EQ(Scene().pending.size(), 1u);
    m_archive.Put(FILE_1, "one");
    Frames(2);
    EXPECT_TRUE(Calls("UiChModel").empty());
    m_archive.Put(FILE_2, "two");
    Frames(1);
    EXPECT_EQ(Calls("UiChModel"), (std::vector<std::string>{"UiChModelRefreshComposite()",
                                                            "UiChModelSetItem(1, 11, 12)",
                                                            "UiChModelSetItem(2, 21, 22)"}));
    EXPECT_TRUE(Scene().pending.empty());
    // With its files present a character is dressed at once.
    AddCharacter(Entry(L"Bryn", {{2, 5, 6}}));
    calls = Calls("UiChModelSetItem");
    EXPECT_EQ(calls, std::vector<std::string>{"UiChModelSetItem(2, 5, 6)"});
    EXPECT_TRUE(Scene().pending.empty());
}

TEST_F(UiPregameFrameTest, RemovingAWaitingCharacterDropsItsSummary) {
    LogIn();
    AddCharacter(Entry(L"Ardent", {{1, 11, 12}}));
    ASSERT_EQ(Scene().pending.size(), 1u);
    Notify(UI_PREGAME_CHILD_SELECT, 10, 0, L"Ardent");
    EXPECT_TRUE(Scene().pending.empty());
    m_archive.Put(FILE_1, "one");
    CliTestTakeCalls();
    Frames(2);
    EXPECT_TRUE(Calls("UiChModel").empty());
}

TEST_F(UiPregameFrameTest, CreationSlotAndItsCharacter) {
    struct Answers {
        int32_t  slot;
        uint32_t height;
        float    span[2];
    };
    const auto ask = [this] {
        Answers a{9, 9, {9, 9}};
        FrSendMessage(m_screen, UI_PREGAME_GET_CREATION_SLOT, 0, reinterpret_cast<uintptr_t>(&a.slot));
        FrSendMessage(m_screen, UI_PREGAME_GET_CREATION_HEIGHT, 0, reinterpret_cast<uintptr_t>(&a.height));
        FrSendMessage(m_screen, UI_PREGAME_GET_CREATION_SPAN, 0, reinterpret_cast<uintptr_t>(a.span));
        return a;
    };
    LogIn();
    AddCharacter(Entry(L"Ardent"));
    AddEmptySlot();
    Answers a = ask();
    EXPECT_EQ(a.slot, -1);
    EXPECT_EQ(a.height, 0u);
    EXPECT_EQ(a.span[0] + a.span[1], 0.0f);
    // Nothing without a chosen slot.
    FrSendMessage(m_screen, UI_PREGAME_CREATION_START, 0, 0);
    EXPECT_EQ(ask().slot, -1);
    // The chosen slot holds a character: the first empty slot takes the new one.
    Notify(UI_PREGAME_CHILD_SELECT, 8, 0);
    FrSendMessage(m_screen, UI_PREGAME_CREATION_START, 0, 0);
    EXPECT_FALSE(FrIsVisible(Child(UI_PREGAME_CHILD_PAGE)));
    EXPECT_FALSE(FrIsEnabled(Child(UI_PREGAME_CHILD_SELECT)));
    a = ask();
    EXPECT_EQ(a.slot, 1);
    // Its model file is not loaded here: no framing yet.
    EXPECT_EQ(a.height, 0u);
    EXPECT_EQ(Scene().creation, Scene().slots[1].model);
    EXPECT_EQ(UiChModelGetCurrent(), Scene().creation);
    // Ended without a character: the page is back and the slot empty again.
    FrSendMessage(m_screen, UI_PREGAME_CREATION_ENDED, 0, 0);
    EXPECT_TRUE(FrIsVisible(Child(UI_PREGAME_CHILD_PAGE)));
    EXPECT_EQ(ask().slot, -1);
    EXPECT_EQ(Scene().slots[1].model, nullptr);
    EXPECT_EQ(Scene().creation, nullptr);
}

TEST_F(UiPregameFrameTest, LeavingAGameReturnsToLoginOnlyWhenAsked) {
    LogIn();
    AddCharacter(Entry(L"Ardent", {{1, 11, 12}}));
    Notify(UI_PREGAME_CHILD_SELECT, 8, 0);
    // The login frame went at the end of its fade.
    FrDestroy(Child(UI_PREGAME_CHILD_LOGIN));
    m_ratings.clear();
    CliTestTakeCalls();
    // A travel given up broadcasts a leave with 0: nothing happens.
    FrBroadcastMessage(UI_MSG_TRAVEL_ABORTED, nullptr, 0);
    const UiRootWords stay{0, 1};
    FrBroadcastMessage(UI_MSG_LEAVE_GAME, &stay, 0);
    EXPECT_EQ(State(), UI_PREGAME_STATE_PAGE);
    EXPECT_TRUE(Calls("create").empty());
    const UiRootWords leave{1, 0};
    FrBroadcastMessage(UI_MSG_LEAVE_GAME, &leave, 0);
    EXPECT_EQ(Child(UI_PREGAME_CHILD_PAGE), 0u);
    EXPECT_EQ(Child(UI_PREGAME_CHILD_SELECT), 0u);
    EXPECT_NE(Child(UI_PREGAME_CHILD_LOGIN), 0u);
    EXPECT_EQ(State(), UI_PREGAME_STATE_LOGIN);
    EXPECT_TRUE(Scene().slots.empty());
    EXPECT_TRUE(Scene().pending.empty());
    EXPECT_EQ(Scene().cameraMode, UI_PREGAME_CAMERA_DRIFT);
    EXPECT_EQ(m_ratings, std::vector<std::string>{"stop"});
    EXPECT_TRUE(FrHasProc(Child(UI_PREGAME_CHILD_LOGIN), ActFrLoginProc));
    EXPECT_TRUE(FrTestStyle(Child(UI_PREGAME_CHILD_LOGIN), 0x80));
    const std::vector<std::string> created = Calls("create");
    EXPECT_TRUE(created.empty());
}

} // namespace
