// The layout helper on frames that answer their measures: where the children go and what the
// tree measures, and its misuse.
#include "../Frame/FrLayoutSupport.h"
#include "Engine/Controls/CtlLayout.h"
#include "Support/TestAssert.h"

#include <functional>
#include <map>

namespace {

using Ui::CLayout;
constexpr uint32_t START = Ui::LAYOUT_ALIGN_START, CENTRE = Ui::LAYOUT_ALIGN_CENTRE;
constexpr uint32_t END = Ui::LAYOUT_ALIGN_END, FILL = Ui::LAYOUT_ALIGN_FILL;

// One row of the placement table. The strings in `placed` name only the children to be checked: an
// empty map leaves the placement unchecked, and a hidden child is left out. The rectangles hold a
// position and a size, the form Placed returns, not two corners.
struct CtlLayoutCase {
    const char *                        name;
    std::function<void(CLayout &)>      build;
    std::map<uint32_t, Vec2>            measures;  // child id -> what it answers
    std::vector<uint32_t>               hidden;
    Vec2                                available;  // for Measure
    Vec2                                measured;
    std::map<uint32_t, FrRect>          placed;  // child id -> {x, y, width, height} in the 400 x 300 frame
};

class CtlLayout : public CFrameLayoutTest {
protected:
    // The frame whose children are placed, 400 by 300 at the root's origin.
    FrameId MakeParent() {
        // The size is set here and not by a layout, so the rectangle the cases arrange in, 400 by
        // 300, is the whole of this frame.
        const FrameId parent = Make(0);
        FrSetPosition(parent, {0, 0}, {400, 300});
        return parent;
    }

