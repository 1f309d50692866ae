// The tick and frame cycles on the recording device: the smoothed time, the frame's order, the
// window's size, the input mode; closing and destroying; the ready-made colour procedure under
// a popup and an overlay.
#include "FrContentSupport.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Events/Evt.h"

#include <cmath>
#include <functional>

namespace {

// Drives the tick and frame cycles by hand and compares what they broadcast, draw and store with
// expected values. The broadcast hook is a plain function, so it reaches the running test's
// vectors through two global pointers. Its entries and those the tests push themselves share one
// list, which therefore shows their order. Frames made with AnswerProc pass their messages to
// g_answer, so a test can refuse, destroy or count from inside a callback. Ticks and frames are
// called separately, so a test can run many ticks without a frame, or many frames on one tick.
std::vector<std::string> * g_events;
std::vector<float> *       g_renderSteps;

void Hook(uint32_t message, const void * record) {
    // Logged as decimal numbers: the tests expect "60" for the update, "67" for the render and
    // "68" for its end.
    if (message == FR_MSG_UPDATE || message == FR_MSG_RENDER || message == FR_MSG_RENDER_DONE)
        g_events->push_back(std::to_string(message));
    // The type behind record depends on the message, so the cast must follow the check: a render
    // carries its time step as one float.
    if (message == FR_MSG_RENDER)
        g_renderSteps->push_back(*static_cast<const float *>(record));
    if (message == FR_MSG_INPUT_MODE) {
        const auto * r = static_cast<const FrInputModeRecord *>(record);
        g_events->push_back("mode " + std::to_string(r->oldMode) + ">" + std::to_string(r->newMode));
    }
}

// A procedure whose behaviour the test sets.
std::function<void(const FrameMsg *, uintptr_t, uintptr_t)> g_answer;

void AnswerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Calling an empty std::function throws, and frames receive messages while no answer is set
    // too.
    if (g_answer)
        g_answer(msg, data, result);
    FrDefaultProc(msg, data, result);
}

class FrameCycle : public CFrameDrawTest {
protected:
    // A window and a first tick: frames are drawn from now on.
    FrameCycle() {
        g_events = &m_events;
        g_renderSteps = &m_steps;
        // The pointers must be set before this, because the hook writes through them from the
        // first broadcast on.
        FrTestSetBroadcastHook(Hook);
        IFrame::DisplayTestWindowSize(1024, 768);
        IFrame::CycleTick(16);
    }
    // The vectors die with the fixture, and an answer may hold references to a finished test's
    // locals, so both are disconnected before the base class is torn down.
    ~FrameCycle() override {
        FrTestSetBroadcastHook(nullptr);
        g_answer = nullptr;
    }
    // One frame; the device's records.
    std::string Frame() {
        // Drops what was recorded since the last frame, such as the making of frames, so the text
        // holds this frame alone.
        m_recorder.Clear();
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        const std::string text = m_recorder.Text();
        m_recorder.Clear();
        return text;
    }

    std::vector<std::string> m_events;
    std::vector<float>       m_steps;
};

TEST_F(FrameCycle, SmoothedTimeCarriesWhatItHoldsBack) {
    // A steady 16 ms: the average moves an eighth of the way per tick; nothing is lost.
    double raw = 0.016, smoothed = IFrame::CycleTimes().smoothed;
    // The constructor has already ticked once: 0.03 - 0.014 / 8 = 0.02825. That is also why raw
    // starts at 0.016 and the loop at 1.
    float average = 0.03f + (0.016f - 0.03f) * 0.125f;
    EXPECT_FLOAT_EQ(IFrame::CycleTimes().average, average);
    for (int i = 1; i < 1000; ++i) {
        IFrame::CycleTick(16);
        average += (0.016f - average) * 0.125f;
        if (i < 5) {
            EXPECT_FLOAT_EQ(IFrame::CycleTimes().average, average) << i;
        }
        raw += 0.016;
        smoothed += IFrame::CycleTimes().smoothed;
    }
    // Both sums stand near 16 s. The bare average, coming down from 0.03, would run about 0.1 s
    // ahead, so this holds only if the difference is carried and paid back.
    EXPECT_NEAR(smoothed, raw, 1e-4);
    // A long tick passes whole with the carry, which empties.
    IFrame::CycleTick(10);
    // Copied now, because the long tick below sets the carry to 0.
    const float carry = IFrame::CycleTimes().carry;
    EXPECT_NE(carry, 0.0f);
    IFrame::CycleTick(300);
    EXPECT_FLOAT_EQ(IFrame::CycleTimes().smoothed, 0.3f + carry);
    EXPECT_EQ(IFrame::CycleTimes().carry, 0.0f);
}

