// Tests of the Options folder: the options window and its pages.
// The customise page in game, opened from the options window with F11 and its tab, over a host
// frame that answers the window query as the in-game view does with three windows that apply
// their placement preferences: the first with a check box, the second without (its flag), the
// third never created. Handles dragged with the mouse as the event system raises it.
#include "Ui/Shell/UiShellSupport.h"
#include "Engine/Frame/FrLayoutSupport.h"
#include "App/PrApi.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Engine/Frame/FrRect.h"
#include "Exe/ExeTestSupport.h"
#include "Support/TestLog.h"
#include "Text/Text.h"
#include "Ui/Controls/UiCtlPlace.h"
#include "Ui/Shell/Options/DlgCustomize.h"
#include "Ui/Shell/Options/UiOptions.h"
#include "Ui/Shell/Root/UiScreen.h"
#include "Ui/Shell/Services/UiServices.h"

#include <vector>

namespace {

constexpr uint32_t     KEY_F11 = 42;
constexpr uint32_t     HOST_ID = 77;
constexpr int32_t      FIRST_PLACE_ID = 135;
constexpr TextId       CAPTION = 1346;
constexpr PrefWindowId SLOT_CHECKED = 20, SLOT_UNCHECKED = 21, SLOT_ABSENT = 22;

// The windows the host names; the third is never created.
std::vector<int32_t> g_ids{1, 2, 3};
std::vector<int32_t> g_flags{0, DLG_CUSTOMIZE_NO_CHECK_BOX, 0};
std::vector<int32_t> g_slots{SLOT_CHECKED, SLOT_UNCHECKED, SLOT_ABSENT};

void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == UI_MSG_CUSTOMIZE_QUERY_WINDOWS) {
        *reinterpret_cast<DlgCustomizeQuery *>(result) = {msg->frame, uint32_t(g_ids.size()), g_ids.data(), g_flags.data(),
                                                          g_slots.data(), FIRST_PLACE_ID};
        return;
    }
    FrDefaultProc(msg, data, result);
}

// A window takes the placements of its slot (its user data) as the game's windows do.
void WindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == UI_MSG_PREF_WINDOW_CHANGED) {
        const auto * record = reinterpret_cast<const uintptr_t *>(data);
        if (record[0] != FrGetUserData(msg->frame))
            return;
        FrPlacement layout;
        PrefWindowToPlacement(*reinterpret_cast<const PrefWindowPlacement *>(record[1]), &layout);
        FrSetPlacementRecord(msg->frame, layout);
        return;
    }
    FrDefaultProc(msg, data, result);
}

