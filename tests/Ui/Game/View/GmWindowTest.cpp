// The in-game view's window registry and start menu, driven through the view as the game screen
// makes it, over the real mission, character, party and item clients: which windows open, come
// back, close and save their places; which entries the instance shows and allows; the shortcut
// icons' places in the window preferences.
#include "Ui/Shell/Errors/UiErrorSupport.h"
#include "Ui/Game/GmTestClients.h"

#include "App/PrApi.h"
#include "App/PrData.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Party/PyCliModel.h"
#include "Const/ConstKey.h"
#include "Const/ConstMission.h"
#include "Const/ConstTypes.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/Chat/GmChat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t VIEW_CHILD = 6;
constexpr uint32_t INSTANCE_OUTPOST = 0, INSTANCE_MATCH = 1, INSTANCE_EXPLORABLE = 2;

// The first map whose record passes the test, CONST_MAP_NONE when none does.
template <class Test> uint32_t FindMap(Test test) {
    for (uint32_t map = 0; map < CONST_MAP_NONE; ++map)
        if (test(*ConstGetMission(map)))
            return map;
    return CONST_MAP_NONE;
}

class GmWindowTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        m_host = Make({'H', 0, 0, 0, 1024, 768});
        GmTestClientsCreate();
        m_capture = LogCaptureOpen(false);
        m_plainMap = FindMap([](const ConstMission & m) { return m.type != 4 && !m.chapter && !(m.flags & 0xC0000); });
        ASSERT_NE(m_plainMap, CONST_MAP_NONE);
    }
    void TearDown() override {
        if (FrIsValid(m_view))
            FrDestroy(m_view);
        PyCliGetContext()->own = nullptr;
        LogCaptureClose(m_capture);
        GmTestClientsDestroy();
        CUiErrorTest::TearDown();
    }

    static MissionClient::CContext & Mission() {
        return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    }
    void Enter(uint32_t kind, bool observing = false, uint32_t map = CONST_MAP_NONE, uint32_t mapFlags = 0) {
        Mission().mapId = map == CONST_MAP_NONE ? m_plainMap : map;
        Mission().instanceKind = kind;
        Mission().observing = observing;
        Mission().mapFlags = mapFlags;
    }
    void Open() {
        if (FrIsValid(m_view))
            FrDestroy(m_view);
        m_view = FrCreate(m_host, FR_STYLE_FILL, VIEW_CHILD, GmViewProc, 0, nullptr);
        ASSERT_NE(m_view, 0u);
        IFrame::LayoutPass();
    }
    FrameId Window(uint32_t kind) const { return FrGetChild(m_view, GM_WINDOW_CHILD_FIRST + kind); }
    // The level-0 lines since the last call that start with the prefix.
    std::vector<std::string> Lines(const std::string & prefix) {
        std::vector<std::string> out;
        uint32_t level = 0;
        while (const wchar_t * text = LogCaptureNext(m_capture, &level)) {
            const std::wstring wide(text);
            const std::string line(wide.begin(), wide.end());
            if (level == 0 && line.rfind(prefix, 0) == 0)
                out.push_back(line);
        }
        return out;
    }
    // The frame's rectangle in the host's coordinates: x, y, width, height.
    std::vector<float> Rect(FrameId frame) {
        IFrame::LayoutPass();
        Vec2 position{}, size{};
        FrGetRect(frame, &position, &size, nullptr, nullptr);
        return {position.x, position.y, size.x, size.y};
    }
    void Placed(FrameId window) { FrBroadcastMessage(UI_MSG_WINDOW_PLACED, &window, 0); }

    FrameId      m_host = 0, m_view = 0;
    LogCapture * m_capture = nullptr;
    uint32_t     m_plainMap = CONST_MAP_NONE;
};

TEST_F(GmWindowTest, OpeningAnOpenWindowBringsItForwardOrRemakesItWithData) {
    Enter(INSTANCE_OUTPOST);
    Open();
    Lines("");
    const FrameId first = GmWindowToggle(m_view, Inventory, true, 0);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(GmWindowToggle(m_view, Inventory, true, 0), first);
    const FrameId second = GmWindowToggle(m_view, Inventory, true, 5);
    EXPECT_NE(second, first);
    EXPECT_FALSE(FrIsValid(first));
    EXPECT_EQ(Window(Inventory), second);
    EXPECT_EQ(Lines("InvWindowProc created"), (std::vector<std::string>{"InvWindowProc created (parameter 0)",
                                                                         "InvWindowProc created (parameter 5)"}));
    // Closing destroys it and clears the remembered open state; closing again does nothing.
    EXPECT_TRUE(PrefIsWindowVisible(62));
    EXPECT_EQ(GmWindowToggle(m_view, Inventory, false, 0), 0u);
    EXPECT_EQ(Window(Inventory), 0u);
    EXPECT_FALSE(PrefIsWindowVisible(62));
    EXPECT_EQ(GmWindowToggle(m_view, Inventory, false, 0), 0u);
}

