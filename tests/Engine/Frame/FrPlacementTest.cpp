// Placement: seeded placements of every anchoring lay out to the asked rectangle and keep their
// anchored distances when the parent is resized; the placement edge cases as tables.
#include "FrLayoutSupport.h"
#include "Support/TestSeed.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

class FramePlacement : public CFrameLayoutTest {};

constexpr uint32_t X_FLAGS[4] = {0, FR_PLACE_LEFT, FR_PLACE_RIGHT, FR_PLACE_LEFT | FR_PLACE_RIGHT};
constexpr uint32_t Y_FLAGS[4] = {0, FR_PLACE_BOTTOM, FR_PLACE_TOP, FR_PLACE_BOTTOM | FR_PLACE_TOP};

struct Placed {
    FrameId  frame;
    uint32_t flags;
    FrRect   rect;  // relative to the parent's client origin, as laid out
};

// One axis after the parent's resize: e0, e1 the edges relative to the parent, `size` the new
// parent size, b0, b1 the edges before at parent size `old`; the gaps of a stretched frame.
void CheckAxis(const char axis[], uint32_t flags, uint32_t low, uint32_t high, float e0, float e1, float size,
               float b0, float b1, float old, float lowGap, float highGap, int index) {
    SCOPED_TRACE(testing::Message() << "placement " << index << " axis " << axis << " flags " << flags);
    EXPECT_LE(e0, e1);
    constexpr float TOL = 1e-3f;
    if ((flags & low) && (flags & high)) {
        // The distances asked for; a parent too small for them leaves a measured frame.
        if (size - highGap > lowGap + TOL) {
            EXPECT_NEAR(e0, lowGap, TOL);
            EXPECT_NEAR(size - e1, highGap, TOL);
        }
    } else if (flags & low) {
        EXPECT_NEAR(e0, b0, TOL);
        EXPECT_NEAR(e1 - e0, b1 - b0, TOL);
    } else if (flags & high) {
        EXPECT_NEAR(size - e1, old - b1, TOL);
        EXPECT_NEAR(e1 - e0, b1 - b0, TOL);
    } else {
        EXPECT_NEAR((e0 + e1) / 2 - size / 2, (b0 + b1) / 2 - old / 2, TOL);
    }
}

TEST_F(FramePlacement, SeededPlacementsLayOutAndFollowTheirParent) {
    const uint32_t seed = TestSeed("placement");
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Sixteenths keep every sum exact, so the tolerance speaks of the algorithm only.
    auto grid = [&](float lo, float hi) {
        return std::round(std::uniform_real_distribution<float>(lo, hi)(random) * 16) / 16;
    };
    constexpr int PARENTS = 50, CHILDREN = 100;
    int index = 0;
    for (int p = 0; p < PARENTS; ++p) {
        const FrameId parent = Make(0);
        const Vec2 parentSize{grid(1, 4000), grid(1, 4000)};
        FrSetPosition(parent, {grid(-50, 50), grid(-50, 50)}, parentSize);
        Pass();  // placements read the parent's client size as it is
        std::vector<Placed> placed;
        for (int c = 0; c < CHILDREN; ++c, ++index) {
            const FrameId child = Make(parent);
            const uint32_t flags = X_FLAGS[index % 4] | Y_FLAGS[index / 4 % 4];
            Vec2 size{grid(0, parentSize.x), grid(0, parentSize.y)};
            if (index % 5 == 0)
                size.x = 0;
            if (index % 7 == 0)
                size.y = 0;
            const Vec2 at{grid(-parentSize.x, parentSize.x), grid(-parentSize.y, parentSize.y)};
            const Vec2 measured{grid(1, 300), grid(1, 300)};
            Answers(child).measure = measured;
            FrSetPlacement(child, at, size, flags);
            // A zero size is measured; a zero-height frame anchored at its upper edge hangs from it.
            FrRect expected{at.x, at.y, at.x + (size.x ? size.x : measured.x), at.y + (size.y ? size.y : measured.y)};
            if (!size.y && (flags & FR_PLACE_TOP)) {
                expected.y0 -= measured.y;
                expected.y1 -= measured.y;
            }
            placed.push_back({child, flags, expected});
        }
        Pass();
        const FrRect origin = Client(parent);
        for (const Placed & one : placed) {
            const FrRect r = Rect(one.frame);
            EXPECT_TRUE(RectNear({r.x0 - origin.x0, r.y0 - origin.y0, r.x1 - origin.x0, r.y1 - origin.y0}, one.rect))
                << "seed " << seed << " frame " << one.frame << " flags " << one.flags;
        }

        // The layout ignores changes below a tenth of a unit, so each side changes by more.
        Vec2 resized;
        do
            resized = {grid(1, 4000), grid(1, 4000)};
        while (std::fabs(resized.x - parentSize.x) < 0.125f || std::fabs(resized.y - parentSize.y) < 0.125f);
        FrSetSize(parent, resized);
        Pass();
        const FrRect moved = Client(parent);
        int i = index - CHILDREN;
        for (const Placed & one : placed) {
            const FrRect r = Rect(one.frame);
            FrPlacement p;
            FrGetPlacementRecord(one.frame, &p);
            CheckAxis("x", one.flags, FR_PLACE_LEFT, FR_PLACE_RIGHT, r.x0 - moved.x0, r.x1 - moved.x0, resized.x,
                      one.rect.x0, one.rect.x1, parentSize.x, p.values[0], p.values[2], i);
            CheckAxis("y", one.flags, FR_PLACE_BOTTOM, FR_PLACE_TOP, r.y0 - moved.y0, r.y1 - moved.y0, resized.y,
                      one.rect.y0, one.rect.y1, parentSize.y, p.values[1], p.values[3], i);
            ++i;
        }
        FrDestroy(parent);
        if (HasFailure())
            break;
    }
}

