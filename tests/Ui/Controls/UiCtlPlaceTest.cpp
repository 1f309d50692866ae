// The window place handle over a stub window that applies its placement preference as a game
// window does: hit parts, polling a window without a size, drags and keys raised as the event
// system raises them, the reset, and one preference write per change.
#include "../../Engine/Controls/CtlTestSupport.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Controls/UiCtlPlace.h"

#include <cmath>
#include <limits>

namespace {

constexpr PrefWindowId SLOT = 12;
constexpr uint32_t     TARGET_ID = 5;
constexpr uint32_t     HANDLE_ID = 6;

// The stub window: measured 0 x 0 while empty, at a fixed width when one is set, else at what it
// is offered; it counts the placement broadcasts of its slot and takes the placement they carry.
bool     g_empty = false;
float    g_fixedWidth = 0;
uint32_t g_writes = 0;

void TargetProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_MEASURE) {
        const FrMeasureRecord & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        if (!g_empty)
            *record.result = {g_fixedWidth ? g_fixedWidth : record.width, record.height};
        return;
    }
    if (msg->message == UI_MSG_PREF_WINDOW_CHANGED) {
        const uintptr_t * record = reinterpret_cast<const uintptr_t *>(data);
        if (record[0] != SLOT)
            return;
        ++g_writes;
        FrPlacement layout;
        PrefWindowToPlacement(*reinterpret_cast<const PrefWindowPlacement *>(record[1]), &layout);
        FrSetPlacementRecord(msg->frame, layout);
        return;
    }
    FrDefaultProc(msg, data, result);
}

class UiCtlPlaceTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        ParamTestReset();
        PrefTestReset();
        PrefLoad();
        g_empty = false;
        g_fixedWidth = 0;
        g_writes = 0;
        m_parent = FrCreate(0, 0, 0, FrDefaultProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, m_screen);
        m_target = FrCreate(m_parent, 0, TARGET_ID, TargetProc, 0, nullptr);
        FrSubscribeMessage(m_target, UI_MSG_PREF_WINDOW_CHANGED);
    }
    void TearDown() override {
        CCtlKeyTest::TearDown();
        PrefTestReset();
        ParamTestReset();
    }
    FrameId CreateHandle() {
        static const UiPlaceTarget s_target{TARGET_ID, SLOT};
        m_handle = FrCreate(m_parent, 0, HANDLE_ID, UiCtlPlaceProc, reinterpret_cast<uintptr_t>(&s_target), nullptr);
        Frames(2);  // the window laid out, then the handle over it
        return m_handle;
    }
    // UI frames: the tick (the handle polls on it), then the layout pass.
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            IFrame::CycleTick(16);
            IFrame::LayoutPass();
            IFrame::LayoutPass();
        }
    }
    static FrRect Rect(FrameId frame) {
        Vec2 position, size;
        FrGetRect(frame, &position, &size, nullptr, nullptr);
        return {position.x, position.y, position.x + size.x, position.y + size.y};
    }
    static PrefWindowPlacement Stored() {
        PrefWindowPlacement placement;
        PrefGetWindow(SLOT, &placement);
        return placement;
    }
    // A button-0 drag from a point by an offset, in UI units.
    void Drag(Vec2 from, Vec2 by, uint32_t flags = 0) {
        Down(0, from.x, from.y, 0, flags);
        Move(from.x + by.x / 2, from.y + by.y / 2);
        Frames(1);
        Move(from.x + by.x, from.y + by.y);
        Frames(1);
        Up(0, from.x + by.x, from.y + by.y);
        Frames(1);
    }

    FrameId m_parent = 0, m_target = 0, m_handle = 0;
};

void ExpectRect(const FrRect & got, const FrRect & want) {
    EXPECT_NEAR(got.x0, want.x0, 0.01f);
    EXPECT_NEAR(got.y0, want.y0, 0.01f);
    EXPECT_NEAR(got.x1, want.x1, 0.01f);
    EXPECT_NEAR(got.y1, want.y1, 0.01f);
}

} // namespace