TEST_F(GmWindowTest, ReopenPassByOpenStateEntryAndAvailability) {
    struct Case {
        const char * name;
        uint32_t     kind, slot;
        bool         observing, reopened;
    };
    const Case cases[] = {
        {"inventory", Inventory, 62, false, true},
        // The auxiliary bag window keeps no open state: only the HUD build opens it.
        {"auxiliary", InvAuxiliary, 65, false, false},
        // No start-menu entry, but flag-word bit 1.
        {"minions", PartyMinions, 93, false, true},
        {"minions observing", PartyMinions, 93, true, true},
        // The inventory and quest entries are disabled while observing.
        {"inventory observing", Inventory, 62, true, false},
        {"quest observing", Quest, 79, true, false},
        {"friends observing", Friends, 58, true, true},
        // The commanders keep their state but have no entry and no bit 1.
        {"commander", AgentCommander0, 51, false, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        PrefSetWindowVisible(c.slot, true);
        Enter(INSTANCE_EXPLORABLE, c.observing);
        Open();
        EXPECT_EQ(Window(c.kind) != 0, c.reopened);
        // A window that was not visible never comes back.
        FrDestroy(m_view);
        PrefSetWindowVisible(c.slot, false);
        Open();
        EXPECT_EQ(Window(c.kind), 0u);
    }
}

TEST_F(GmWindowTest, TwoNpcWindowsAreDistinctChildrenAndCloseTogether) {
    Enter(INSTANCE_OUTPOST);
    Open();
    const FrameId npc = GmWindowToggle(m_view, NPCInteract, true, 0);
    const FrameId vendor = GmWindowToggle(m_view, NPCInteract2, true, 0);
    EXPECT_EQ(FrGetChildId(npc), 43u);
    EXPECT_EQ(FrGetChildId(vendor), 73u);
    EXPECT_NE(npc, vendor);
    GmWindowCloseNpc(m_view);
    EXPECT_FALSE(FrIsValid(npc));
    EXPECT_FALSE(FrIsValid(vendor));
}

TEST_F(GmWindowTest, CloseAllLeavesTheTradeWindowAndEndsTheChatInput) {
    Enter(INSTANCE_OUTPOST);
    Open();
    for (const uint32_t kind : {Attributes, Inventory, DlgTrade, Vote, NPCInteract2, SkillTome})
        GmWindowToggle(m_view, kind, true, 0);
    const FrameId chat = FrGetChild(m_view, GM_CHILD_CHAT);
    ASSERT_NE(chat, 0u);
    FrSendMessage(chat, GM_CHAT_OPEN, 0, 0);
    const auto closed = [chat] {
        uint32_t answer = 0;
        FrSendMessage(chat, GM_CHAT_IS_CLOSED, 0, reinterpret_cast<uintptr_t>(&answer));
        return answer != 0;
    };
    ASSERT_FALSE(closed());
    GmWindowCloseAll(m_view);
    for (uint32_t kind = 0; kind < GM_WINDOW_KINDS; ++kind)
        EXPECT_EQ(Window(kind) != 0, kind == DlgTrade) << kind;
    EXPECT_TRUE(closed());
}

TEST_F(GmWindowTest, WindowsWithoutPlacementOpenAtTheDialogFormsRectangle) {
    const std::string forms = std::string("Z:") + OV_CONTENT_ROOT + "/forms/96337.ini";
    FrLoadFormFile(std::wstring(forms.begin(), forms.end()).c_str());
    Enter(INSTANCE_OUTPOST);
    Open();
    // Stored places the placement windows must not share.
    PrefSetWindow(62, {0x05, 20, 30, 200, 300});
    const FrameId vote = GmWindowToggle(m_view, Vote, true, 0);
    const FrameId npc = GmWindowToggle(m_view, NPCInteract, true, 0);
    const FrameId inventory = GmWindowToggle(m_view, Inventory, true, 0);
    // The form's 312, 134, 400, 500 from the upper-left corner of 1024 x 768.
    const std::vector<float> form{312, 768 - 134 - 500, 400, 500};
    EXPECT_EQ(Rect(vote), form);
    EXPECT_EQ(Rect(npc), form);
    EXPECT_NE(Rect(inventory), form);
}

TEST_F(GmWindowTest, ClosingByItsOwnButtonClearsTheOpenState) {
    Enter(INSTANCE_OUTPOST);
    Open();
    const FrameId window = GmWindowToggle(m_view, Quest, true, 0);
    EXPECT_TRUE(PrefIsWindowVisible(79));
    // The close button's road: the framework asks, then tells the view with code 1.
    EXPECT_EQ(FrClose(window), 1);
    EXPECT_FALSE(FrIsValid(window));
    EXPECT_FALSE(PrefIsWindowVisible(79));
    Open();
    EXPECT_EQ(Window(Quest), 0u);
}

TEST_F(GmWindowTest, RebindingAKeyRenamesTheCaptions) {
    Enter(INSTANCE_OUTPOST);
    Open();
    uint32_t keys[FR_KEY_COUNT];
    for (uint32_t key = 0; key < FR_KEY_COUNT; ++key)
        keys[key] = key;
    constexpr uint32_t FIRST = 50, SECOND = 51, ACTION_INVENTORY = 139;
    keys[FIRST] = ACTION_INVENTORY;
    FrSetKeyBindings(FR_KEY_COUNT, keys);
    const FrameId window = GmWindowToggle(m_view, Inventory, true, 0);
    const auto keyCaption = [&] {
        EXPECT_TRUE(CCtlTextStrings::TickUntil([&] { return FrTestPendingTexts(window) == 0; }));
        const wchar_t * text = FrGetCaptionKey(window);
        return std::wstring(text ? text : L"");
    };
    const std::wstring before = keyCaption();
    EXPECT_FALSE(before.empty());
    // The keys-changed broadcast renames the open window.
    keys[FIRST] = FIRST;
    keys[SECOND] = ACTION_INVENTORY;
    FrSetKeyBindings(FR_KEY_COUNT, keys);
    const std::wstring after = keyCaption();
    EXPECT_FALSE(after.empty());
    EXPECT_NE(before, after);
    // A window made now names the same key.
    GmWindowToggle(m_view, Inventory, false, 0);
    const FrameId again = GmWindowToggle(m_view, Inventory, true, 0);
    EXPECT_TRUE(CCtlTextStrings::TickUntil([&] { return FrTestPendingTexts(again) == 0; }));
    EXPECT_EQ(std::wstring(FrGetCaptionKey(again) ? FrGetCaptionKey(again) : L""), after);
}

TEST_F(GmWindowTest, MovedWindowsSaveTheirPlacementSlots) {
    Enter(INSTANCE_OUTPOST);
    Open();
    struct Case {
        uint32_t kind, slot;
    };
    // The vendor has no slot of its row but saves into 92.
    for (const Case c : {Case{Inventory, 62}, Case{Vendor, 92}, Case{Attributes, 54}}) {
        SCOPED_TRACE(c.kind);
        const FrameId window = GmWindowToggle(m_view, c.kind, true, 0);
        FrSetPosition(window, {100, 120}, {300, 200});
        Placed(window);
        PrefWindowPlacement stored{};
        PrefGetWindow(c.slot, &stored);
        EXPECT_FALSE(PrefIsWindowDefault(c.slot));
        FrPlacement record{};
        FrGetPlacementRecord(window, &record);
        PrefWindowPlacement want{};
        PrefWindowFromPlacement(c.slot, record, &want);
        EXPECT_TRUE(PrefWindowEqual(stored, want));
    }
    // Neither a registry window without a slot nor a frame of another parent saves anything.
    const FrameId vote = GmWindowToggle(m_view, Vote, true, 0);
    const FrameId stranger = FrCreate(m_host, 0, GM_WINDOW_CHILD_FIRST + Inventory, nullptr, 0, nullptr);
    PrefResetWindow(62);
    Placed(vote);
    Placed(stranger);
    EXPECT_TRUE(PrefIsWindowDefault(62));
}

// The start menu's table over instance kinds, observer state, score rows and map flags.
TEST_F(GmWindowTest, EntriesShownAndEnabledByInstance) {
    const uint32_t scoring = FindMap([](const ConstMission & m) { return (m.flags & 0x40000) && !(m.flags & 0x80000) && !m.chapter && m.type != 4; });
    ASSERT_NE(scoring, CONST_MAP_NONE);
    struct Case {
        const char * name;
        uint32_t     kind;
        bool         observing;
        uint32_t     map;
        bool         party, scoreRows;
        const char * shown;    // per entry 0..16: '-' hidden, 'x' disabled, 'o' can open, 'e' shown and enabled
    };
    const uint32_t plain = m_plainMap;
    const Case cases[] = {
        //                                                     0123456789abcdefg
        {"outpost", INSTANCE_OUTPOST, false, plain, false, false, "ooooooooooo-o-eox"},
        {"outpost in a party", INSTANCE_OUTPOST, false, plain, true, false, "ooooooooooo-o-oox"},
        {"observing", INSTANCE_OUTPOST, true, plain, false, false, "xxxooooxoo-oo-exx"},
        {"match", INSTANCE_MATCH, false, plain, true, false, "oooooooooox-oo-ox"},
        {"scoring match", INSTANCE_MATCH, false, scoring, true, false, "oooooooooox-oo-oo"},
        {"score rows", INSTANCE_EXPLORABLE, false, plain, false, true, "oooooooooox-o--oo"},
    };
    PartyClient::Party party;
    party.id = 7;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.kind, c.observing, c.map);
        PyCliGetContext()->own = c.party ? &party : nullptr;
        const uint32_t words[3] = {1, 2, 3};
        CharCliScoresSet(c.scoreRows ? 1 : 0, 1, c.scoreRows ? 3 : 0, words);
        std::string got;
        for (uint32_t entry = 0; entry < GM_START_MENU_ENTRIES; ++entry) {
            const bool shown = GmStartMenuEntryShown(entry), enabled = GmStartMenuEntryEnabled(entry);
            const bool open = GmStartMenuCanOpen(entry);
            got += !shown ? '-' : !enabled ? 'x' : open ? 'o' : 'e';
        }
        EXPECT_EQ(got, c.shown);
    }
}

