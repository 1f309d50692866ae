// The slider driven by raised mouse and key events and UI frames of chosen lengths on the
// recording device: where the thumb model is moved, drags, paging on its timer, keys, the
// commands, measures and the colours drawn.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

using Lines = std::vector<std::string>;

std::vector<std::string> g_notes;
bool                     g_skinMetrics;

// Logs "CODE VALUE" of each notification from the slider.
void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->code > FR_NOTIFY_MOUSE)
            g_notes.push_back(std::to_string(notify->code) + " " + std::to_string(int32_t(notify->value)));
    }
    FrDefaultProc(msg, data, result);
}

// A skin with the product's metrics {16, 32, 32}, answering before the slider.
void SkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_SLIDER_GET_METRICS && g_skinMetrics) {
        *reinterpret_cast<CtlSliderMetrics *>(result) = {16, 32, 32};
        return;
    }
    FrDefaultProc(msg, data, result);
}

// The slider lies at (100, 100) on the screen; steps give screen coordinates.
class CtlSlider : public CFrameKeyTest {
protected:
    void SetUp() override {
        CFrameKeyTest::SetUp();
        IFrame::DisplayTestWindowSize(1024, 768);
        m_screen = FrGetRootClientSize();
        g_notes.clear();
        g_skinMetrics = false;
        m_host = FrCreate(0, 0, 0, HostProc, 0, nullptr);
        FrSetPosition(m_host, {0, 0}, {600, 500});
    }

    FrameId Make(uint32_t style, CtlSliderRange range, Vec2 size = {100, 16}) {
        m_slider = FrCreate(m_host, style, 1, CtlSliderProc, reinterpret_cast<uintptr_t>(&range), nullptr);
        FrAttachProc(m_slider, SkinProc, 0);
        FrSetPosition(m_slider, {100, 100}, size);
        Frame(16);
        return m_slider;
    }

    void Frame(uint32_t ms) {
        IFrame::CycleTick(ms);
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
    }

    int32_t Value() const {
        int32_t value = -1;
        FrSendMessage(m_slider, CTL_SLIDER_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&value));
        return value;
    }

    void SetValue(int32_t value) { FrSendMessage(m_slider, CTL_SLIDER_SET_VALUE, uintptr_t(value), 0); }

    void SetRange(CtlSliderRange range) {
        FrSendMessage(m_slider, CTL_SLIDER_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
    }

    // The thumb model's offset along the slider from its transform.
    float ThumbOffset() {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(m_slider), CTL_SLIDER_THUMB_LAYER, &models);
        EXPECT_EQ(models.size(), 1u);
        if (models.empty())
            return NAN;
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrModelLoadTransform(models[0], 0);
        const Vec3 moved = GrMatrixApplyPoint(GrTransformGetTop(GR_TRANSFORM_WORLD), {0, 0, 0});
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        return FrTestStyle(m_slider, CTL_SLIDER_VERTICAL) ? moved.y : moved.x;
    }

    // "tick MS", "ticks MS N", "key K" (down and up), "value" (logs "value V"), "thumb" (logs
    // "thumb OFFSET"); else the mouse and key steps.
    void Run(const std::string & step) override {
        std::istringstream in(step);
        std::string word;
        in >> word;
        uint32_t n = 0, count = 0;
        if (word == "tick") {
            in >> n;
            Frame(n);
        } else if (word == "ticks") {
            in >> n >> count;
            for (uint32_t i = 0; i < count; ++i)
                Frame(n);
        } else if (word == "key") {
            in >> n;
            CFrameKeyTest::Run("kd " + std::to_string(n));
            CFrameKeyTest::Run("ku " + std::to_string(n));
        } else if (word == "value") {
            g_notes.push_back("value " + std::to_string(Value()));
        } else if (word == "thumb") {
            std::ostringstream out;
            out << "thumb " << ThumbOffset();
            g_notes.push_back(out.str());
        } else {
            CFrameKeyTest::Run(step);
        }
    }

    Lines Steps(const std::vector<std::string> & steps) {
        g_notes.clear();
        for (const std::string & step : steps)
            Run(step);
        return g_notes;
    }

    FrameId m_host = 0, m_slider = 0;
};

// {0, 10} on 100 units with the thumb 8 wide: a track of 92, 9.2 units a value.
TEST_F(CtlSlider, ThumbRestsOnWholeValuesOfTheTrack) {
    Make(0, {0, 10});
    EXPECT_EQ(Steps({"thumb", "value"}), (Lines{"thumb 0", "value 0"}));
    SetValue(5);
    EXPECT_EQ(Steps({"thumb", "tick 16", "thumb"}), (Lines{"thumb 46", "thumb 46"}));
    SetValue(10);
    EXPECT_EQ(Steps({"thumb"}), Lines{"thumb 92"});

    // Negative ranges: the value is the minimum plus the steps.
    SetRange({-5, 5});
    EXPECT_EQ(Value(), 5);
    SetValue(-3);
    EXPECT_EQ(Steps({"value", "tick 16", "thumb"}), (Lines{"value -3", "thumb 18.4"}));
}

