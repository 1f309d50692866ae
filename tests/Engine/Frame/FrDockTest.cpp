// Docking helpers: frames docked in a working rectangle that shrinks as they take their space,
// the size limits, the measuring form and the misuse that is fatal.
#include "FrLayoutSupport.h"
#include "Support/TestAssert.h"

namespace {

class FrameDock : public CFrameLayoutTest {
protected:
    void SetUp() override {
        CFrameLayoutTest::SetUp();
        m_parent = Make(0);
        FrSetPosition(m_parent, {0, 0}, {400, 300});
        Pass();
        FrTestCalls().clear();
    }

    // A child that measures as `size`.
    FrameId Child(Vec2 size) {
        const FrameId child = Make(m_parent);
        Answers(child).measure = size;
        return child;
    }

    // Where the child is after the next layout pass, relative to the parent.
    FrRect Placed(FrameId child) {
        Pass();
        return Rect(child);
    }

    FrameId m_parent = 0;
};

TEST_F(FrameDock, RowsCentresAndOverflow) {
    // Left to right, each filling the height, the rectangle shrinking from the left.
    FrRect rect{0, 0, 300, 100};
    const FrameId a = Child({50, 10}), b = Child({70, 10}), c = Child({40, 10});
    const uint32_t row = FR_DOCK_LEFT | FR_DOCK_BOTTOM | FR_DOCK_CUT_WIDTH | FR_DOCK_FILL_HEIGHT;
    EXPECT_FLOAT_EQ(FrPlaceInRect(a, row, &rect, nullptr), 50);
    EXPECT_FLOAT_EQ(FrPlaceInRect(b, row, &rect, nullptr), 70);
    EXPECT_FLOAT_EQ(FrPlaceInRect(c, row, &rect, nullptr), 40);
    EXPECT_TRUE(RectNear(rect, {160, 0, 300, 100}));
    EXPECT_TRUE(RectNear(Placed(a), {0, 0, 50, 100}));
    EXPECT_TRUE(RectNear(Placed(b), {50, 0, 120, 100}));
    EXPECT_TRUE(RectNear(Placed(c), {120, 0, 160, 100}));

    // Wider than what is left: x0 stops at x1.
    FrRect narrow{0, 0, 100, 50};
    FrPlaceInRect(Child({150, 20}), FR_DOCK_LEFT | FR_DOCK_BOTTOM | FR_DOCK_CUT_WIDTH, &narrow, nullptr);
    EXPECT_TRUE(RectNear(narrow, {100, 0, 100, 50}));

    // Centre alone centres both axes; with the lower edge it sits on it. A filled, cut axis
    // collapses to its centre; a right-hand cut takes the width off the right.
    const struct {
        uint32_t flags;
        FrRect   placed, left;
    } cases[] = {
        {FR_DOCK_CENTER, {75, 40, 125, 60}, {0, 0, 200, 100}},
        {FR_DOCK_CENTER | FR_DOCK_BOTTOM, {75, 0, 125, 20}, {0, 0, 200, 100}},
        {FR_DOCK_RIGHT | FR_DOCK_TOP | FR_DOCK_CUT_WIDTH | FR_DOCK_CUT_HEIGHT, {150, 80, 200, 100}, {0, 0, 150, 80}},
        {FR_DOCK_FILL_WIDTH | FR_DOCK_CENTER | FR_DOCK_CUT_WIDTH, {0, 40, 200, 60}, {100, 0, 100, 100}},
        {FR_DOCK_CENTER | FR_DOCK_FILL_HEIGHT | FR_DOCK_CUT_HEIGHT, {75, 0, 125, 100}, {0, 50, 200, 50}},
    };
    for (const auto & k : cases) {
        FrRect r{0, 0, 200, 100};
        const FrameId child = Child({50, 20});
        FrPlaceInRect(child, k.flags, &r, nullptr);
        EXPECT_TRUE(RectNear(Placed(child), k.placed)) << std::hex << k.flags;
        EXPECT_TRUE(RectNear(r, k.left)) << std::hex << k.flags;
    }
}

TEST_F(FrameDock, MeasuringSumsARowAndKeepsTheTallest) {
    FrRect rect{0, 0, 300, 100};
    Vec2 size{0, 0};
    const uint32_t row = FR_DOCK_LEFT | FR_DOCK_BOTTOM | FR_DOCK_CUT_WIDTH;
    for (Vec2 each : {Vec2{50, 10}, Vec2{70, 30}, Vec2{40, 20}})
        FrMeasureInRect(Child(each), row, &rect, &size, nullptr);
    EXPECT_FLOAT_EQ(size.x, 160);
    EXPECT_FLOAT_EQ(size.y, 30);
    EXPECT_TRUE(RectNear(rect, {160, 0, 300, 100}));
    EXPECT_EQ(FrTestCallsOf(FR_MSG_RECT_CHANGED).size(), 0u);  // nothing was placed
    Pass();
    EXPECT_EQ(FrTestCallsOf(FR_MSG_RECT_CHANGED).size(), 3u);  // each at its first layout only

    // A column adds the heights; the insets add what the rectangle lost.
    FrRect column{0, 0, 300, 100};
    Vec2 stacked{0, 0};
    for (Vec2 each : {Vec2{50, 10}, Vec2{70, 30}})
        FrMeasureInRect(Child(each), FR_DOCK_LEFT | FR_DOCK_TOP | FR_DOCK_CUT_HEIGHT, &column, &stacked, nullptr);
    EXPECT_FLOAT_EQ(stacked.x, 70);
    EXPECT_FLOAT_EQ(stacked.y, 40);
    FrRect inset{0, 0, 100, 100};
    Vec2 grown{1, 2};
    FrInsetAdjust(FR_DOCK_LEFT | FR_DOCK_TOP, &inset, 30, &grown);
    EXPECT_TRUE(RectNear(inset, {30, 0, 100, 70}));
    EXPECT_FLOAT_EQ(grown.x, 31);
    EXPECT_FLOAT_EQ(grown.y, 32);
    FrInsetAdjust(FR_DOCK_RIGHT | FR_DOCK_BOTTOM, &inset, 500, &grown);
    EXPECT_TRUE(RectNear(inset, {30, 70, 30, 70}));
    EXPECT_FLOAT_EQ(grown.x, 101);
    EXPECT_FLOAT_EQ(grown.y, 102);
}

TEST_F(FrameDock, LimitsFixOrBoundTheMeasuredSize) {
    // Measured 50 x 20 in a 200 x 100 rectangle, docked at the lower-left corner.
    const struct {
        uint32_t limits;
        float    width, height;
        Vec2     size;
        bool     measured;
    } cases[] = {
        {0x0, 0, 0, {50, 20}, true},
        {0x1, 33, 0, {33, 20}, true},
        {0x1 | 0x8, 33, 44, {33, 44}, false},
        {0x2, 40, 0, {40, 20}, true},
        {0x2, 80, 0, {50, 20}, true},
        {0x4, 60, 0, {60, 20}, true},
        {0x4, 30, 0, {50, 20}, true},
        {0x10, 0, 15, {50, 15}, true},
        {0x20, 0, 25, {50, 25}, true},
        {0x20 | 0x4, 70, 10, {70, 20}, true},
    };
    for (const auto & c : cases) {
        const FrameId child = Child({50, 20});
        FrRect rect{10, 5, 210, 105};
        FrPlaceLimits limits{c.limits, c.width, c.height, -1, -1, -1, -1};
        EXPECT_FLOAT_EQ(FrPlaceInRect(child, FR_DOCK_LEFT | FR_DOCK_BOTTOM, &rect, &limits), c.size.x);
        EXPECT_EQ(limits.x, 10);
        EXPECT_EQ(limits.y, 5);
        EXPECT_EQ(limits.resultWidth, c.size.x) << c.limits;
        EXPECT_EQ(limits.resultHeight, c.size.y) << c.limits;
        EXPECT_EQ(!Answers(child).offered.empty(), c.measured) << c.limits;
        EXPECT_TRUE(RectNear(Placed(child), {10, 5, 10 + c.size.x, 5 + c.size.y})) << c.limits;
    }
    // A fixed width is also what the frame is measured with.
    const FrameId child = Child({50, 20});
    FrRect rect{0, 0, 200, 100};
    FrPlaceLimits fixed{0x1, 33, 0, 0, 0, 0, 0};
    FrPlaceInRect(child, FR_DOCK_LEFT | FR_DOCK_BOTTOM, &rect, &fixed);
    ASSERT_EQ(Answers(child).offered.size(), 1u);
    EXPECT_FLOAT_EQ(Answers(child).offered[0].x, 33);
    EXPECT_FLOAT_EQ(Answers(child).offered[0].y, 100);
}

TEST_F(FrameDock, MisuseIsFatal) {
    const FrameId child = Child({50, 20});
    FrRect rect{0, 0, 200, 100};
    EXPECT_EQ(TestCatchAssert([&] { FrPlaceInRect(child, FR_DOCK_BOTTOM, &rect, nullptr); }).expression,
              "No horizontal placement flags were specified.");
    EXPECT_EQ(TestCatchAssert([&] { FrPlaceInRect(child, FR_DOCK_LEFT, &rect, nullptr); }).expression,
              "No vertical placement flags were specified.");
    FrRect inverted{10, 0, 0, 100};
    FrPlaceLimits wrong{64, 0, 0, 0, 0, 0, 0};
    EXPECT_ASSERTS(FrPlaceInRect(0, FR_DOCK_CENTER, &rect, nullptr));
    EXPECT_ASSERTS(FrPlaceInRect(child, FR_DOCK_CENTER, nullptr, nullptr));
    EXPECT_ASSERTS(FrPlaceInRect(child, FR_DOCK_CENTER, &inverted, nullptr));
    EXPECT_ASSERTS(FrPlaceInRect(child, FR_DOCK_CENTER, &rect, &wrong));
    EXPECT_ASSERTS(FrPlaceInRect(child, FR_DOCK_CENTER | FR_DOCK_CUT_WIDTH, &rect, nullptr));
    EXPECT_ASSERTS(FrMeasureInRect(child, FR_DOCK_CENTER, &rect, nullptr, nullptr));
    EXPECT_ASSERTS(FrInsetRect(FR_DOCK_CENTER, &rect, 5));
    EXPECT_ASSERTS(FrInsetAdjust(FR_DOCK_LEFT, &rect, 5, nullptr));
}

} // namespace