TEST(UiCtlPlace, HitPartsOfARectangle) {
    struct Case {
        float    x, y;
        uint32_t code;
    };
    // A 100 x 60 rectangle, y upwards: squares of 8 centred on the corners and edge middles.
    const Case cases[] = {
        {0, 60, FR_HIT_UPPER_LEFT},  {99, 59, FR_HIT_UPPER_RIGHT}, {103.9f, -4, FR_HIT_LOWER_RIGHT},
        {-4, 3.9f, FR_HIT_LOWER_LEFT}, {50, 63, FR_HIT_UPPER},     {96, 30, FR_HIT_RIGHT},
        {46, 0, FR_HIT_LOWER},       {3.9f, 26, FR_HIT_LEFT},     {4, 4, FR_HIT_CAPTION},
        {50, 30, FR_HIT_CAPTION},    {95.9f, 55.9f, FR_HIT_CAPTION}, {104, 30, FR_HIT_NONE},
        {50, 64, FR_HIT_NONE},       {-5, 30, FR_HIT_NONE},
    };
    for (const Case & c : cases)
        EXPECT_EQ(UiCtlPlaceHitCode(c.x, c.y, 100, 60), c.code) << c.x << " " << c.y;
}

TEST_F(UiCtlPlaceTest, WindowWithoutASizeIsPolledUntilItHasOne) {
    g_empty = true;
    FrSetPosition(m_target, {100, 200}, {0, 0});
    CreateHandle();
    Frames(3);
    EXPECT_EQ(Rect(m_handle).x1 - Rect(m_handle).x0, 0);
    FrSetPosition(m_target, {100, 200}, {120, 80});
    Frames(2);
    ExpectRect(Rect(m_handle), {100, 200, 220, 280});
    // Placed: the handle no longer follows on the tick.
    FrSetPosition(m_target, {300, 300}, {120, 80});
    Frames(2);
    ExpectRect(Rect(m_handle), {100, 200, 220, 280});
    EXPECT_EQ(g_writes, 0u);
}

TEST_F(UiCtlPlaceTest, LeftHandleKeepsTheRightEdgeAtTheMeasuredWidth) {
    g_fixedWidth = 150;
    FrSetPosition(m_target, {100, 200}, {150, 100});
    CreateHandle();
    ExpectRect(Rect(m_handle), {100, 200, 250, 300});
    Drag({102, 250}, {-50, 0});  // the left square: 200 wide by the drag, 150 measured
    ExpectRect(Rect(m_target), {100, 200, 250, 300});
    ExpectRect(Rect(m_handle), {100, 200, 250, 300});
    EXPECT_EQ(g_writes, 1u);
    // The right square widens it where the window takes the width.
    g_fixedWidth = 0;
    Drag({248, 250}, {30, 0});
    ExpectRect(Rect(m_target), {100, 200, 280, 300});
    EXPECT_EQ(g_writes, 2u);
    EXPECT_NEAR(Stored().h2 - Stored().h1, 180, 0.01f);
}