// The placement edge cases: a frame placed in a 400 x 300 parent at (50, 50), whose parent is
// then resized, laid out relative to the parent's client origin.
struct EdgeCase {
    const char * name;
    uint32_t     style;
    uint32_t     flags;
    Vec2         at, size;
    Vec2         measure;
    FrMargins    margins;
    FrSize16     minSize;
    Vec2         resized;
    FrRect       expected;
};

TEST_F(FramePlacement, EdgeCases) {
    const uint32_t LR = FR_PLACE_LEFT | FR_PLACE_RIGHT, BT = FR_PLACE_BOTTOM | FR_PLACE_TOP;
    const EdgeCase cases[] = {
        {"stretched keeps both distances as the parent grows", 0, LR | BT, {10, 20}, {300, 200}, {}, {}, {},
         {600, 500}, {10, 20, 510, 420}},
        {"stretched never ends left of its start as the parent shrinks", 0, LR | FR_PLACE_BOTTOM, {10, 20},
         {300, 200}, {5, 0}, {}, {}, {50, 300}, {10, 20, 15, 220}},
        {"centred keeps its offset from the centre", 0, 0, {150, 100}, {120, 60}, {}, {}, {}, {800, 500},
         {350, 200, 470, 260}},
        {"upper edge with no height hangs by the measured height", 0, FR_PLACE_LEFT | FR_PLACE_TOP, {10, 250},
         {40, 0}, {0, 35}, {}, {}, {400, 300}, {10, 215, 50, 250}},
        {"no size, measured as nothing: the margins", 0, FR_PLACE_LEFT | FR_PLACE_BOTTOM, {10, 10}, {0, 0},
         {0, 0}, {3, 4, 5, 6}, {}, {400, 300}, {10, 10, 18, 20}},
        {"no size, measured as nothing: the margins raised to the minimum", 0, FR_PLACE_LEFT | FR_PLACE_BOTTOM,
         {10, 10}, {0, 0}, {0, 0}, {3, 4, 5, 6}, {12, 7}, {400, 300}, {10, 10, 22, 20}},
        // The parent sits at (50, 50) on a 1024 x 768 screen.
        {"popup over the right edge moves left by the overflow", FR_STYLE_POPUP, FR_PLACE_LEFT | FR_PLACE_BOTTOM,
         {950, 10}, {100, 20}, {}, {}, {}, {400, 300}, {874, 10, 974, 30}},
        {"popup wider than the screen is moved, then cut", FR_STYLE_POPUP, FR_PLACE_LEFT | FR_PLACE_BOTTOM,
         {100, 10}, {1200, 20}, {}, {}, {}, {400, 300}, {-50, 10, 974, 30}},
        {"fills its parent's client rectangle", FR_STYLE_FILL, 0, {}, {}, {}, {}, {}, {200, 100}, {0, 0, 200, 100}},
    };
    for (const EdgeCase & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId parent = Make(0);
        FrSetPosition(parent, {50, 50}, {400, 300});
        Pass();
        const FrameId frame = Make(parent, c.style);
        Answers(frame).measure = c.measure;
        Answers(frame).margins = c.margins;
        FrSetMinSize(frame, c.minSize);
        FrSetPlacement(frame, c.at, c.size, c.flags);
        Pass();
        FrSetSize(parent, c.resized);
        Pass();
        const FrRect r = Rect(frame);
        const FrRect origin = Client(parent);
        EXPECT_TRUE(RectNear({r.x0 - origin.x0, r.y0 - origin.y0, r.x1 - origin.x0, r.y1 - origin.y0}, c.expected));
        FrDestroy(parent);
    }
}

TEST_F(FramePlacement, MeasureOffersTheAvailableSizeInsideTheMargins) {
    const FrameId frame = Make(0);
    Answers(frame).margins = {3, 4, 5, 6};
    Answers(frame).measure = {10, 20};
    FrSetMinSize(frame, {500, 0});
    const Vec2 unbounded = FrMeasureDefault(frame);
    const Vec2 bounded = FrMeasure(frame, {100, 50});
    EXPECT_EQ(unbounded.x, 18.0f);
    EXPECT_EQ(bounded.y, 30.0f);
    // Nothing offered is unbounded; an offer is raised to the minimum first.
    const std::vector<Vec2> & offered = Answers(frame).offered;
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].x, 100000.0f - 8);
    EXPECT_EQ(offered[0].y, 100000.0f - 10);
    EXPECT_EQ(offered[1].x, 500.0f - 8);
    EXPECT_EQ(offered[1].y, 50.0f - 10);
}

