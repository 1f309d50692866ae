// Tests of the Scroll folder: scroll bars and sliders.
// The scroll bar driven by raised mouse events and UI frames of chosen lengths: its
// notifications, the thumb where it is drawn, auto-repeat, drags and the eased scroll.
#include "Engine/Controls/CtlScrollSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Frame/FrCtlCalls.h"

namespace {

using Lines = std::vector<std::string>;

class CtlScroll : public CCtlScrollTest {};

// A vertical bar 12 wide: arrows of 12 at each end, the track from y = 12 to height - 12.
TEST_F(CtlScroll, ThumbLengthFromTrackAndPage) {
    struct Case {
        float   height;  // of the bar: track + 24
        int32_t max;
        uint32_t page;
        const char * thumb;
    };
    const Case cases[] = {
        {74, 999, 10, "thumb 37 62"},     // proportional 0.5: half the track
        {224, 999, 10, "thumb 180 212"},  // proportional 2: 32
        {224, 99, 50, "thumb 112 212"},   // proportional 100
        {224, 9, 20, "thumb 12 212"},     // the page covers the span: the whole track
        {10, 9, 1, "thumb 5 5"},          // no track: nothing drawn between the arrows
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.thumb);
        TearDown();
        SetUp();
        m_host = 0;
        Bar(0, {0, 0}, {12, c.height});
        Setup(m_bar, 0, c.max, c.page, 0);
        Frame(16);
        if (c.height > 24)
            EXPECT_EQ(Steps({"thumb"}), Lines{c.thumb});
        else
            EXPECT_EQ(Drawn(m_bar, CTL_SCROLL_KIND_THUMB).x0, -1) << "an empty thumb is not drawn";
    }
}

TEST_F(CtlScroll, PageCoveringTheSpanPinsTheMinimumAndTheTrackIsThumb) {
    Bar(0, {0, 0}, {12, 224});
    Setup(m_bar, 3, 12, 10, 8);
    EXPECT_EQ(int32_t(CtlQueryValue73(m_bar)), 3);
    EXPECT_FALSE(CtlScrollCanScroll(m_bar));
    EXPECT_EQ(Steps({"tick 16", "thumb", "down 0 6 100"}), (Lines{"thumb 12 212"}));
    int32_t pressed = -1;
    FrSendMessage(m_bar, CTL_SCROLL_GET_PRESSED, 0, reinterpret_cast<uintptr_t>(&pressed));
    EXPECT_EQ(pressed, int32_t(CTL_SCROLL_PART_THUMB));
    EXPECT_EQ(Steps({"move 6 50", "ticks 50 12", "up 0 6 50"}), Lines{});

    CtlSendMsg77(m_bar, 9);
    EXPECT_TRUE(CtlScrollCanScroll(m_bar));
    CtlSendMsg77(m_bar, 0);
    EXPECT_EQ(CtlQueryValue72(m_bar), 1u) << "page 0 is stored as 1";
    CtlScrollRange range{};
    CtlQueryPair74(m_bar, &range);
    EXPECT_EQ(range.min, 3);
    EXPECT_EQ(range.max, 12);
    CtlSendMsg78(m_bar, 40);
    EXPECT_EQ(int32_t(CtlQueryValue73(m_bar)), 12) << "the last position is max - page + 1";
}

// Negative ranges clamp like any other: a position inside stays.
TEST_F(CtlScroll, NegativeRangeClampsSigned) {
    Bar(0, {0, 0}, {12, 224});
    Setup(m_bar, -50, 100, 10, -3);
    EXPECT_EQ(int32_t(CtlQueryValue73(m_bar)), -3);
    CtlSendMsg78(m_bar, uintptr_t(-80));
    EXPECT_EQ(int32_t(CtlQueryValue73(m_bar)), -50);
    CtlSendMsg78(m_bar, 95);
    EXPECT_EQ(int32_t(CtlQueryValue73(m_bar)), 91);
}

// Pressed at once, after 0.5 s, then every 0.1 s; paused while the mouse is off the arrow. A
// timer started in a frame counts that frame: frames of 0.1 s give the repeats on the dot.
TEST_F(CtlScroll, HeldArrowRepeats) {
    Bar(0, {0, 0}, {12, 224});
    Setup(m_bar, 0, 999, 10, 500);
    Frame(16);
    std::vector<uint32_t> times;
    const auto run = [&](const std::string & step, int frames) {
        for (int i = 0; i <= frames; ++i) {
            for (const std::string & line : Steps({i ? "tick 100" : step})) {
                EXPECT_EQ(line, "6 0");
                times.push_back(m_elapsedMs);
            }
        }
    };
    m_elapsedMs = 0;
    run("down 0 6 6", 7);
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 500, 600, 700}));
    // Off the arrow (over the track) the repeats pause; back over it they go on.
    times.clear();
    run("move 6 100", 3);
    EXPECT_EQ(times, std::vector<uint32_t>{});
    run("move 6 3", 2);
    EXPECT_EQ(times, (std::vector<uint32_t>{1100, 1200}));
    run("up 0 6 3", 5);
    EXPECT_EQ(times, (std::vector<uint32_t>{1100, 1200}));
}