TEST_F(GmWindowTest, KeyActionsAndTheirEntries) {
    // Action 194 has two entries, 191 two, 139 one; 300 none.
    struct Case {
        uint32_t              action;
        std::vector<uint32_t> entries;
    };
    for (const Case & c : {Case{194, {10, 11}}, Case{191, {13, 14}}, Case{139, {7}}, Case{300, {}}}) {
        uint32_t counter = 0;
        std::vector<uint32_t> got;
        for (uint32_t entry; (entry = GmStartMenuEntryForKey(c.action, &counter)) < GM_START_MENU_ENTRIES;)
            got.push_back(entry);
        EXPECT_EQ(got, c.entries) << c.action;
    }
    // The inventory key while observing: its only entry is disabled, so the key does nothing.
    Enter(INSTANCE_OUTPOST, true);
    Open();
    GmWindowOpenMenuEntry(m_view, GM_ENTRY_INVENTORY);
    EXPECT_EQ(Window(Inventory), 0u);
    Enter(INSTANCE_OUTPOST, false);
    GmWindowOpenMenuEntry(m_view, GM_ENTRY_INVENTORY);
    EXPECT_NE(Window(Inventory), 0u);
    GmWindowOpenMenuEntry(m_view, GM_ENTRY_INVENTORY);
    EXPECT_EQ(Window(Inventory), 0u);
}

