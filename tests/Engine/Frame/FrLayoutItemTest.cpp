// Layout items: children placed in the nine regions of the client area, the measured size of
// those regions, stacking on a reference, hidden children and the items' effect on their frame.
#include "FrLayoutSupport.h"

#include <array>
#include <vector>

namespace {

constexpr uint32_t AREA = 0x800, LEFT = 0x100, RIGHT = 0x200, BOTTOM = 0x40, TOP = 0x400;
constexpr uint32_t ABOVE = 0x1, RIGHTWARDS = 0x2, LEFTWARDS = 0x4, BELOW = 0x8, EXTEND = 0x10, SPACED = 0x20;
constexpr uint32_t LAST = 0xFFFFFFFFu;

class FrameLayoutItems : public CFrameLayoutTest {
protected:
    void SetUp() override {
        CFrameLayoutTest::SetUp();
        m_parent = Make(0);
        m_s0 = FrGetStyleHeight(0);
    }

    // A child of the parent under `childId` that measures as `size`.
    FrameId Child(uint32_t childId, Vec2 size, uint32_t style = 0) {
        const FrameId child = FrCreate(m_parent, style, childId, FrTestProc(0), 0, nullptr);
        Answers(child).measure = size;
        return child;
    }

    // The parent placed at the origin with this client size, laid out.
    void Place(Vec2 size) {
        FrSetPosition(m_parent, {0, 0}, size);
        Pass();
    }