TEST_F(FramePlacement, SizeChangesFollowTheAnchoring) {
    struct SizeCase {
        uint32_t flags;
        float    width;
        FrRect   expected;  // in a 400 x 300 parent; placed at (100, 50) with size (60, 40)
    };
    const SizeCase cases[] = {
        {FR_PLACE_LEFT | FR_PLACE_BOTTOM, 80, {100, 50, 180, 90}},
        {FR_PLACE_RIGHT | FR_PLACE_TOP, 80, {80, 50, 160, 90}},
        {0, 80, {90, 50, 170, 90}},
        {FR_PLACE_LEFT | FR_PLACE_RIGHT | FR_PLACE_BOTTOM, 80, {100, 50, 160, 90}},
        {FR_PLACE_LEFT | FR_PLACE_BOTTOM, -5, {100, 50, 101, 90}},
    };
    for (const SizeCase & c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " width " << c.width);
        const FrameId parent = Make(0);
        FrSetPosition(parent, {0, 0}, {400, 300});
        Pass();
        const FrameId frame = Make(parent);
        FrSetPlacement(frame, {100, 50}, {60, 40}, c.flags);
        Pass();
        FrSetWidth(frame, c.width);
        Pass();
        EXPECT_TRUE(RectNear(Rect(frame), c.expected));
        // The same along y: the height is the width's case turned on its side.
        const uint32_t turned = (c.flags & FR_PLACE_LEFT ? FR_PLACE_BOTTOM : 0) |
                                (c.flags & FR_PLACE_RIGHT ? FR_PLACE_TOP : 0) |
                                (c.flags & FR_PLACE_BOTTOM ? FR_PLACE_LEFT : 0) |
                                (c.flags & FR_PLACE_TOP ? FR_PLACE_RIGHT : 0);
        FrSetPlacement(frame, {50, 100}, {40, 60}, turned);
        Pass();
        FrSetHeight(frame, c.width);
        Pass();
        const FrRect e = c.expected;
        EXPECT_TRUE(RectNear(Rect(frame), {e.y0, e.x0, e.y1, e.x1}));
        FrDestroy(parent);
    }
}

TEST_F(FramePlacement, RecordsMovesAndScrolling) {
    const FrameId parent = Make(0);
    FrSetPosition(parent, {100, 100}, {400, 300});
    const FrameId frame = Make(parent);
    const FrPlacement record{FR_PLACE_RIGHT | FR_PLACE_TOP, {70, 60, 20, 10}};
    FrSetPlacementRecord(frame, record);
    FrPlacement back{};
    FrGetPlacementRecord(frame, &back);
    EXPECT_EQ(back.flags, record.flags);
    EXPECT_EQ(back.values[2], 20.0f);
    Pass();
    Vec2 position, size, parentSize;
    uint32_t flags = 0;
    FrGetRect(frame, &position, &size, &parentSize, &flags);
    EXPECT_EQ(position.x, 330.0f);
    EXPECT_EQ(position.y, 240.0f);
    EXPECT_EQ(size.x, 50.0f);
    EXPECT_EQ(parentSize.y, 300.0f);
    EXPECT_EQ(flags, record.flags);
    FrGetRect(0, &position, nullptr, &parentSize, nullptr);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(parentSize.x, 1024.0f);

    FrMoveTo(frame, {5, 6});
    Pass();
    EXPECT_TRUE(RectNear(Rect(frame), {105, 106, 155, 156}));
    IFrame::MoveFromTop(FrMsgGetFrame(frame), {5, 10});
    Pass();
    EXPECT_TRUE(RectNear(Rect(frame), {105, 340, 155, 390}));
    FrSetSize(parent, {400, 200});
    Pass();
    EXPECT_TRUE(RectNear(Rect(frame), {105, 240, 155, 290}));

    // The first scroll, even to (0, 0), clips the children to the client rectangle; offsets are
    // whole units that move the children.
    const FrameId child = Make(frame);
    FrSetPosition(child, {-10, 0}, {100, 10});
    Pass();
    EXPECT_TRUE(RectNear(FrGetClipRect(child), FrGetClipRect(parent)));
    FrSetScrollPos(frame, {0, 0});
    Pass();
    EXPECT_TRUE(FrMsgGetFrame(frame)->state & FR_STATE_SCROLLED);
    EXPECT_TRUE(RectNear(FrGetClipRect(frame), Rect(frame)));
    EXPECT_TRUE(RectNear(FrGetClipRect(child), Rect(frame)));
    FrSetScrollPos(frame, {-20.4f, 2.5f});
    Pass();
    EXPECT_TRUE(RectNear(Rect(child), {75, 242, 175, 252}));
}

} // namespace