TEST_F(GmWindowTest, RightAnchoredIconKeepsItsDistanceAfterAResize) {
    Enter(INSTANCE_OUTPOST);
    Open();
    constexpr uint32_t ENTRY = GM_ENTRY_QUEST, CHILD = GM_START_MENU_ICON_CHILD + ENTRY;
    // Dropped with its right edge 2 units from the right edge, near the lower edge.
    GmStartMenuIconPlace(ENTRY, m_view, CHILD, {1024 - 24 - 2, 5});
    const FrameId icon = FrGetChild(m_view, CHILD);
    ASSERT_NE(icon, 0u);
    PrefWindowPlacement stored{};
    PrefGetWindow(GmStartMenuPlacementSlot(ENTRY), &stored);
    EXPECT_EQ(stored.flags, GM_ICON_PLACED | GM_ICON_RIGHT | GM_ICON_LOWER);
    EXPECT_TRUE(GmStartMenuHasIcon(ENTRY));
    std::vector<float> rect = Rect(icon);
    EXPECT_EQ(rect, (std::vector<float>{998, 5, 24, 24}));
    // A narrower screen: the right distance stays, and so does a restored icon's.
    FrSetPosition(m_host, {0, 0}, {800, 600});
    rect = Rect(icon);
    EXPECT_EQ(rect, (std::vector<float>{800 - 26, 5, 24, 24}));
    FrDestroy(m_view);
    Open();
    EXPECT_EQ(Rect(FrGetChild(m_view, CHILD)), (std::vector<float>{800 - 26, 5, 24, 24}));
}

