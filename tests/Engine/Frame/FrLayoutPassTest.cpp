// The layout pass: which messages a small tree receives and in which order, what is computed
// again, frames destroyed by their own messages, and resets after display changes.
#include "FrLayoutSupport.h"
#include "Support/TestAssert.h"

#include <utility>

namespace {

using Log = std::vector<std::pair<FrameId, uint32_t>>;

class FrameLayoutPass : public CFrameLayoutTest {
protected:
    // FR_MSG_LAYOUT and FR_MSG_RECT_CHANGED since the last look.
    static Log Taken() {
        Log log;
        for (const FrCall & call : FrTestCalls()) {
            if (call.message == FR_MSG_LAYOUT || call.message == FR_MSG_RECT_CHANGED)
                log.emplace_back(call.frame, call.message);
        }
        FrTestCalls().clear();
        return log;
    }
};

constexpr uint32_t L = FR_MSG_LAYOUT;
constexpr uint32_t R = FR_MSG_RECT_CHANGED;

TEST_F(FrameLayoutPass, MessagesOfASmallTreeInOrder) {
    const FrameId a = Make(0);
    const FrameId b = Make(a);
    const FrameId c = Make(a);  // no size and measured as nothing: a zero rectangle
    FrSetPosition(a, {10, 10}, {300, 200});
    FrSetPosition(b, {5, 5}, {50, 40});
    FrSetPosition(c, {0, 0}, {0, 0});
    Pass();
    EXPECT_EQ(Taken(), (Log{{a, L}, {a, R}, {b, L}, {b, R}, {c, R}}));
    EXPECT_TRUE(RectNear(Rect(c), {10, 10, 10, 10}));

    // Below the tolerance nothing is sent, redrawn or moved.
    const uint32_t redraws = IFrame::ContentRedraws(), repositions = IFrame::ContentRepositions();
    FrSetPosition(b, {5.09f, 5}, {50, 40.09f});
    Pass();
    EXPECT_EQ(Taken(), Log{});
    EXPECT_EQ(IFrame::ContentRedraws(), redraws);
    EXPECT_EQ(IFrame::ContentRepositions(), repositions);

    // A new client size: the layout message, and the children computed again without moving.
    uint32_t computed = IFrame::RectComputations();
    FrSetSize(a, {320, 200});
    Pass();
    EXPECT_EQ(Taken(), (Log{{a, L}, {a, R}}));
    EXPECT_EQ(IFrame::RectComputations(), computed + 3);
    EXPECT_GT(IFrame::ContentRedraws(), redraws);

    computed = IFrame::RectComputations();
    FrInvalidateLayout(b);
    Pass();
    EXPECT_EQ(Taken(), (Log{{b, L}}));
    EXPECT_EQ(IFrame::RectComputations(), computed + 1);

    // A move without a size change moves the children.
    FrMoveTo(a, {30, 10});
    Pass();
    EXPECT_EQ(Taken(), (Log{{a, R}, {b, R}, {c, R}}));

    // Style 0x100 lays the parent out again; 0x200 hands the change on to the parent's own style.
    const FrameId d = Make(b, FR_STYLE_SIZE_LAYOUT);
    FrSetPosition(d, {0, 0}, {10, 10});
    Pass();
    EXPECT_EQ(Taken(), (Log{{b, L}, {d, L}, {d, R}}));
    const FrameId e = Make(d, FR_STYLE_SIZE_PARENT);
    FrSetPosition(e, {0, 0}, {5, 5});
    Pass();
    EXPECT_EQ(Taken(), (Log{{b, L}, {e, L}, {e, R}}));
    FrContentSizeChanged(e);
    EXPECT_EQ(FrTestCallsOf(FR_MSG_CHILD_NOTIFY).size(), 1u);
    Pass();
    EXPECT_EQ(Taken(), (Log{{b, L}}));
    FrDestroy(e);
    Pass();
    EXPECT_EQ(Taken(), (Log{{b, L}}));

    // A reset lays the whole tree out again.
    computed = IFrame::RectComputations();
    IFrame::RectResetAll();
    Pass();
    EXPECT_EQ(Taken(), (Log{{a, L}, {a, R}, {b, L}, {b, R}, {c, R}, {d, L}, {d, R}}));
    EXPECT_EQ(IFrame::RectComputations(), computed + 5);  // the root too
}

TEST_F(FrameLayoutPass, FramesDestroyedByTheirOwnMessagesLeaveThePassRunning) {
    struct DestroyCase {
        uint32_t message;
        bool     sibling;
    };
    const DestroyCase cases[] = {
        {FR_MSG_RECT_CHANGED, false}, {FR_MSG_RECT_CHANGED, true}, {FR_MSG_LAYOUT, false},
        {FR_MSG_LAYOUT, true},        {FR_MSG_MEASURE, false},     {FR_MSG_MEASURE, true},
    };
    for (const DestroyCase & c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.message << (c.sibling ? " sibling" : " self"));
        const FrameId parent = Make(0);
        FrSetPosition(parent, {0, 0}, {300, 300});
        const FrameId killer = Make(parent);
        const FrameId sibling = Make(parent);
        const FrameId later = Make(parent);
        const FrameId grandchild = Make(killer);
        FrSetPosition(killer, {0, 0}, {0, 20});  // measured: a width of 0
        FrSetPosition(sibling, {0, 30}, {20, 20});
        FrSetPosition(later, {0, 60}, {20, 20});
        FrSetPosition(grandchild, {0, 0}, {5, 5});
        const FrameId victim = c.sibling ? sibling : killer;
        Answers(killer).measure = {20, 0};
        Answers(killer).actionMessage = c.message;
        Answers(killer).action = [victim] { FrDestroy(victim); };
        Pass();
        EXPECT_FALSE(FrIsValid(victim));
        if (victim == killer) {
            EXPECT_FALSE(FrIsValid(grandchild));
        }
        EXPECT_TRUE(FrMsgGetFrame(later)->state & FR_STATE_LAID_OUT);
        const FrameId survivor = c.sibling ? killer : sibling;
        EXPECT_TRUE(FrMsgGetFrame(survivor)->state & FR_STATE_LAID_OUT);
        // No frame is left queued and a further pass touches nothing gone.
        Pass();
        FrDestroy(parent);
        Pass();
    }
}