TEST_F(UiCtlPlaceTest, DragEndedBeforeTheNextFrameStoresWhereTheButtonCameUp) {
    IFrame::DisplayTestWindowSize(1024, 768);
    FrSetPosition(m_target, {100, 200}, {150, 100});
    CreateHandle();
    struct Case {
        const char * name;
        Vec2         from;
        FrRect       placed;
    };
    // Each drag goes 20 right; the window is laid out once after its first 10.
    const Case cases[] = {
        {"the move area", {175, 250}, {120, 200, 270, 300}},
        {"the right square", {270, 250}, {120, 200, 290, 300}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t writes = g_writes;
        Down(0, c.from.x, c.from.y);
        Move(c.from.x + 10, c.from.y);
        Frames(1);
        // The last motion and the release reach the same frame, as on a busy machine.
        Move(c.from.x + 16, c.from.y);
        Up(0, c.from.x + 20, c.from.y);
        Frames(3);
        EXPECT_EQ(g_writes, writes + 1);
        ExpectRect(Rect(m_target), c.placed);
        ExpectRect(Rect(m_handle), c.placed);
    }
}

TEST_F(UiCtlPlaceTest, DoubleClickOnTheMoveAreaRestoresTheOpeningPlacement) {
    const PrefWindowPlacement opening{PREF_WINDOW_VISIBLE | PREF_WINDOW_ANCHOR_H1 | PREF_WINDOW_ANCHOR_V1, 100, 200,
                                      260, 290};
    PrefSetWindow(SLOT, opening);
    Frames(1);
    CreateHandle();
    const FrRect start = Rect(m_target);
    ExpectRect(Rect(m_handle), start);
    g_writes = 0;
    const Vec2 middle{(start.x0 + start.x1) / 2, (start.y0 + start.y1) / 2};
    Drag(middle, {20, -10});
    EXPECT_EQ(g_writes, 1u);
    ExpectRect(Rect(m_target), {start.x0 + 20, start.y0 - 10, start.x1 + 20, start.y1 - 10});
    PrefSetWindowVisible(SLOT, false);
    // A write the store refuses leaves the moved placement; the reset still restores a finite one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PrefSetWindow(SLOT, PrefWindowPlacement{PREF_WINDOW_ANCHOR_H1, nan, 0, nan, 0});
    Frames(1);
    Down(0, middle.x + 20, middle.y - 10, 0, 1);
    Up(0, middle.x + 20, middle.y - 10);
    Frames(3);
    const PrefWindowPlacement reset = Stored();
    EXPECT_FALSE(PrefIsWindowVisible(SLOT));
    EXPECT_EQ(reset.flags, opening.flags & ~PREF_WINDOW_VISIBLE);
    EXPECT_TRUE(std::isfinite(reset.h1) && std::isfinite(reset.h2));
    EXPECT_EQ(reset.h1, opening.h1);
    EXPECT_EQ(reset.v2, opening.v2);
    ExpectRect(Rect(m_target), start);
    ExpectRect(Rect(m_handle), start);
}

TEST_F(UiCtlPlaceTest, ArrowKeysMoveByOneUiUnit) {
    struct Case {
        int32_t  uiSize;
        uint32_t key;
        float    dx, dy;
    };
    const Case cases[] = {
        {0, 28, 0, -1},     {0, 29, -1, 0},     {0, 30, 1, 0},     {0, 31, 0, 1},
        {-2, 28, 0, -1.25f}, {-2, 29, -1.25f, 0}, {-2, 30, 1.25f, 0}, {-2, 31, 0, 1.25f},
    };
    FrSetPosition(m_target, {100, 200}, {150, 100});
    CreateHandle();
    for (const Case & c : cases) {
        FrSetUiSize(c.uiSize);
        Frames(2);
        ASSERT_NEAR(FrGetUiScale(), c.uiSize ? 1.25f : 1.0f, 1e-6f);
        FrSetFocus(m_handle);
        const FrRect before = Rect(m_target);
        const uint32_t writes = g_writes;
        Run("kd " + std::to_string(c.key));
        Run("ku " + std::to_string(c.key));
        Frames(2);
        const FrRect after = Rect(m_target);
        EXPECT_NEAR(after.x0 - before.x0, c.dx, 1e-4f) << c.uiSize << " " << c.key;
        EXPECT_NEAR(after.y0 - before.y0, c.dy, 1e-4f) << c.uiSize << " " << c.key;
        EXPECT_NEAR(after.x1 - after.x0, before.x1 - before.x0, 1e-4f);
        ExpectRect(Rect(m_handle), after);
        EXPECT_EQ(g_writes, writes + 1) << c.uiSize << " " << c.key;
    }
    FrSetUiSize(0);
}

TEST_F(UiCtlPlaceTest, OptionsWindowShowsHidesAndClosesTheHandles) {
    FrSetPosition(m_target, {100, 200}, {150, 100});
    CreateHandle();
    const uint32_t off = 0, on = 1;
    FrBroadcastMessage(UI_MSG_OPTIONS_CUSTOMIZE_ACTIVE, &off, 0);
    EXPECT_FALSE(FrIsVisible(m_handle));
    FrBroadcastMessage(UI_MSG_OPTIONS_CUSTOMIZE_ACTIVE, &on, 0);
    EXPECT_TRUE(FrIsVisible(m_handle));
    FrBroadcastMessage(UI_MSG_CUSTOMIZE_CLOSED, nullptr, 0);
    EXPECT_EQ(FrGetChild(m_parent, HANDLE_ID), 0u);
    EXPECT_TRUE(FrIsValid(m_target));
}