TEST_F(GmWindowTest, IconsComeBackFromTheAccountBlobAtTheirCorners) {
    Enter(INSTANCE_OUTPOST);
    Open();
    // One icon near each corner and one in the middle: every anchor of both axes.
    struct Case {
        uint32_t entry;
        Vec2     point;
    };
    const Case cases[] = {{GM_ENTRY_QUEST, {3, 4}}, {GM_ENTRY_FRIENDS, {1024 - 24 - 2, 5}},
                          {GM_ENTRY_GUILD, {6, 768 - 24 - 7}}, {GM_ENTRY_OPTIONS, {1024 - 30, 768 - 33}},
                          {GM_ENTRY_QUIT, {500, 372}}};
    std::vector<std::vector<float>> placed;
    for (const Case & c : cases) {
        GmStartMenuIconPlace(c.entry, m_view, GM_START_MENU_ICON_CHILD + c.entry, c.point);
        placed.push_back(Rect(FrGetChild(m_view, GM_START_MENU_ICON_CHILD + c.entry)));
        EXPECT_EQ(placed.back(), (std::vector<float>{c.point.x, c.point.y, 24, 24})) << c.entry;
    }
    // The account's blob as the authentication server keeps it, back after a new login.
    TArray<uint8_t> blob(256);
    PrefEncodeBlob(PREF_GROUP_ACCOUNT, &blob);
    PrefResetAll();
    EXPECT_FALSE(GmStartMenuHasIcon(GM_ENTRY_QUEST));
    PrefImportServerData(uint32_t(blob.Count()), blob.Data());
    Open();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Rect(FrGetChild(m_view, GM_START_MENU_ICON_CHILD + cases[i].entry)), placed[i]) << cases[i].entry;
}

TEST_F(GmWindowTest, IconDroppedOnTheBarIsGoneAfterTheNextMapChange) {
    Enter(INSTANCE_OUTPOST);
    Open();
    constexpr uint32_t ENTRY = GM_ENTRY_FRIENDS, CHILD = GM_START_MENU_ICON_CHILD + ENTRY;
    const Vec2 point{300, 400};
    FrNotifyParent(FrGetChild(m_view, GM_CHILD_START_MENU_BAR), GM_MENU_DROPPED, ENTRY, reinterpret_cast<uintptr_t>(&point));
    const FrameId icon = FrGetChild(m_view, CHILD);
    ASSERT_NE(icon, 0u);
    Open();
    ASSERT_NE(FrGetChild(m_view, CHILD), 0u);
    // Dropped on the bar: the icon reports it, the view removes it for good.
    FrNotifyParent(FrGetChild(m_view, CHILD), GM_ICON_ON_BAR, 0, 0);
    EXPECT_EQ(FrGetChild(m_view, CHILD), 0u);
    EXPECT_FALSE(GmStartMenuHasIcon(ENTRY));
    Open();
    EXPECT_EQ(FrGetChild(m_view, CHILD), 0u);
    // A hidden entry's icon is not restored either: entry 11 only shows while observing.
    GmStartMenuIconPlace(GM_ENTRY_LEAVE_OBSERVER, m_view, GM_START_MENU_ICON_CHILD + 11, point);
    Open();
    EXPECT_EQ(FrGetChild(m_view, GM_START_MENU_ICON_CHILD + 11), 0u);
    // Its shared slot stands for entry 10 too.
    EXPECT_NE(FrGetChild(m_view, GM_START_MENU_ICON_CHILD + 10), 0u);
}