uint32_t Checked(FrameId box) {
    uint32_t checked = 2;
    FrSendMessage(box, CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
    return checked;
}

PrefWindowPlacement Stored(PrefWindowId slot) {
    PrefWindowPlacement placement;
    PrefGetWindow(slot, &placement);
    return placement;
}

class DlgCustomizeTest : public CUiShellTest {
protected:
    void SetUp() override {
        CUiShellTest::SetUp();
        UiOptionsLastPage = 0;
        SetScreenState(UI_SCREEN_IN_GAME);
        g_ids = {1, 2, 3};
        g_flags = {0, DLG_CUSTOMIZE_NO_CHECK_BOX, 0};
        g_slots = {SLOT_CHECKED, SLOT_UNCHECKED, SLOT_ABSENT};
        m_host = FrCreate(m_root, FR_STYLE_FILL, HOST_ID, HostProc, 0, nullptr);
        FrSubscribeMessage(m_host, UI_MSG_CUSTOMIZE_QUERY_WINDOWS);
        // Low at the left, clear of the options window.
        const Vec2 positions[] = {{10, 10}, {150, 10}};
        for (uint32_t i = 0; i < 2; ++i) {
            const FrameId window = FrCreate(m_host, 0, uint32_t(g_ids[i]), WindowProc, 0, nullptr);
            FrSetUserData(window, g_slots[i]);
            FrSetCaption(window, TextEncodeId(CAPTION));
            FrSetPosition(window, positions[i], {120, 90});
            FrSubscribeMessage(window, UI_MSG_PREF_WINDOW_CHANGED);
        }
        Frames(1);
    }
    void TearDown() override {
        CCtlTextStrings::HoldFiles(false);
        UiOptionsLastPage = 0;
        CUiShellTest::TearDown();
    }
    FrameId Window(uint32_t i) const { return FrGetChild(m_host, uint32_t(g_ids[i])); }
    FrameId Handle(uint32_t i) const {
        const FrameId handle = FrGetChild(m_host, uint32_t(FIRST_PLACE_ID) + i);
        return handle && !FrIsDestroying(handle) ? handle : 0;
    }
    // Each created window's placement as it stands, stored in its slot.
    void StoreWhereTheWindowsAre() {
        for (uint32_t i = 0; i < 2; ++i) {
            FrPlacement layout;
            FrGetPlacementRecord(Window(i), &layout);
            PrefWindowPlacement placement;
            PrefWindowFromPlacement(g_slots[i], layout, &placement);
            PrefSetWindow(g_slots[i], placement);
        }
        PrefSetWindow(SLOT_ABSENT, {PREF_WINDOW_ANCHOR_H1 | PREF_WINDOW_ANCHOR_V1, 300, 300, 400, 400});
        Frames(1);
    }
    FrameId Open() {
        Press(KEY_F11);
        const FrameId pages = FrGetChild(Child(UI_ROOT_OPTIONS), UI_OPTIONS_PAGES);
        Click(FrGetChild(pages, ~uint32_t(UI_OPTIONS_PAGE_CUSTOMIZE)));
        m_page = CtlPageGetPageFrame(pages, UI_OPTIONS_PAGE_CUSTOMIZE);
        // Room for the page, clear of the windows.
        FrSetPosition(Child(UI_ROOT_OPTIONS), {500, 300}, {500, 400});
        Frames(2);
        return m_page;
    }
    void Close() {
        Press(KEY_F11);
        Frames(1);
        m_page = 0;
    }
    FrameId Part(uint32_t id) const { return FrGetChild(m_page, id); }
    FrameId CheckBoxes() const { return CtlViewGetContent(Part(DLG_CUSTOMIZE_WINDOWS)); }
    bool Enabled(uint32_t id) const { return FrIsEnabled(Part(id)) != 0; }
    std::vector<uint32_t> CheckBoxSlots() const {
        std::vector<uint32_t> slots;
        for (FrameId box = FrGetRelative(CheckBoxes(), 1, 0); box; box = FrGetRelative(CheckBoxes(), 5, box))
            slots.push_back(FrGetChildId(box));
        return slots;
    }
    // A drag of a handle's middle by an offset.
    void Drag(FrameId handle, Vec2 by) {
        const FrRect r = ScreenRect(handle);
        const float x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
        Move(x, y);
        Down(0, x, y);
        Move(x + by.x / 2, y + by.y / 2);
        Frames(1);
        Move(x + by.x, y + by.y);
        Frames(1);
        Up(0, x + by.x, y + by.y);
        Frames(2);
    }

    FrameId m_host = 0, m_page = 0;
};

} // namespace

TEST_F(DlgCustomizeTest, OpeningAndClosingLeavesEveryPlacementAndTheHandlesGo) {
    StoreWhereTheWindowsAre();
    const PrefWindowPlacement before[] = {Stored(SLOT_CHECKED), Stored(SLOT_UNCHECKED), Stored(SLOT_ABSENT)};
    // The string files are still being read while the page opens, as on a busy machine.
    CCtlTextStrings::HoldFiles(true);
    ASSERT_TRUE(Open());
    // A handle for every window, the absent one's too; a check box for the first only.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Handle(i)) << i;
    EXPECT_FALSE(Handle(3));
    EXPECT_EQ(CheckBoxSlots(), std::vector<uint32_t>{SLOT_CHECKED});
    EXPECT_EQ(Checked(FrGetChild(CheckBoxes(), SLOT_CHECKED)), PrefIsWindowVisible(SLOT_CHECKED) ? 1u : 0u);
    EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_RESET));
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_UNDO));
    // The texts, decoded after the first layout, are laid out at their height once they arrive
    // with a later frame: no other text is asked for by then.
    const auto laidOut = [&] {
        for (const uint32_t id : {DLG_CUSTOMIZE_HEADER, DLG_CUSTOMIZE_TEXT_PLACE, DLG_CUSTOMIZE_TEXT_SHOW})
            if (!(ScreenRect(Part(id)).y1 - ScreenRect(Part(id)).y0 > 0))
                return false;
        return true;
    };
    Frames(2);
    EXPECT_FALSE(laidOut());
    CCtlTextStrings::HoldFiles(false);
    EXPECT_TRUE(ExeTestWaitFor([&] {
        Frames(1);
        return laidOut();
    }));
    // The handle lies over its window.
    EXPECT_TRUE(RectNear(ScreenRect(Handle(0)), ScreenRect(Window(0)), 0.01f));
    Close();
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(Handle(i)) << i;
        EXPECT_TRUE(PrefWindowEqual(Stored(g_slots[i]), before[i])) << i;
    }
}

