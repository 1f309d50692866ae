// Tooltips through injected pointer moves: the window opened for the frame under the pointer,
// closed over a child without a tooltip, placed by the anchor and alignment flags, and rebuilt
// from the caller's data block or the copied one.
#include "FrMouseSupport.h"
#include "Engine/Frame/FrRect.h"
#include "Support/TestAssert.h"

#include <cstring>

namespace {

std::vector<std::string> g_built;  // the text each tooltip window was built with

// Builds a 50 x 20 window and remembers the text its data points at.
void TipProc(const FrameMsg * msg, uintptr_t data, uintptr_t) {
    if (msg->message != FR_MSG_CREATE)
        return;
    g_built.emplace_back(reinterpret_cast<const char *>(*reinterpret_cast<const uintptr_t *>(data)));
    FrSetSize(msg->frame, {50, 20});
}

class FrameTip : public CFrameMouseTest {
protected:
    void SetUp() override {
        CFrameMouseTest::SetUp();
        g_built.clear();
        Build({{'A', 0, 100, 100, 100, 100}, {'C', 'A', 10, 10, 30, 30}});
    }
    // The window's rectangle once laid out; none: all zero.
    static FrRect Window() {
        const FrameId window = FrGetChild(0, 0xFFFFFFFFu);
        if (!window)
            return {};
        EXPECT_TRUE(FrTestStyle(window, FR_STYLE_POPUP));
        IFrame::LayoutPass();
        return IFrame::Root() ? FrMsgGetFrame(window)->rect.rect : FrRect{};
    }
    static bool Same(const FrRect & a, const FrRect & b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    }
};

TEST_F(FrameTip, TheWindowHangsOnTheUpperRightCornerAndGoesOverAChildWithoutATip) {
    static const char text[] = "first";
    FrSetTip(Id('A'), 0, TipProc, text, 0);
    EXPECT_TRUE(FrHasTip(Id('A')));
    EXPECT_FALSE(FrHasTip(Id('C')));
    Move(150, 180);
    EXPECT_TRUE(Same(Window(), {200, 200, 250, 220}));
    EXPECT_EQ(g_built, (std::vector<std::string>{"first"}));
    Move(155, 185);  // the same frame again: nothing is rebuilt
    EXPECT_EQ(g_built.size(), 1u);
    Move(120, 120);  // the child has no tooltip
    EXPECT_EQ(FrGetChild(0, 0xFFFFFFFFu), 0u);
    Move(150, 180);
    EXPECT_EQ(g_built.size(), 2u);
    FrClearTip(Id('A'));
    EXPECT_EQ(FrGetChild(0, 0xFFFFFFFFu), 0u);
    EXPECT_FALSE(FrHasTip(Id('A')));
}

TEST_F(FrameTip, AnchorAndAlignmentFlagsWithAnOffsetPlaceTheWindow) {
    static const char text[] = "tip";
    FrSetTip(Id('A'), 0, TipProc, text, 0);
    FrSetTipStyle(Id('A'), 3, 10, {0, -4});
    Move(150, 180);
    // The upper-left corner 4 units below the frame's lower-left corner.
    EXPECT_TRUE(Same(Window(), {100, 76, 150, 96}));
    FrSetTipStyle(Id('A'), 0, 0, {1, 2});  // centre on centre, rebuilt at once
    EXPECT_EQ(g_built.size(), 2u);
    EXPECT_TRUE(Same(Window(), {126, 142, 176, 162}));
}

TEST_F(FrameTip, ABorrowedBlockIsReadAgainACopiedOneIsNot) {
    char borrowed[8] = "one";
    FrSetTip(Id('A'), 0, TipProc, borrowed, 0);
    Move(150, 180);
    std::strcpy(borrowed, "two");
    Move(500, 500);
    Move(150, 180);
    // FrSetTip on the frame under the pointer rebuilds the window at once, from the copy.
    char copied[8] = "three";
    FrSetTip(Id('A'), 0, TipProc, copied, sizeof copied);
    std::strcpy(copied, "four");
    Move(500, 500);
    Move(150, 180);
    EXPECT_EQ(g_built, (std::vector<std::string>{"one", "two", "three", "three"}));
}

TEST_F(FrameTip, DestroyingTheFrameUnderThePointerLeavesNoCurrentFrame) {
    static const char text[] = "gone";
    FrSetTip(Id('A'), 0, TipProc, text, 0);
    Move(150, 180);
    FrDestroy(Id('A'));
    Move(500, 500);
    EXPECT_EQ(FrGetChild(0, 0xFFFFFFFFu), 0u);
    EXPECT_ASSERTS(FrSetTip(Id('C') + 100, 0, TipProc, nullptr, 4));
}

} // namespace