// Range 0-9, page 1, a 200 track: thumb 32, a step of 168 / 9 = 18.67 units per position.
TEST_F(CtlScroll, ThumbDragByHalfStepsClampedInsideTheTrack) {
    Bar(0, {0, 0}, {12, 224});
    Setup(m_bar, 0, 9, 1, 0);
    const Lines log = Steps({
        "tick 16", "thumb",
        "down 0 6 200",               // 12 below the thumb's upper edge
        "move 6 195", "tick 16", "thumb",  // less than half a step: nothing sent, the thumb follows
        "move 6 190", "tick 16", "thumb",  // more than half a step: position 1
        "move 6 -50", "tick 16", "thumb",  // below the bar: the last position, thumb on the track's end
        "move 6 400", "tick 16", "thumb",  // above it: position 0, thumb at the top
        "up 0 6 400", "tick 16", "thumb", "pos",
    });
    EXPECT_EQ(log, (Lines{"thumb 180 212", "thumb 175 207", "10 1", "thumb 170 202", "10 9", "thumb 12 44",
                          "10 0", "thumb 180 212", "thumb 180 212", "pos 0"}));
}

// Codes 6/7 and 8/9 swap; the thumb lies mirrored (the minimum at the forward end).
TEST_F(CtlScroll, ReversedBarSwapsCodes) {
    Bar(CTL_SCROLL_REVERSED, {0, 0}, {12, 224});
    Setup(m_bar, 0, 9, 1, 5);
    const Lines log = Steps({"tick 16", "thumb", "down 0 6 6", "up 0 6 6", "down 0 6 50", "up 0 6 50", "down 0 6 218",
                             "up 0 6 218", "down 0 6 200", "up 0 6 200"});
    EXPECT_EQ(log, (Lines{"thumb 105.333 137.333", "7 0", "9 0", "6 0", "8 0"}));
}

TEST_F(CtlScroll, KeysAsNotifications) {
    Bar(0, {0, 0}, {12, 224});
    for (uint32_t key : {26u, 27u, 28u, 29u, 30u, 31u, 20u}) {
        const FrKeyRecord record{key, 0, 0};
        FrForwardMessage(m_bar, FR_MSG_KEY_ACTION, reinterpret_cast<uintptr_t>(&record), 0);
    }
    EXPECT_EQ(Notes(), (Lines{"8 0", "9 0", "6 0", "7 0", "6 0", "7 0"}));
}

// n = 100 over ticks ending at 0.05, 0.125 and 0.25 s: 1 - (1 - 4t)^2 of it each time.
TEST_F(CtlScroll, AnimatedScrollEasesOverAQuarterSecond) {
    Bar(0, {0, 0}, {12, 224});
    Setup(m_bar, 0, 999, 10, 0);
    EXPECT_EQ(Steps({"animate 100", "tick 50", "tick 75", "tick 125", "tick 50", "pos"}),
              (Lines{"10 36", "10 75", "10 100", "pos 100"}));
    // A second request half-way starts afresh from where the first had got.
    EXPECT_EQ(Steps({"animate 100", "tick 50", "animate 100", "tick 50", "tick 300", "tick 50", "pos"}),
              (Lines{"10 136", "10 172", "10 236", "pos 236"}));
    // Backwards, stopping at the minimum; a press drops a running animation.
    EXPECT_EQ(Steps({"animate -300", "tick 300", "pos"}), (Lines{"10 0", "pos 0"}));
    EXPECT_EQ(Steps({"animate 100", "tick 50", "down 0 6 100", "up 0 6 100", "tick 50", "tick 50", "pos"}),
              (Lines{"10 36", "8 0", "pos 36"}));
    // At a thousand frames a second the steps still add up to the request, either way.
    for (const int32_t n : {32, -32, 7}) {
        Setup(m_bar, 0, 999, 10, 500);
        EXPECT_EQ(Steps({"animate " + std::to_string(n), "ticks 1 300", "pos"}).back(),
                  "pos " + std::to_string(500 + n)) << n;
    }
}

// A parent that does not write the position back sees no lasting effect.
TEST_F(CtlScroll, PositionChangesOnlyByCommand) {
    SetWriteBack(false);
    Bar(0, {0, 0}, {12, 224});
    Setup(m_bar, 0, 999, 10, 0);
    EXPECT_EQ(Steps({"animate 100", "tick 50", "tick 75", "tick 125", "pos"}),
              (Lines{"10 36", "10 39", "10 25", "pos 0"}));
}