TEST_F(DlgCustomizeTest, DraggingEnablesUndoAndDraggingBackDisablesIt) {
    StoreWhereTheWindowsAre();
    const PrefWindowPlacement opening = Stored(SLOT_CHECKED);
    ASSERT_TRUE(Open());
    const FrRect where = ScreenRect(Window(0));
    Drag(Handle(0), {40, 30});
    EXPECT_TRUE(RectNear(ScreenRect(Window(0)), {where.x0 + 40, where.y0 + 30, where.x1 + 40, where.y1 + 30}, 0.01f));
    EXPECT_FALSE(PrefWindowEqual(Stored(SLOT_CHECKED), opening));
    EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_UNDO));
    Drag(Handle(0), {-40, -30});
    EXPECT_TRUE(PrefWindowEqual(Stored(SLOT_CHECKED), opening));
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_UNDO));

    // Undo puts a dragged window back where the page found it.
    Drag(Handle(0), {25, 0});
    Click(Part(DLG_CUSTOMIZE_UNDO));
    EXPECT_TRUE(PrefWindowEqual(Stored(SLOT_CHECKED), opening));
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_UNDO));
    Frames(2);
    EXPECT_TRUE(RectNear(ScreenRect(Window(0)), where, 0.01f));
}

TEST_F(DlgCustomizeTest, ResetAllResetsEveryWindowAlsoThoseWithoutACheckBox) {
    StoreWhereTheWindowsAre();
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Enabled(DLG_CUSTOMIZE_RESET));
    Click(Part(DLG_CUSTOMIZE_RESET));
    for (const PrefWindowId slot : {SLOT_CHECKED, SLOT_UNCHECKED, SLOT_ABSENT})
        EXPECT_TRUE(PrefIsWindowDefault(slot)) << slot;
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_RESET));
    EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_UNDO));
    // Opened again with every window at its default, there is nothing to reset.
    Close();
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_RESET));
}

TEST_F(DlgCustomizeTest, TheCheckBoxAndTheVisibleMarkFollowEachOther) {
    ASSERT_TRUE(Open());
    const FrameId box = FrGetChild(CheckBoxes(), SLOT_CHECKED);
    ASSERT_TRUE(box);
    const bool visible = PrefIsWindowVisible(SLOT_CHECKED);
    Click(box);
    EXPECT_EQ(PrefIsWindowVisible(SLOT_CHECKED), !visible);
    EXPECT_EQ(Checked(box), visible ? 0u : 1u);
    PrefSetWindowVisible(SLOT_CHECKED, visible);
    EXPECT_EQ(Checked(box), visible ? 1u : 0u);
}

TEST_F(DlgCustomizeTest, WindowsWithoutASlotAreLeftOutWithALogLine) {
    CTestLogLines log;
    g_slots[0] = PREF_WINDOW_COUNT;
    g_slots[2] = -1;
    ASSERT_TRUE(Open());
    // Only the second window is kept: one handle, over it, and no check box (its flag).
    EXPECT_TRUE(Handle(0));
    EXPECT_FALSE(Handle(1));
    EXPECT_TRUE(RectNear(ScreenRect(Handle(0)), ScreenRect(Window(1)), 0.01f));
    EXPECT_EQ(CheckBoxSlots(), std::vector<uint32_t>{});
    size_t lines = 0;
    for (const std::string & line : log.Lines())
        lines += line.find("has no window slot") != std::string::npos;
    EXPECT_EQ(lines, 2u);
}

TEST_F(DlgCustomizeTest, WithoutAnAnswerThePageHasNoWindows) {
    FrUnsubscribeMessage(m_host, UI_MSG_CUSTOMIZE_QUERY_WINDOWS);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Handle(0));
    EXPECT_EQ(CheckBoxSlots(), std::vector<uint32_t>{});
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_RESET));
    Close();
}
