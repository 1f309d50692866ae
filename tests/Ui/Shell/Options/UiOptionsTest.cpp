// The options window opened by its keys on the stand-in root: its tabs in and out of the game,
// the last page, the customise broadcast, its placement preference and its layout.
#include "Ui/Shell/UiShellSupport.h"
#include "Engine/Frame/FrLayoutSupport.h"
#include "App/PrApi.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Shell/Options/UiOptions.h"
#include "Ui/Shell/Root/UiScreen.h"
#include "Ui/Shell/Services/UiServices.h"

namespace {

constexpr uint32_t KEY_F11 = 42;  // action 141 in the default key map
constexpr uint32_t MOD_SHIFT = 4;

class UiOptionsTest : public CUiShellTest {
protected:
    void SetUp() override {
        CUiShellTest::SetUp();
        UiOptionsLastPage = 0;
    }
    // The window as F11 opens it on the current screen.
    FrameId Open() {
        Press(KEY_F11);
        return Child(UI_ROOT_OPTIONS);
    }
    FrameId Pages() const { return FrGetChild(Child(UI_ROOT_OPTIONS), UI_OPTIONS_PAGES); }
    int32_t Current() const {
        int32_t page = -1;
        FrSendMessage(Pages(), CTL_PAGE_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&page));
        return page;
    }
    FrameId Tab(int32_t page) const { return FrGetChild(Pages(), ~uint32_t(page)); }
    static PrefWindowPlacement Stored(PrefWindowId slot) {
        PrefWindowPlacement placement;
        PrefGetWindow(slot, &placement);
        return placement;
    }
};

} // namespace

TEST_F(UiOptionsTest, OutsideTheGameTheLastTwoTabsAreDisabledAndNotReopened) {
    struct Case {
        int32_t  remembered;
        int32_t  shown;
        size_t   broadcasts;
    };
    // A remembered 3 or 4 is not selected and nothing is broadcast; 2 opens on its page.
    const Case cases[] = {{3, 0, 0}, {4, 0, 0}, {2, 2, 1}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.remembered);
        UiOptionsLastPage = c.remembered;
        Heard().customise.clear();
        ASSERT_TRUE(Open());
        for (int32_t page = 0; page < UI_OPTIONS_PAGE_COUNT; ++page)
            EXPECT_EQ(CtlPageIsTabEnabled(Pages(), page) != 0, page < 3) << page;
        EXPECT_EQ(Current(), c.shown);
        EXPECT_EQ(Heard().customise, std::vector<uint32_t>(c.broadcasts, 0));
        // A disabled tab takes no click.
        Click(Tab(3));
        EXPECT_EQ(Current(), c.shown);
        Press(KEY_F11);
        EXPECT_FALSE(Child(UI_ROOT_OPTIONS));
    }
}

TEST_F(UiOptionsTest, OnTheCustomisePageSwitchingBroadcastsButIsNotRemembered) {
    SetScreenState(UI_SCREEN_IN_GAME);
    UiOptionsLastPage = 1;
    // Action 193 (Shift+F11 unbound here): bind a key to it.
    Run("bind 40 193");
    Press(40);
    ASSERT_TRUE(Child(UI_ROOT_OPTIONS));
    EXPECT_EQ(Current(), UI_OPTIONS_PAGE_CUSTOMIZE);
    EXPECT_EQ(Heard().customise, (std::vector<uint32_t>{1}));
    Click(Tab(2));
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Heard().customise, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(UiOptionsLastPage, 1);

    // Opened by 141 in game every tab works and a switch is remembered.
    Press(40);
    Press(KEY_F11);
    EXPECT_EQ(Current(), 1);
    Click(Tab(3));
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(UiOptionsLastPage, 3);
    EXPECT_EQ(Heard().customise.back(), 0u);
    Click(Tab(4));
    EXPECT_EQ(Heard().customise.back(), 1u);
    EXPECT_EQ(UiOptionsLastPage, 4);
}