TEST_F(CtlScroll, RightButtonPressesDoNothing) {
    Bar(0, {0, 0}, {12, 224});
    Setup(m_bar, 0, 999, 10, 500);
    EXPECT_EQ(Steps({"down 1 6 6", "ticks 50 12", "down 0 6 6", "ticks 50 12", "up 0 6 6", "up 1 6 6"}), Lines{});
    int32_t pressed = -1;
    FrSendMessage(m_bar, CTL_SCROLL_GET_PRESSED, 0, reinterpret_cast<uintptr_t>(&pressed));
    EXPECT_EQ(pressed, 0);
}

// Without a skin: 12 thick, 24 long (two arrows of 12); a full bar stretches to what is offered.
TEST_F(CtlScroll, MeasuredSize) {
    struct Case {
        uint32_t style;
        Vec2     available, expected;
    };
    const Case cases[] = {
        {CTL_SCROLL_ARROWS_ONLY, {300, 300}, {12, 24}},
        {0, {300, 300}, {12, 300}},
        {CTL_SCROLL_HORIZONTAL, {300, 300}, {300, 12}},
        {CTL_SCROLL_HORIZONTAL | CTL_SCROLL_ARROWS_ONLY, {300, 300}, {24, 12}},
    };
    Host();
    for (const Case & c : cases) {
        const FrameId bar = FrCreate(m_host, c.style, 1, CtlScrollProc, 0, nullptr);
        const Vec2 size = FrMeasure(bar, c.available);
        EXPECT_EQ(size.x, c.expected.x) << c.style;
        EXPECT_EQ(size.y, c.expected.y) << c.style;
        FrDestroy(bar);
    }
    // A skin's sizes: 16 thick, arrows of 20.
    SetSizes(16, 20);
    Bar(CTL_SCROLL_ARROWS_ONLY, {0, 0}, {12, 224});
    const Vec2 size = FrMeasure(m_bar, {300, 300});
    EXPECT_EQ(size.x, 16);
    EXPECT_EQ(size.y, 40);
}

// Arrows only: the arrows are drawn, no track and no thumb.
TEST_F(CtlScroll, ArrowsOnlyDrawsNoTrack) {
    Bar(CTL_SCROLL_ARROWS_ONLY, {0, 0}, {12, 24});
    Setup(m_bar, 0, 9, 1, 0);
    Frame(16);
    EXPECT_EQ(Drawn(m_bar, CTL_SCROLL_KIND_THUMB).x0, -1);
    EXPECT_EQ(Drawn(m_bar, CTL_SCROLL_KIND_TRACK).x0, -1);
    const FrRect forward = Drawn(m_bar, CTL_SCROLL_PART_FORWARD), back = Drawn(m_bar, CTL_SCROLL_PART_BACK);
    EXPECT_EQ(forward.y0, 0);
    EXPECT_EQ(forward.y1, 12);
    EXPECT_EQ(back.y0, 12);
    EXPECT_EQ(back.y1, 24);
    EXPECT_EQ(Steps({"down 0 6 6", "up 0 6 6", "down 0 6 18", "up 0 6 18"}), (Lines{"6 0", "7 0"}));
}

// A horizontal bar: the right arrow forwards, the thumb from the left track end.
TEST_F(CtlScroll, HorizontalBar) {
    Bar(CTL_SCROLL_HORIZONTAL, {0, 0}, {224, 12});
    Setup(m_bar, 0, 9, 1, 3);
    EXPECT_EQ(Steps({"tick 16", "thumb", "down 0 218 6", "up 0 218 6", "down 0 6 6", "up 0 6 6", "down 0 30 6",
                     "up 0 30 6", "down 0 200 6", "up 0 200 6", "down 0 80 6", "move 100 6", "up 0 100 6"}),
              (Lines{"thumb 68 100", "6 0", "7 0", "9 0", "8 0", "10 4"}));
}

// Show span: nothing when the span is in view or larger than it on both sides.
TEST_F(CtlScroll, ShowSpan) {
    Bar(0, {0, 0}, {12, 224});
    struct Case {
        CtlScrollRange span;
        Lines          expected;
    };
    const Case cases[] = {
        {{120, 130}, {}},             // in view
        {{90, 180}, {}},              // over both sides
        {{80, 90}, {"10 80"}},        // above: its first line at the top
        {{140, 160}, {"10 110"}},     // below: its last line at the bottom
        {{60, 120}, {"10 70"}},       // larger than the page, above: its end in view
        {{130, 200}, {"10 130"}},     // larger than the page, below: its start in view
        {{990, 1200}, {"10 950"}},    // clamped
    };
    for (const Case & c : cases) {
        Setup(m_bar, 0, 999, 50, 100);
        Notes().clear();
        FrSendMessage(m_bar, CTL_SCROLL_SHOW_SPAN, reinterpret_cast<uintptr_t>(&c.span), 0);
        EXPECT_EQ(Notes(), c.expected) << c.span.min << " " << c.span.max;
    }
}

} // namespace