TEST_F(GmWindowTest, ChosenEntriesAndIconClicksOpenWindows) {
    Enter(INSTANCE_OUTPOST);
    Open();
    const FrameId bar = FrGetChild(m_view, GM_CHILD_START_MENU_BAR);
    ASSERT_NE(bar, 0u);
    FrNotifyParent(bar, GM_MENU_CHOSEN, GM_ENTRY_INVENTORY, 0);
    EXPECT_EQ(FrGetChildId(Window(Inventory)), 35u);
    GmStartMenuIconPlace(GM_ENTRY_MAP_WINDOW, m_view, GM_START_MENU_ICON_CHILD + GM_ENTRY_MAP_WINDOW, {50, 50});
    FrNotifyParent(FrGetChild(m_view, GM_START_MENU_ICON_CHILD + GM_ENTRY_MAP_WINDOW), GM_ICON_CLICKED, 0, 0);
    EXPECT_NE(Window(MapWindow), 0u);
    // The bar's list: opened and closed by its toggle, its items the shown entries.
    GmStartMenuToggle(bar);
    const FrameId list = FrGetChild(bar, 0);
    ASSERT_NE(list, 0u);
    EXPECT_NE(FrGetChild(list, GM_ENTRY_QUIT), 0u);
    EXPECT_EQ(FrGetChild(list, GM_ENTRY_LEAVE_OBSERVER), 0u);
    GmStartMenuToggle(bar);
    EXPECT_EQ(FrGetChild(bar, 0), 0u);
    // Key action 303 does the same.
    constexpr uint32_t ACTION_START_MENU = 303;
    GmViewOnKeyAction(m_view, {ACTION_START_MENU, 0, 0});
    EXPECT_NE(FrGetChild(bar, 0), 0u);
    GmViewOnKeyAction(m_view, {ACTION_START_MENU, 0, 0});
    EXPECT_EQ(FrGetChild(bar, 0), 0u);
}

TEST_F(GmWindowTest, ADisabledEntryChosenInTheListDoesNothing) {
    // While observing the inventory entry is shown but disabled.
    Enter(INSTANCE_OUTPOST, true);
    Open();
    const FrameId bar = FrGetChild(m_view, GM_CHILD_START_MENU_BAR);
    GmStartMenuToggle(bar);
    const FrameId list = FrGetChild(bar, 0);
    ASSERT_NE(list, 0u);
    ASSERT_NE(FrGetChild(list, GM_ENTRY_INVENTORY), 0u);
    constexpr uint32_t CHOSEN = 7;
    FrNotifyParent(list, CHOSEN, GM_ENTRY_INVENTORY, 0);
    EXPECT_EQ(Window(Inventory), 0u);
    EXPECT_EQ(FrGetChild(bar, 0), list);
    // An enabled one runs and the list closes.
    FrNotifyParent(list, CHOSEN, GM_ENTRY_FRIENDS, 0);
    EXPECT_NE(Window(Friends), 0u);
    EXPECT_EQ(FrGetChild(bar, 0), 0u);
}

TEST_F(GmWindowTest, MutationOfPlacementsFlagsTogglesAndDrops) {
    const uint32_t seed = 0x286;
    std::printf("GmWindowTest mutation seed %u\n", seed);
    std::mt19937 random(seed);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    const float values[] = {0, 1, -1, 0.5f, 1e9f, -1e9f, NAN, INFINITY, 3000, 12};
    for (uint32_t round = 0; round < 10000; ++round) {
        for (uint32_t i = 0, n = pick(3); i < n; ++i)
            PrefSetWindow(35 + pick(67), {pick(64), values[pick(10)], values[pick(10)], values[pick(10)],
                                          values[pick(10)]});
        if (round % 50 == 0 || !FrIsValid(m_view)) {
            Enter(pick(4), pick(3) == 0, pick(CONST_MAP_NONE + 1), pick(16));
            Open();
        }
        switch (pick(5)) {
        case 0: GmWindowToggle(m_view, pick(GM_WINDOW_KINDS), pick(2), pick(3)); break;
        case 1: GmWindowOpenMenuEntry(m_view, pick(GM_START_MENU_ENTRIES + 2)); break;
        case 2: {
            const uint32_t entry = pick(GM_START_MENU_ENTRIES);
            // Drop points come from the pointer, on the screen or just off it.
            GmStartMenuIconPlace(entry, m_view, GM_START_MENU_ICON_CHILD + entry,
                                 {float(pick(1200)) - 100, float(pick(900)) - 100});
            break;
        }
        case 3: Mission().mapFlags = pick(16); break;
        default: GmWindowCloseAll(m_view); break;
        }
        if (pick(20) == 0) {
            Open();
            for (uint32_t entry = 0; entry < GM_START_MENU_ENTRIES; ++entry) {
                if (FrGetChild(m_view, GM_START_MENU_ICON_CHILD + entry)) {
                    ASSERT_TRUE(GmStartMenuEntryShown(entry)) << round << " " << entry;
                }
            }
        }
    }
}

} // namespace