TEST_F(FrameCycle, FrameOrderAndTheWindowGoingAway) {
    FrameId drawn = Make(0, 0, 1, {10, 10, 100, 100});
    m_drawn[drawn].onContent = [this](FrameId) { m_events.push_back("content"); };
    std::string records = Frame();
    EXPECT_EQ(m_events, (std::vector<std::string>{"60", "67", "content", "68"}));
    EXPECT_NE(records.find("DRAW_BATCH"), std::string::npos);
    EXPECT_LT(records.find("DRAW_BATCH"), records.find("PRESENT"));
    // At 0 x 0 only the update is sent; nothing is drawn or presented while time adds up.
    IFrame::DisplayTestWindowSize(0, 0);
    m_events.clear();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Frame(), "");
    EXPECT_EQ(m_events, std::vector<std::string>(100, "60"));
    // More than a second is waiting, so the step of exactly 1.0 below is the limit at work and not
    // the time that passed.
    EXPECT_GT(IFrame::CycleTimes().pending, 1.0f);
    // Back: the new size clears the whole back buffer once, the first step is at most a second.
    IFrame::DisplayTestWindowSize(800, 600);
    m_steps.clear();
    records = Frame();
    EXPECT_NE(records.find("CLEAR flags=0x3"), std::string::npos) << records;
    EXPECT_EQ(m_steps, std::vector<float>{1.0f});
    EXPECT_EQ(Frame().find("CLEAR"), std::string::npos);
    // What exceeded the limit is dropped, not paid out later: the second step is the plain
    // smoothed time again.
    EXPECT_FLOAT_EQ(m_steps.back(), IFrame::CycleTimes().smoothed);
}

TEST_F(FrameCycle, CloseAsksTheFrameAndItsParent) {
    // Parent and child share one procedure, so a single answer hears both, and the message tells
    // which of them is being asked.
    const FrameId parent = FrCreate(0, 0, 0, AnswerProc, 0, nullptr);
    struct Case {
        const char * name;
        std::function<void(const FrameMsg *, uintptr_t, uintptr_t)> answer;
        int closed;
    };
    // A refusal is a 1 written through result for the frame's own query, but through notify->data
    // for the notice to its parent.
    const Case cases[] = {
        {"nobody refuses", nullptr, 1},
        {"the frame refuses",
         [](const FrameMsg * msg, uintptr_t, uintptr_t result) {
             if (msg->message == FR_MSG_CLOSE_QUERY)
                 *reinterpret_cast<uint32_t *>(result) = 1;
         },
         0},
        {"the parent refuses",
         [](const FrameMsg * msg, uintptr_t data, uintptr_t) {
             const auto * notify = reinterpret_cast<const FrNotify *>(data);
             // The message is tested first, because data need not point to an FrNotify for other
             // messages.
             if (msg->message == FR_MSG_CHILD_NOTIFY && notify->code == FR_NOTIFY_CLOSING)
                 *reinterpret_cast<uint32_t *>(notify->data) = 1;
         },
         0},
        {"the frame destroys itself while answering",
         [](const FrameMsg * msg, uintptr_t, uintptr_t result) {
             if (msg->message == FR_MSG_CLOSE_QUERY) {
                 *reinterpret_cast<uint32_t *>(result) = 1;
                 // The refusal is already written, yet the close counts as done, since the frame
                 // no longer exists afterwards.
                 FrDestroy(msg->frame);
             }
         },
         1},
    };
    for (const Case & c : cases) {
        const FrameId child = FrCreate(parent, 0, 0, AnswerProc, 0, nullptr);
        g_answer = c.answer;
        EXPECT_EQ(FrClose(child), c.closed) << c.name;
        g_answer = nullptr;
        EXPECT_EQ(FrIsValid(child), 1 - c.closed) << c.name;
        // A child that refused is still alive here. The answer is already cleared, so nothing
        // interferes and the next case starts with a childless parent.
        FrDestroyChildren(parent);
        EXPECT_EQ(FrGetRelative(parent, 0, 0), 0u) << c.name;
    }
}