TEST_F(UiOptionsTest, OnlyStoredFlagsOf12Or13PlaceTheWindow) {
    ASSERT_TRUE(Open());
    const FrRect unplaced = ScreenRect(Child(UI_ROOT_OPTIONS));
    Press(KEY_F11);
    struct Case {
        uint32_t flags;
        bool     placed;
    };
    const Case cases[] = {{PREF_WINDOW_DEFAULT, false}, {0x14, false}, {12, true}, {13, true}, {0x2C, false}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.flags);
        PrefResetWindow(UI_OPTIONS_SLOT_OUTSIDE);
        if (c.flags != PREF_WINDOW_DEFAULT)
            PrefSetWindow(UI_OPTIONS_SLOT_OUTSIDE, {c.flags, 100, 150, 500, 550});
        ASSERT_TRUE(Open());
        const FrRect r = ScreenRect(Child(UI_ROOT_OPTIONS));
        if (c.placed)  // 100 from the left, 150 to 550 down from the top of 768
            EXPECT_TRUE(RectNear(r, {100, 218, 500, 618}, 0.01f));
        else
            EXPECT_TRUE(RectNear(r, unplaced, 0.01f));
        Press(KEY_F11);
    }
}

TEST_F(UiOptionsTest, MovingStoresAtOnceKeepingTheVisibleMark) {
    SetScreenState(UI_SCREEN_CHAR_SELECT);
    PrefSetWindow(UI_OPTIONS_SLOT_OUTSIDE, {12, 100, 150, 600, 650});
    PrefSetWindowVisible(UI_OPTIONS_SLOT_OUTSIDE, true);
    const FrameId window = Open();
    ASSERT_TRUE(window);
    const FrRect before = ScreenRect(window);
    // The title bar, just inside the upper edge, dragged 40 right and 30 down.
    const float x = (before.x0 + before.x1) / 2, y = before.y1 - 6;
    Move(x, y);
    Down(0, x, y);
    Move(x + 20, y - 15);
    Frames(1);
    Move(x + 40, y - 30);
    Frames(1);
    Up(0, x + 40, y - 30);
    Frames(1);
    const FrRect moved = ScreenRect(window);
    EXPECT_TRUE(RectNear(moved, {before.x0 + 40, before.y0 - 30, before.x1 + 40, before.y1 - 30}, 0.01f));
    const PrefWindowPlacement stored = Stored(UI_OPTIONS_SLOT_OUTSIDE);
    EXPECT_EQ(stored.flags, 13u);
    EXPECT_NEAR(stored.h1, 140, 0.01f);
    EXPECT_NEAR(stored.h2, 640, 0.01f);
    EXPECT_FALSE(PrefWindowEqual(stored, Stored(UI_OPTIONS_SLOT_GAME)));
    // Opened again it comes where it was left.
    Press(KEY_F11);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(RectNear(ScreenRect(Child(UI_ROOT_OPTIONS)), moved, 0.01f));
}

TEST_F(UiOptionsTest, ALayoutWithoutWidthOrHeightPlacesNothing) {
    const FrameId parent = FrCreate(0, 0, 0, FrDefaultProc, 0, nullptr);
    FrSetPosition(parent, {0, 0}, {800, 600});
    const FrameId window = FrCreate(parent, 0x1020, 0, UiOptionsProc, 0, nullptr);
    FrSetPosition(window, {10, 10}, {400, 300});
    Frames(1);
    const auto placement = [window](uint32_t child) {
        FrPlacement record;
        FrGetPlacementRecord(FrGetChild(window, child), &record);
        return std::vector<float>(std::begin(record.values), std::end(record.values));
    };
    const std::vector<float> title = placement(UI_OPTIONS_TITLE), pages = placement(UI_OPTIONS_PAGES);
    Vec2 size;
    FrGetRect(FrGetChild(window, UI_OPTIONS_PAGES), nullptr, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.x, 400);
    EXPECT_GT(size.y, 0);
    for (const Vec2 empty : {Vec2{0, 300}, Vec2{400, 0}}) {
        FrSetSize(window, empty);
        Frames(1);
        EXPECT_EQ(placement(UI_OPTIONS_TITLE), title);
        EXPECT_EQ(placement(UI_OPTIONS_PAGES), pages);
    }
    FrSetSize(window, {400, 200});
    Frames(1);
    EXPECT_NE(placement(UI_OPTIONS_PAGES), pages);
    FrDestroy(parent);
    Frames(1);
}