    FrameId m_parent = 0;
    float   m_s0 = 0;
};

TEST_F(FrameLayoutItems, AreaItemsTakeTheirMeasuredSizeAtTheirEdge) {
    const FrameId a = Child(1, {40, 20}), b = Child(2, {30, 10}), c = Child(3, {20, 20});
    FrLayoutAddItem(m_parent, 1, LEFT, LAST);  // the first item is an area item without 0x800
    FrLayoutAddItem(m_parent, 2, AREA | RIGHT, LAST);
    FrLayoutAddItem(m_parent, 3, AREA | TOP, LAST);
    Place({300, 200});
    EXPECT_TRUE(RectNear(Rect(a), {0, 90, 40, 110}));
    EXPECT_TRUE(RectNear(Rect(b), {270, 95, 300, 105}));
    EXPECT_TRUE(RectNear(Rect(c), {140, 180, 160, 200}));
    // Measured with the whole client area available.
    ASSERT_FALSE(Answers(a).offered.empty());
    EXPECT_FLOAT_EQ(Answers(a).offered.back().x, 300);
    EXPECT_FLOAT_EQ(Answers(a).offered.back().y, 200);

    // The measured child follows its content: it lays the parent out again.
    EXPECT_EQ(FrTestStyle(a, FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT), FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT);
    FrTestCalls().clear();
    Answers(a).measure = {60, 30};
    FrContentSizeChanged(a);
    Pass();
    EXPECT_EQ(FrTestCallsOf(FR_MSG_LAYOUT).front().frame, m_parent);
    EXPECT_TRUE(RectNear(Rect(a), {0, 85, 60, 115}));
}

TEST_F(FrameLayoutItems, AFrameWithoutSizeMeasuresAsItsRegions) {
    Child(1, {40, 20});
    FrLayoutAddItem(m_parent, 1, AREA | LEFT, LAST);
    FrSetPosition(m_parent, {10, 10}, {0, 0});
    Answers(m_parent).margins = {1, 2, 3, 4};
    Pass();
    EXPECT_TRUE(RectNear(Rect(m_parent), {10, 10, 54, 36}));
}

TEST_F(FrameLayoutItems, MeasuredRegionsAddUpByRowsAndColumns) {
    struct Item {
        uint32_t flags;
        Vec2     size;
    };
    const float s = m_s0;
    const struct {
        std::vector<Item> items;
        Vec2              size;
    } cases[] = {
        {{{AREA, {40, 20}}}, {40, 20}},
        {{{AREA | LEFT | BOTTOM, {40, 20}}}, {40, 20}},
        {{{AREA | RIGHT | TOP, {40, 20}}}, {40, 20}},
        // A centre region takes twice the wider side.
        {{{AREA | LEFT, {30, 10}}, {AREA, {40, 20}}}, {40 + 2 * 30 + s, 20}},
        {{{AREA | LEFT, {30, 10}}, {AREA, {40, 20}}, {AREA | RIGHT, {50, 10}}}, {40 + 2 * 50 + 2 * s, 20}},
        // Without a centre the sides add up.
        {{{AREA | LEFT | BOTTOM, {30, 10}}, {AREA | RIGHT | BOTTOM, {50, 10}}}, {80 + s, 10}},
        // Columns: the middle row in the role of the centre.
        {{{AREA | LEFT | BOTTOM, {30, 10}}, {AREA | LEFT | TOP, {30, 15}}, {AREA | LEFT, {30, 20}}},
         {30, 20 + 2 * 15 + 2 * s}},
        {{{AREA | LEFT | BOTTOM, {30, 10}}, {AREA | LEFT | TOP, {30, 15}}}, {30, 25 + s}},
        // The widest row and the tallest column win.
        {{{AREA | BOTTOM, {100, 5}}, {AREA | TOP, {10, 5}}, {AREA | TOP | LEFT, {10, 5}}}, {100, 10 + s}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FrameId frame = Make(0);
        for (size_t k = 0; k < cases[i].items.size(); ++k) {
            const FrameId child = FrCreate(frame, 0, uint32_t(k + 1), FrTestProc(0), 0, nullptr);
            Answers(child).measure = cases[i].items[k].size;
            FrLayoutAddItem(frame, uint32_t(k + 1), cases[i].items[k].flags, LAST);
        }
        const Vec2 size = FrMeasureDefault(frame);
        EXPECT_FLOAT_EQ(size.x, cases[i].size.x) << "case " << i;
        EXPECT_FLOAT_EQ(size.y, cases[i].size.y) << "case " << i;
        FrDestroy(frame);
    }
}

TEST_F(FrameLayoutItems, StackingOnAReferenceAndItsRegionsExtent) {
    // A sits at the top left, B at the bottom left and wider; C stacks on A.
    const struct {
        uint32_t flags;
        uint32_t reference;
        FrRect   rect;
    } cases[] = {
        {RIGHTWARDS, 1, {30, 190, 50, 200}},
        {RIGHTWARDS | EXTEND, 1, {50, 190, 70, 200}},
        {RIGHTWARDS | EXTEND | SPACED, 1, {50 + m_s0, 190, 70 + m_s0, 200}},
        {BELOW, 1, {0, 180, 20, 190}},
        {BELOW | SPACED, 1, {0, 180 - m_s0, 20, 190 - m_s0}},
        {ABOVE, 2, {0, 10, 20, 20}},
        {ABOVE | EXTEND, 2, {0, 10, 20, 20}},
        {LEFTWARDS, 1, {0, 190, 20, 200}},  // clamped into the client area
        {RIGHTWARDS, LAST, {50, 0, 70, 10}},
        {RIGHTWARDS, 77, {0, 0, 20, 10}},  // no such item: no reference, region 0 (bottom row)
    };
    for (const auto & c : cases) {
        const FrameId frame = Make(0);
        const auto child = [&](uint32_t id, Vec2 size) {
            const FrameId f = FrCreate(frame, 0, id, FrTestProc(0), 0, nullptr);
            Answers(f).measure = size;
            return f;
        };
        child(1, {30, 10});
        child(2, {50, 10});
        const FrameId stacked = child(3, {20, 10});
        FrLayoutAddItem(frame, 1, AREA | LEFT | TOP, LAST);
        FrLayoutAddItem(frame, 2, AREA | LEFT | BOTTOM, LAST);
        FrLayoutAddItem(frame, 3, c.flags, c.reference);
        FrSetPosition(frame, {0, 0}, {300, 200});
        Pass();
        EXPECT_TRUE(RectNear(Rect(stacked), c.rect)) << std::hex << c.flags << " on " << c.reference;
        FrDestroy(frame);
    }
}

TEST_F(FrameLayoutItems, HiddenChildrenPopupsAndStackedAreaItems) {
    // Hidden: sized 0 only under 0x4000000.
    const struct {
        bool     hidden;
        uint32_t flags;
        Vec2     size;
    } hidden[] = {
        {false, AREA, {40, 20}},
        {true, AREA, {40, 20}},
        {false, AREA | 0x4000000, {40, 20}},
        {true, AREA | 0x4000000, {0, 0}},
    };
    for (const auto & c : hidden) {
        const FrameId frame = Make(0);
        const FrameId child = FrCreate(frame, 0, 1, FrTestProc(0), 0, nullptr);
        Answers(child).measure = {40, 20};
        FrShow(child, c.hidden ? 0 : 1);
        FrLayoutAddItem(frame, 1, c.flags, LAST);
        const Vec2 size = FrMeasureDefault(frame);
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.hidden << " " << std::hex << c.flags;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.hidden << " " << std::hex << c.flags;
        FrDestroy(frame);
    }

    // An area item stacked on the one before raises the measured size.
    const float s = m_s0;
    const struct {
        uint32_t flags;
        Vec2     size;
    } stacked[] = {
        {AREA, {40 + 2 * 30 + s, 20}},
        {AREA | RIGHTWARDS, {40 + 2 * (30 + s), 20}},
        {AREA | LEFTWARDS, {40 + 2 * (30 + s), 20}},
        {AREA | ABOVE, {40 + 2 * 30 + s, 20 + 2 * (10 + s)}},
        {AREA | RIGHT | RIGHTWARDS, {30 + 40 + s, 10}},
    };
    for (const auto & c : stacked) {
        const FrameId frame = Make(0);
        const FrameId a = FrCreate(frame, 0, 1, FrTestProc(0), 0, nullptr);
        const FrameId b = FrCreate(frame, 0, 2, FrTestProc(0), 0, nullptr);
        Answers(a).measure = {30, 10};
        Answers(b).measure = {40, 20};
        FrLayoutAddItem(frame, 1, AREA | LEFT, LAST);
        FrLayoutAddItem(frame, 2, c.flags, LAST);
        const Vec2 size = FrMeasureDefault(frame);
        EXPECT_FLOAT_EQ(size.x, c.size.x) << std::hex << c.flags;
        if (!(c.flags & RIGHT)) {
            EXPECT_FLOAT_EQ(size.y, c.size.y) << std::hex << c.flags;
        }
        FrDestroy(frame);
    }

    // Measuring leaves popups and overlays out; placing does not clamp them.
    const FrameId popup = Child(1, {500, 500}, FR_STYLE_POPUP);
    Child(2, {40, 20}, FR_STYLE_OVERLAY);
    FrLayoutAddItem(m_parent, 1, AREA | LEFT | 0x2000000, LAST);
    FrLayoutSetItemPairs(m_parent, 1, {-30, 0}, std::array<int32_t, 2>{0, 0}.data());
    FrLayoutAddItem(m_parent, 2, AREA, LAST);
    const Vec2 size = FrMeasureDefault(m_parent);
    EXPECT_FLOAT_EQ(size.x, 0);
    EXPECT_FLOAT_EQ(size.y, 0);
    Place({300, 200});
    FrPlacement placement;
    FrGetPlacementRecord(popup, &placement);
    EXPECT_FLOAT_EQ(placement.values[0], -30);
    // A popup is offered a size of 1 x 1.
    ASSERT_FALSE(Answers(popup).offered.empty());
    EXPECT_FLOAT_EQ(Answers(popup).offered.back().x, 1);
}

TEST_F(FrameLayoutItems, PairsPresetBoundAndOffset) {
    const int32_t none[2] = {0, 0}, limit[2] = {25, 0};
    const struct {
        uint32_t flags;
        Vec2     first;
        const int32_t * second;
        FrRect   rect;
    } cases[] = {
        {AREA | LEFT | BOTTOM, {70, 15}, none, {0, 0, 70, 15}},                    // preset size
        {AREA | LEFT | BOTTOM | 0x2000000, {5, 6}, none, {5, 6, 45, 26}},          // offset
        {AREA | LEFT | BOTTOM | 0x1000000, {50, 30}, none, {0, 0, 50, 30}},         // minimum
        {AREA | LEFT | BOTTOM | 0x800000 | 0x1000000, {0, 0}, limit, {0, 0, 40, 20}},  // limits offered
        {AREA | LEFT | BOTTOM | 0x10000 | 0x20000, {0, 0}, none, {0, 0, 300, 200}},   // the whole area
    };
    for (const auto & c : cases) {
        const FrameId frame = Make(0);
        const FrameId child = FrCreate(frame, 0, 1, FrTestProc(0), 0, nullptr);
        Answers(child).measure = {40, 20};
        FrLayoutAddItem(frame, 1, c.flags, LAST);
        FrLayoutSetItemPairs(frame, 1, c.first, c.second);
        FrSetPosition(frame, {0, 0}, {300, 200});
        Pass();
        EXPECT_TRUE(RectNear(Rect(child), c.rect)) << std::hex << c.flags;
        if (c.second == limit) {
            ASSERT_FALSE(Answers(child).offered.empty());
            EXPECT_FLOAT_EQ(Answers(child).offered.back().x, 25);
        }
        FrDestroy(frame);
    }
}

} // namespace