// Pressed at its middle (x 104) and moved 2 units at a time: 7 at each new value, and the thumb
// resting on the value; the release gives 8 with the final one.
TEST_F(CtlSlider, DragNotifiesEachNewValue) {
    Make(0, {0, 10});
    std::vector<std::string> steps{"down 0 104 108"};
    for (int dx = 2; dx <= 30; dx += 2)
        steps.push_back("move " + std::to_string(104 + dx) + " 108");
    steps.push_back("thumb");
    steps.push_back("up 0 134 108");
    EXPECT_EQ(Steps(steps), (Lines{"6 0", "7 1", "7 2", "7 3", "thumb 27.6", "8 3"}));
    EXPECT_EQ(Value(), 3);

    // Grabbed off its middle: the grab offset stays; dragged past the end the value stops at 10.
    EXPECT_EQ(Steps({"down 0 130 110", "move 300 110", "move 400 110", "up 0 400 110", "value"}),
              (Lines{"6 0", "7 10", "8 10", "value 10"}));
    // Past the start, then released where the move last left it.
    EXPECT_EQ(Steps({"down 0 194 110", "move 0 110", "up 0 0 110", "value"}),
              (Lines{"6 0", "7 0", "8 0", "value 0"}));
}

// A press beside the thumb: a step at once, the next after 0.25 s, then every 1/10 s counting
// the frame a step was taken in, until the value under the press (7 at x 168.4).
TEST_F(CtlSlider, PagingTowardsThePress) {
    Make(0, {0, 10});
    SetValue(2);
    struct Stage {
        std::vector<std::string> steps;
        Lines                    notes;
    };
    const Stage stages[] = {
        {{"down 0 168.4 108"}, {"6 0", "7 3"}},
        {{"ticks 30 8"}, {}},       // 0.24 s
        {{"tick 30"}, {"7 4"}},     // 0.27 s
        {{"ticks 30 2"}, {}},       // 0.03 + 0.06
        {{"tick 30"}, {"7 5"}},     // 0.12
        {{"ticks 30 3"}, {"7 6"}},
        {{"ticks 30 3"}, {"7 7"}},
        {{"ticks 30 20"}, {}},      // at the press's value: no further step
        {{"up 0 168.4 108"}, {"8 7"}},
        {{"ticks 30 20"}, {}},
    };
    for (const Stage & stage : stages) {
        SCOPED_TRACE(stage.steps[0]);
        EXPECT_EQ(Steps(stage.steps), stage.notes);
    }
}

// The target follows the held pointer; the release stops the paging where it is.
TEST_F(CtlSlider, PagingFollowsThePointerAndStopsAtTheRelease) {
    Make(0, {0, 10});
    EXPECT_EQ(Steps({"down 0 196 108", "ticks 30 9", "move 104 108", "ticks 30 3"}),
              (Lines{"6 0", "7 1", "7 2", "7 1"}));
    EXPECT_EQ(Steps({"ticks 30 3", "up 0 104 108", "ticks 30 10"}), (Lines{"7 0", "8 0"}));
}

// With a range of 10,000 the period is far below a frame: one step per frame after the first
// 0.25 s.
TEST_F(CtlSlider, WideRangePagesOneStepPerFrame) {
    Make(0, {0, 10000});
    EXPECT_EQ(Steps({"down 0 196 108", "ticks 16 15"}), (Lines{"6 0", "7 1"}));
    for (int32_t frame = 0; frame < 5; ++frame)
        EXPECT_EQ(Steps({"tick 16"}), Lines{"7 " + std::to_string(2 + frame)});
    EXPECT_EQ(Steps({"up 0 196 108"}), Lines{"8 6"});
}

TEST_F(CtlSlider, KeysStepByOneValue) {
    Make(0, {0, 10});
    SetValue(5);
    FrSetFocus(m_slider);
    const struct {
        uint32_t key;
        const char * note;
    } keys[] = {{30, "7 6"}, {28, "7 7"}, {29, "7 6"}, {31, "7 5"}};
    for (const auto & k : keys)
        EXPECT_EQ(Steps({"key " + std::to_string(k.key)}), Lines{k.note}) << k.key;
    // At the ends a key changes nothing.
    SetValue(10);
    EXPECT_EQ(Steps({"key 30", "key 28"}), Lines{});
    SetValue(0);
    EXPECT_EQ(Steps({"key 29", "key 31", "value"}), Lines{"value 0"});
}