TEST_F(FrameLayoutPass, ProgrammingErrorsAssert) {
    const FrameId a = Make(0);
    const FrameId b = Make(a);
    Pass();
    EXPECT_ASSERTS(FrMapPoint(a, {1, 1}, a));
    EXPECT_ASSERTS(FrMapPoint(0, {1, 1}, 1));
    EXPECT_ASSERTS(FrGetPlacementRecord(a, nullptr));
    EXPECT_ASSERTS(FrSetProjection(a, 1, 0, 10));
    EXPECT_ASSERTS(FrSetProjection(a, 1, 1, -1));
    FrMsgGetFrame(a)->rect.client = {50, 0, 40, 10};  // left above right
    FrSetPosition(b, {0, 0}, {5, 5});
    EXPECT_ASSERTS(Pass());
}

TEST_F(FrameLayoutPass, DisplayAndUiSizeChangesLayEverythingOutAgain) {
    const FrameId a = Make(0);
    FrSetPosition(a, {0, 0}, {10, 10});
    Pass();
    Taken();
    EXPECT_EQ(FrIsUiSizeAuto(), 0);

    // A reset starts every rectangle from 0: the client sizes change too.
    FrSetUiSize(-2);
    EXPECT_EQ(FrGetUiSize(), -2);
    Pass();
    EXPECT_EQ(Taken(), (Log{{a, L}, {a, R}}));
    EXPECT_FLOAT_EQ(FrGetUiScale(), 1.25f);
    EXPECT_TRUE(RectNear(Rect(1), {0, 0, 1280, 960}));
    // Snapping at 1.25 units a pixel; halves go to the even pixel.
    EXPECT_FLOAT_EQ(FrSnapToPixel(10), 10);
    EXPECT_FLOAT_EQ(FrSnapToPixel(10.1f), 11.25f);
    EXPECT_FLOAT_EQ(FrSnapSizeToPixel({10.1f, 3.125f}).x, 10);
    EXPECT_FLOAT_EQ(FrSnapSizeToPixel({10.1f, 3.125f}).y, 2.5f);

    static std::vector<FrDisplayRecord> s_seen;
    s_seen.clear();
    FrTestSetBroadcastHook([](uint32_t message, const void * record) {
        if (message == FR_MSG_DISPLAY_CHANGED)
            s_seen.push_back(*static_cast<const FrDisplayRecord *>(record));
    });
    FrSetDisplayMode(3, 1 | 2);  // the layout stays
    Pass();
    EXPECT_EQ(Taken(), Log{});
    FrSetDisplayMode(0, 0);
    Pass();
    EXPECT_EQ(Taken(), (Log{{a, L}, {a, R}}));
    FrTestSetBroadcastHook(nullptr);
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].fontSetting, 3u);
    EXPECT_EQ(s_seen[0].option, 1u);
    EXPECT_EQ(s_seen[1].option, 0u);

    FrSetUiSize(0);
    Pass();
    Taken();
    IFrame::DisplayTestWindowSize(800, 0);  // not a display: nothing happens
    Pass();
    EXPECT_EQ(Taken(), Log{});
    IFrame::DisplayTestWindowSize(800, 600);
    Pass();
    EXPECT_EQ(Taken(), (Log{{a, L}, {a, R}}));
    EXPECT_NEAR(FrGetRootClientSize().x, 888.89f, 0.01f);
    IFrame::DisplayTestWindowSize(1024, 768);
}

} // namespace

TEST_F(FrameLayoutPass, ScrollingAnAncestorTellsEveryDescendant) {
    const FrameId a = Make(0);
    const FrameId b = Make(a);
    const FrameId c = Make(b);
    FrSetPosition(a, {10, 10}, {300, 200});
    FrSetPosition(b, {5, 5}, {50, 40});
    FrSetPosition(c, {1, 1}, {10, 10});
    Pass();
    Taken();
    // What traces a frame's place on the screen (its parent's point mapped) follows the scroll.
    FrSetScrollPos(a, {0, 30});
    Pass();
    EXPECT_EQ(Taken(), (Log{{b, R}, {c, R}}));
    Vec2 position, size, parent;
    FrGetRect(c, &position, &size, &parent, nullptr);
    const Vec2 mapped = FrMapPoint(b, position, 0);
    EXPECT_TRUE(RectNear(Rect(c), {mapped.x, mapped.y, mapped.x + 10, mapped.y + 10}));
    EXPECT_TRUE(RectNear(Rect(c), {16, 46, 26, 56}));
}