    // Puts the size in the last two fields of the rectangle, so the result compares directly with
    // `placed`.
    static FrRect Placed(FrameId child) {
        Vec2 position, size;
        FrGetRect(child, &position, &size, nullptr, nullptr);
        return {position.x, position.y, size.x, size.y};
    }
};

// Each case builds a layout over three children, measures it, arranges it in the whole parent and
// compares the resulting child rectangles. The y axis points up, so a column starts at y 300 and
// works down.
TEST_F(CtlLayout, PlacesAndMeasures) {
    // Widths and heights all differ, so a measured size shows which children were counted: a
    // column of all three is 70 wide, the widest, and 90 high, the sum.
    const Vec2 children[] = {{50, 20}, {60, 30}, {70, 40}};
    const CtlLayoutCase cases[] = {
        {"a column stacks from the top, separated by margins and a space",
         [](CLayout & l) {
             // The margins are left, bottom, right, top. Child 1 lies at 300 - 6 - 20 = 274, child
             // 2 at 274 - 4 - 6 - 30 = 234, and child 3, below the space of 10, at 234 - 4 - 10 -
             // 6 - 40 = 174. The height is 30 + 40 + 10 + 50 = 130.
             l.BeginColumn(FILL, START, false);
             l.AddChild(1, FILL, START, true).SetMargins(0, 4, 0, 6);
             l.AddChild(2, FILL, START, true).SetMargins(0, 4, 0, 6);
             l.AddSpace(10, START, START);
             l.AddChild(3, FILL, START, true).SetMargins(0, 4, 0, 6);
             l.End();
         },
         {}, {}, {0, 0}, {70, 130},
         {{1, {0, 274, 400, 20}}, {2, {0, 234, 400, 30}}, {3, {0, 174, 400, 40}}}},
        {"a fixed width in a row",
         [](CLayout & l) {
             // Child 1 has its width fixed at 120 in place of its measured 50, so child 2 starts
             // at x 120 and the row is 120 + 60 = 180 wide. The height of 0 does not flatten it:
             // both children fill the row's 30, the taller child's height.
             l.BeginRow(START, START, false);
             l.AddChild(1, START, FILL, true).SetSize({120, 0}, Ui::LAYOUT_SIZE_FIXED);
             l.AddChild(2, START, FILL, true);
             l.End();
         },
         {}, {}, {400, 300}, {180, 30},
         {{1, {0, 270, 120, 30}}, {2, {120, 270, 60, 30}}}},
        {"a hidden child collapses",
         [](CLayout & l) {
             // Child 2 gives up its 30: the height is 20 + 40 = 60 and child 3 moves up to 300 -
             // 20 - 40 = 240.
             l.BeginColumn(FILL, START, false);
             for (uint32_t id = 1; id <= 3; ++id)
                 l.AddChild(id, FILL, START, true);
             l.End();
         },
         {}, {2}, {0, 0}, {70, 60},
         {{1, {0, 280, 400, 20}}, {3, {0, 240, 400, 40}}}},
        {"a hidden child kept keeps its space",
         [](CLayout & l) {
             // The same column as above, but child 2's 30 still counts: the height is 90 and child
             // 3 stays at 300 - 20 - 30 - 40 = 210.
             l.BeginColumn(FILL, START, false);
             for (uint32_t id = 1; id <= 3; ++id)
                 l.AddChild(id, FILL, START, true).SetKeepWhenHidden(true);
             l.End();
         },
         {}, {2}, {0, 0}, {70, 90},
         {{1, {0, 280, 400, 20}}, {3, {0, 210, 400, 40}}}},
        {"a centred node takes no height from its column",
         [](CLayout & l) {
             // The column is as high as child 2 alone, 30, and so spans y 270 to 300. Child 1 is
             // centred over that span, at 285 - 10 = 275, and across the width at (400 - 50) / 2 =
             // 175, overlapping child 2.
             l.BeginColumn(FILL, START, false);
             l.AddChild(1, CENTRE, CENTRE, true);
             l.AddChild(2, FILL, START, true);
             l.End();
         },
         {}, {}, {0, 0}, {60, 30},
         {{1, {175, 275, 50, 20}}, {2, {0, 270, 400, 30}}}},
        {"an empty layout measures 0 by 0", [](CLayout &) {}, {}, {}, {0, 0}, {0, 0}, {}},
        {"a node squeezed to nothing on an axis reports what it was offered",
         [](CLayout & l) {
             // The side margins need 60 of the 40 offered, so no width is left for the child. The
             // measured width is then the 40 offered, neither 60 nor a negative rest, while the
             // height is still the child's 30.
             l.BeginColumn(FILL, START, false).SetMargins(30, 0, 30, 0);
             l.AddChild(2, FILL, START, true);
             l.End();
         },
         {}, {}, {40, 0}, {40, 30}, {}},
        {"margins on both sides of a row's members, a right-kept member",
         [](CLayout & l) {
             // Side margins add up and do not merge: child 2 starts at 2 + 50 + 3 + 2 = 57. Child
             // 3 is kept to the right edge, at 400 - 7 - 70 = 323. The measured width is 55 + 65 +
             // 82 = 202, without the free space between.
             l.BeginRow(FILL, START, false);
             l.AddChild(1, START, START, true).SetMargins(2, 0, 3, 0);
             l.AddChild(2, START, START, true).SetMargins(2, 0, 3, 0);
             l.AddChild(3, END, START, true).SetMargins(5, 0, 7, 0);
             l.End();
         },
         {}, {}, {0, 0}, {202, 40},
         {{1, {2, 280, 50, 20}}, {2, {57, 270, 60, 30}}, {3, {323, 260, 70, 40}}}},
    };
    // Parent, children and layout are made anew for each case, so that hiding a child or adding a
    // group in one case cannot affect the next.
    for (const CtlLayoutCase & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId parent = MakeParent();
        FrameId ids[3];
        for (uint32_t i = 0; i < 3; ++i) {
            // Child ids count from 1 and the array from 0, hence the `id - 1` wherever a case
            // names a child.
            ids[i] = FrCreate(parent, 0, i + 1, FrTestProc(0), 0, nullptr);
            Answers(ids[i]).measure = children[i];
        }
        for (uint32_t id : c.hidden)
            FrShow(ids[id - 1], 0);
        CLayout layout;
        layout.SetFrame(parent);
        c.build(layout);
        // Measured before anything is arranged, so the result depends on the children's answers
        // and not on where they were put.
        const Vec2 measured = layout.Measure(c.available);
        EXPECT_FLOAT_EQ(measured.x, c.measured.x);
        EXPECT_FLOAT_EQ(measured.y, c.measured.y);
        Pass();
        layout.Arrange({0, 0, 400, 300});
        Pass();
        // Read only after the pass that follows Arrange.
        for (const auto & [id, rect] : c.placed)
            EXPECT_TRUE(RectNear(Placed(ids[id - 1]), rect)) << "child " << id;
        FrDestroy(parent);
        Pass();
    }
}

// Measuring with nothing available offers the children the unbounded size.
TEST_F(CtlLayout, ZeroAvailableIsUnbounded) {
    const FrameId parent = MakeParent();
    const FrameId child = FrCreate(parent, 0, 1, FrTestProc(0), 0, nullptr);
    Answers(child).measure = {50, 20};
    CLayout layout;
    layout.SetFrame(parent);
    layout.BeginColumn(FILL, START, false);
    layout.AddChild(1, FILL, START, true);
    layout.End();
    // The heights must agree whether the size is given as zero or as unbounded.
    EXPECT_FLOAT_EQ(layout.Measure({0, 0}).y, layout.Measure({Ui::LAYOUT_UNBOUNDED, Ui::LAYOUT_UNBOUNDED}).y);
    // Two Measure calls leave two offers, so the child is asked again on each call. ASSERT ends
    // the test here if the count is wrong, before the list is indexed below.
    ASSERT_EQ(Answers(child).offered.size(), 2u);
    EXPECT_FLOAT_EQ(Answers(child).offered[0].x, Ui::LAYOUT_UNBOUNDED);
    EXPECT_FLOAT_EQ(Answers(child).offered[0].y, Ui::LAYOUT_UNBOUNDED);
}

// A misuse and the expression text of the assertion it must raise. The function receives an empty
// layout that already has a frame.
struct CtlMisuse {
    const char *                   text;
    std::function<void(CLayout &)> misuse;
};

TEST_F(CtlLayout, MisuseAsserts) {
    const FrameId parent = MakeParent();
    // The index 4 lies outside the alignments and 3 outside the size modes. The flag cases call a
    // static check and leave the layout they are given alone.
    const CtlMisuse cases[] = {
        {"Layout child added before a group was begun", [](CLayout & l) { l.AddChild(1, START, START, true); }},
        {"Layout alignment index out of range", [](CLayout & l) { l.BeginColumn(4, START, false); }},
        {"Layout alignment index out of range", [](CLayout & l) { l.BeginRow(START, 4, false); }},
        {"Layout size mode out of range",
         [](CLayout & l) { l.BeginColumn(START, START, false).SetSize({1, 1}, 3); }},
        {"Layout space cannot fill", [](CLayout & l) { l.BeginColumn(START, START, false); l.AddSpace(5, FILL, START); }},
        {"Layout group ended before one was begun", [](CLayout & l) { l.End(); }},
        {"Layout group is not closed",
         [](CLayout & l) { l.BeginColumn(START, START, false); l.AddChild(1, START, START, true); l.Arrange({0, 0, 9, 9}); }},
        {"Layout group is not closed", [](CLayout & l) { l.BeginRow(START, START, false); l.Measure({0, 0}); }},
        {"Layout is not one closed group",
         [](CLayout & l) {
             // Both groups are properly ended; the misuse is having two of them at the top, where
             // a layout takes one. A layout with no group at all is accepted, as the case
             // measuring 0 by 0 shows.
             l.BeginColumn(START, START, false);
             l.End();
             l.BeginColumn(START, START, false);
             l.End();
             l.Arrange({0, 0, 9, 9});
         }},
        {"Layout has no frame",
         [](CLayout & l) { l.SetFrame(0); l.BeginColumn(START, START, false); l.End(); l.Measure({0, 0}); }},
        {"Layout space has a fixed size",
         [](CLayout & l) {
             l.BeginColumn(START, START, false);
             l.AddSpace(5, START, START).SetSize({1, 1}, Ui::LAYOUT_SIZE_FIXED);
             l.End();
             l.Measure({0, 0});
         }},
        {"Layout flags lack a horizontal choice", [](CLayout &) { CLayout::ValidateFlags(Ui::LAYOUT_Y0); }},
        {"Layout flags lack a vertical choice", [](CLayout &) { CLayout::ValidateFlags(Ui::LAYOUT_X0); }},
        {"Layout flags keep to both x edges",
         [](CLayout &) { CLayout::ValidateFlags(Ui::LAYOUT_X0 | Ui::LAYOUT_X1 | Ui::LAYOUT_Y0); }},
        {"Layout flags keep to both y edges",
         [](CLayout &) { CLayout::ValidateFlags(Ui::LAYOUT_X0 | Ui::LAYOUT_Y0 | Ui::LAYOUT_Y1); }},
        {"Layout flags fill the width and keep to an x edge",
         [](CLayout &) { CLayout::ValidateFlags(Ui::LAYOUT_FILL_WIDTH | Ui::LAYOUT_X1 | Ui::LAYOUT_Y0); }},
        {"Layout flags fill the height and keep to a y edge",
         [](CLayout &) { CLayout::ValidateFlags(Ui::LAYOUT_X0 | Ui::LAYOUT_FILL_HEIGHT | Ui::LAYOUT_Y1); }},
    };
    // A new layout each time, since several cases leave a group open.
    for (const CtlMisuse & c : cases) {
        CLayout layout;
        layout.SetFrame(parent);
        // Comparing the text, and not just that something asserted, makes a case fail when a
        // different check catches it first.
        EXPECT_EQ(TestCatchAssert([&] { c.misuse(layout); }).expression, c.text);
    }
    // The assertions as such, as the macro sees them.
    CLayout layout;
    EXPECT_ASSERTS(layout.End());
}

} // namespace