TEST_F(CtlSlider, CommandsSetValueAndRange) {
    Make(0, {0, 10});
    EXPECT_EQ(Steps({"tick 16"}), Lines{});
    SetValue(7);
    EXPECT_TRUE(g_notes.empty()) << "71 sets the value silently";
    EXPECT_EQ(Value(), 7);
    EXPECT_EQ(CtlQueryValue72(m_slider), 7u);
    SetValue(5);
    SetRange({0, 20});
    EXPECT_EQ(Steps({"value", "tick 16", "thumb"}), (Lines{"value 10", "thumb 46"}))
        << "the position 0.5 stays";
    EXPECT_ASSERTS(SetValue(21));
    EXPECT_ASSERTS(SetRange({5, 4}));
    EXPECT_ASSERTS(SetRange({0, 4194304}));
    SetRange({-2097152, 2097151});
    for (const int32_t value : {-2097152, -2096152, 0, 2097151}) {
        SetValue(value);
        EXPECT_EQ(Value(), value) << "the widest range keeps its values";
    }
}

TEST_F(CtlSlider, MeasureFromTheMetrics) {
    const struct {
        uint32_t       style;
        CtlSliderRange range;
        bool           skin;
        Vec2           size;
    } cases[] = {
        {CTL_SLIDER_VERTICAL, {0, 4}, false, {8, 16}},
        {0, {0, 4}, false, {32, 16}},
        {0, {10, 14}, false, {32, 16}},
        {CTL_SLIDER_VERTICAL, {0, 4}, true, {32, 64}},  // the skin's {16, 32, 32}
        {0, {0, 4}, true, {64, 32}},
    };
    for (const auto & c : cases) {
        g_skinMetrics = c.skin;
        Make(c.style, c.range);
        const Vec2 size = FrMeasure(m_slider, {500, 500});
        EXPECT_EQ(size.x, c.size.x) << c.style << " " << c.skin;
        EXPECT_EQ(size.y, c.size.y) << c.style << " " << c.skin;
        FrDestroy(m_slider);
    }
}

// Each channel within one: the solid texture may round them.
::testing::AssertionResult Near(uint32_t got, uint32_t wanted) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((got >> shift) & 0xFF) - int((wanted >> shift) & 0xFF)) > 1)
            return ::testing::AssertionFailure() << std::hex << got << " is not " << wanted;
    }
    return ::testing::AssertionSuccess();
}

// The drawn quads: the track 4 thick across the middle, the thumb 8 by 16 at the start, grey,
// and in the track's colour while the slider is disabled.
TEST_F(CtlSlider, TrackAndThumbColours) {
    Make(0, {0, 10});
    CtlDrawnQuad track{}, thumb{};
    ASSERT_TRUE(CtlReadQuad(m_slider, CTL_SLIDER_TRACK_LAYER, &track));
    ASSERT_TRUE(CtlReadQuad(m_slider, CTL_SLIDER_THUMB_LAYER, &thumb));
    EXPECT_EQ(track.rect.x1 - track.rect.x0, 100);
    EXPECT_EQ(track.rect.y1 - track.rect.y0, 4);
    EXPECT_EQ(thumb.rect.x1 - thumb.rect.x0, 8);
    EXPECT_EQ(thumb.rect.y1 - thumb.rect.y0, 16);
    EXPECT_TRUE(Near(CtlReadQuadArgb(m_slider, CTL_SLIDER_TRACK_LAYER), 0xFFC8C8C8));
    EXPECT_TRUE(Near(CtlReadQuadArgb(m_slider, CTL_SLIDER_THUMB_LAYER), 0xFF808080));
    FrEnable(m_slider, 0);
    Frame(16);
    EXPECT_TRUE(Near(CtlReadQuadArgb(m_slider, CTL_SLIDER_THUMB_LAYER), 0xFFC8C8C8));
    FrEnable(m_slider, 1);
    Frame(16);
    EXPECT_TRUE(Near(CtlReadQuadArgb(m_slider, CTL_SLIDER_THUMB_LAYER), 0xFF808080));
}

// A range of one value: the thumb at the start, and a drag, a page press and keys change and
// tell nothing; nothing divides by the empty width.
TEST_F(CtlSlider, SingleValueRangeChangesNothing) {
    Make(0, {3, 3});
    FrSetFocus(m_slider);
    EXPECT_EQ(Steps({"value", "thumb"}), (Lines{"value 3", "thumb 0"}));
    EXPECT_EQ(Steps({"down 0 104 108", "move 150 108", "up 0 150 108", "down 0 190 108", "ticks 30 20",
                     "up 0 190 108", "key 30", "key 29", "value", "thumb"}),
              (Lines{"value 3", "thumb 0"}));
    SetValue(3);
    EXPECT_EQ(Value(), 3);
    EXPECT_EQ(FrMeasure(m_slider, {500, 500}).y, 16);

    // A wider range left at 0.5 becomes a single value: the thumb goes to the start.
    SetRange({0, 10});
    SetValue(5);
    SetRange({3, 3});
    EXPECT_EQ(Steps({"tick 16", "value", "thumb"}), (Lines{"value 3", "thumb 0"}));
}

} // namespace