TEST_F(FrameCycle, DestroyingAFrameBeingDestroyedNotifiesOnce) {
    const FrameId parent = FrCreate(0, 0, 0, AnswerProc, 0, nullptr);
    const FrameId child = FrCreate(parent, 0, 0, AnswerProc, 0, nullptr);
    int notices = 0;
    g_answer = [&](const FrameMsg * msg, uintptr_t data, uintptr_t) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (msg->message == FR_MSG_CHILD_NOTIFY && notify->code == FR_NOTIFY_DESTROYED) {
            ++notices;
            // Destroys the child again from within its own destruction. If this nested call sent
            // the notice too, it would recurse and the count would pass 1.
            FrDestroy(child);
        }
    };
    FrDestroy(child);
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(FrIsValid(child));
}

TEST_F(FrameCycle, InputModeSetsTheDisplayOptionsOnceAndBroadcastsChanges) {
    // The starting values 0 and 7 differ from the 1 and 0 written later, so a write cannot go
    // unseen.
    GrDeviceSetModeOption(m_device, 0, 2, 0);
    GrDeviceSetModeOption(m_device, 0, 5, 7);
    struct Step {
        uint32_t first, mode;
        uint32_t option2, option5;
        std::vector<std::string> events;
    };
    // The rows depend on their order, as each starts from the mode and options the one before
    // left.
    const Step steps[] = {
        {1, 3, 0, 7, {"mode 0>3"}},  // a first word other than 0: no writes
        {0, 3, 1, 0, {}},            // mode 3 with 0: options written; no change of mode
        {0, 1, 1, 0, {"mode 3>1"}},
    };
    for (const Step & s : steps) {
        m_events.clear();
        IFrame::CycleInputMode(s.first, 0, s.mode);
        EXPECT_EQ(GrDeviceGetModeOption(m_device, 0, 2), s.option2);
        EXPECT_EQ(GrDeviceGetModeOption(m_device, 0, 5), s.option5);
        EXPECT_EQ(m_events, s.events);
    }
}

TEST_F(FrameCycle, ColourProcedureUnderAPopupAndAnOverlay) {
    const FrameId background = FrCreate(0, FR_STYLE_FILL, 0, FrLayerColorProc, 0, nullptr);
    Make(0, 0, 1, {100, 100, 300, 250});
    const FrameId popup = Make(0, FR_STYLE_POPUP, 1, {200, 200, 400, 350});
    const FrameId overlay = Make(0, FR_STYLE_OVERLAY, 1, {250, 250, 350, 300});
    FrSetAlpha(overlay, 0.5f);
    Frame();
    const std::string records = Frame();
    EXPECT_EQ(ModelAlpha(m_drawn[overlay].models[0]), 128u);
    // The background's quad first, the popup's before the overlay's.
    const std::vector<IFrame::CFrame *> & order = IFrame::DrawList();
    // Fatal on failure, because the fixed positions read below need that many entries.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[1]->msg.id, background);
    EXPECT_EQ(order[order.size() - 2]->msg.id, popup);
    EXPECT_EQ(order.back()->msg.id, overlay);
    std::vector<HGrModel> layer;
    EXPECT_TRUE(IFrame::ContentCollect(FrMsgGetFrame(background), 0, &layer));
    ASSERT_EQ(layer.size(), 1u);
    EXPECT_EQ(GrModelTestPart(layer[0], 0).argb, 0xFFFFFFFFu);
    // The space after the number keeps model 1 from matching model 12.
    EXPECT_LT(records.find("model=" + std::to_string(GrModelTestPart(layer[0], 0).modelId) + " "),
              records.find("model=" + std::to_string(GrModelTestPart(m_drawn[overlay].models[0], 0).modelId) + " "));
}

} // namespace
