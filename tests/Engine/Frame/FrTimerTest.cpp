// Frame timers through the frame cycle on the recording device, at ticks of 0.125 seconds.
#include "FrContentSupport.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Events/Evt.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

struct Fired {
    int      cycle;  // the frame cycle it fired in, from 1
    FrameId  frame;
    uint32_t id;
    float    elapsed;
    bool operator==(const Fired &) const = default;
};

void PrintTo(const Fired & f, std::ostream * out) {
    *out << "{cycle " << f.cycle << ", frame " << f.frame << ", id " << f.id << ", " << f.elapsed << " s}";
}

std::vector<Fired> *                                 g_fired;
int                                                  g_cycle;
std::function<void(FrameId, const FrTimerRecord &)> g_onTimer;

void TimerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_TIMER) {
        const FrTimerRecord record = *reinterpret_cast<const FrTimerRecord *>(data);
        g_fired->push_back({g_cycle, msg->frame, record.id, record.elapsed});
        if (g_onTimer)
            g_onTimer(msg->frame, record);
    }
    FrDefaultProc(msg, data, result);
}

class FrameTimer : public CFrameDrawTest {
protected:
    FrameTimer() {
        g_fired = &m_fired;
        g_cycle = 0;
        IFrame::DisplayTestWindowSize(1024, 768);
        IFrame::CycleTick(125);
    }
    ~FrameTimer() override {
        g_onTimer = nullptr;
        g_fired = nullptr;
    }
    static FrameId Frame() { return FrCreate(0, 0, 0, TimerProc, 0, nullptr); }
    // Frame cycles, each ticking the timers by 0.125 s.
    static void Cycles(int count) {
        for (int i = 0; i < count; ++i) {
            ++g_cycle;
            IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        }
    }

    std::vector<Fired> m_fired;
};

} // namespace

TEST_F(FrameTimer, TimersFireOnceWhenTheirTimeHasPassed) {
    const FrameId a = Frame(), b = Frame();
    FrSetTimer(a, 7, 0);
    FrSetTimer(b, 1, 0.3f);
    FrSetTimer(a, 2, 0.25f);
    Cycles(1);
    EXPECT_EQ(m_fired, (std::vector<Fired>{{1, a, 7, 0.125f}}));
    Cycles(4);
    // Frames in the order they got their first timer; each timer once, at least its period late.
    EXPECT_EQ(m_fired, (std::vector<Fired>{{1, a, 7, 0.125f}, {2, a, 2, 0.25f}, {3, b, 1, 0.375f}}));
    for (const Fired & f : m_fired)
        EXPECT_GE(f.elapsed, f.id == 1 ? 0.3f : f.id == 2 ? 0.25f : 0.0f);

    // Equal ids both run; killing the id removes both and leaves the others.
    m_fired.clear();
    FrSetTimer(a, 3, 0.2f);
    FrSetTimer(a, 4, 0.1f);
    FrSetTimer(a, 3, 0.3f);
    Cycles(3);
    EXPECT_EQ(m_fired, (std::vector<Fired>{{6, a, 4, 0.125f}, {7, a, 3, 0.25f}, {8, a, 3, 0.375f}}));
    m_fired.clear();
    FrSetTimer(a, 5, 0);
    FrSetTimer(a, 5, 0.1f);
    FrSetTimer(a, 6, 0.2f);
    FrKillTimer(a, 5);
    FrKillTimer(b, 6);
    Cycles(3);
    EXPECT_EQ(m_fired, (std::vector<Fired>{{10, a, 6, 0.25f}}));

    // A frame destroyed with timers running takes them along.
    m_fired.clear();
    FrSetTimer(a, 8, 0.1f);
    FrSetTimer(b, 8, 0.1f);
    FrDestroy(a);
    Cycles(2);
    EXPECT_EQ(m_fired, (std::vector<Fired>{{12, b, 8, 0.125f}}));
}

TEST_F(FrameTimer, ATimerStartedInAHandlerCountsThatTickButFiresInALaterOne) {
    // 0.5 s started while its frame's timers tick: 0.125 already in that pass, fires three later.
    const FrameId a = Frame();
    g_onTimer = [](FrameId frame, const FrTimerRecord & record) {
        if (record.id == 1)
            FrSetTimer(frame, 2, 0.5f);
    };
    FrSetTimer(a, 1, 0);
    Cycles(5);
    EXPECT_EQ(m_fired, (std::vector<Fired>{{1, a, 1, 0.125f}, {4, a, 2, 0.5f}}));

    // A 0 s timer re-armed in its handler fires once per cycle, and every pass ends; each new
    // one has gained the tick it was started in.
    m_fired.clear();
    const FrameId b = Frame();
    g_onTimer = [](FrameId frame, const FrTimerRecord &) { FrSetTimer(frame, 3, 0); };
    FrSetTimer(b, 3, 0);
    Cycles(100);
    ASSERT_EQ(m_fired.size(), 100u);
    for (size_t i = 0; i < m_fired.size(); ++i)
        EXPECT_EQ(m_fired[i], (Fired{6 + int(i), b, 3, i ? 0.25f : 0.125f}));
}

TEST_F(FrameTimer, KillingOrDestroyingInAHandlerEndsThatFramesPassOnly) {
    struct Case {
        const char * name;
        std::function<void(FrameId a, FrameId b)> action;  // a's handler of its timer 1
        bool aTimer2, bTimers;  // whether a's second timer and b's timers fire
    };
    const Case cases[] = {
        {"a kills its second timer", [](FrameId a, FrameId) { FrKillTimer(a, 2); }, false, true},
        {"a kills its first id again", [](FrameId a, FrameId) { FrKillTimer(a, 1); }, true, true},
        {"a destroys itself", [](FrameId a, FrameId) { FrDestroy(a); }, false, true},
        {"a destroys b", [](FrameId, FrameId b) { FrDestroy(b); }, true, false},
        {"a kills b's timers", [](FrameId, FrameId b) { FrKillTimer(b, 1); }, true, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        m_fired.clear();
        const FrameId a = Frame(), b = Frame(), other = Frame();
        g_onTimer = [&](FrameId frame, const FrTimerRecord & record) {
            if (frame == a && record.id == 1)
                c.action(a, b);
        };
        FrSetTimer(a, 1, 0);
        FrSetTimer(a, 2, 0);
        FrSetTimer(b, 1, 0);
        FrSetTimer(other, 1, 0);
        const int cycle = g_cycle + 1;
        Cycles(2);
        std::vector<Fired> expected{{cycle, a, 1, 0.125f}};
        if (c.aTimer2)
            expected.push_back({cycle, a, 2, 0.125f});
        if (c.bTimers)
            expected.push_back({cycle, b, 1, 0.125f});
        expected.push_back({cycle, other, 1, 0.125f});
        EXPECT_EQ(m_fired, expected);
        g_onTimer = nullptr;
        for (FrameId frame : {a, b, other})
            FrDestroy(frame);
    }
}

TEST_F(FrameTimer, PeriodsThatCannotEndAndMissingFramesAreFatal) {
    const FrameId a = Frame();
    for (float seconds : {-0.001f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_ASSERTS(FrSetTimer(a, 1, seconds));
    EXPECT_ASSERTS(FrSetTimer(0, 1, 1));
    FrDestroy(a);
    EXPECT_ASSERTS(FrSetTimer(a, 1, 1));
    EXPECT_ASSERTS(FrKillTimer(a, 1));
    Cycles(1);
    EXPECT_TRUE(m_fired.empty());
}
