// The progress bar on the recording device: automatic runs by injected UI ticks with the one stop
// notification, the percent command, the labels it formats and where it draws them, and the fill
// of horizontal and vertical bars.
#include "CtlTestSupport.h"
#include "../Frame/FrContentSupport.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Gr/GrModel.h"
#include "Support/TestAssert.h"

#include <string>
#include <vector>

namespace {

// File-wide because the frame procedures are plain functions that cannot reach the fixture. The
// fixture's constructor empties all three logs, so no test sees entries of an earlier one.
std::vector<std::string> g_notes;
std::vector<std::wstring> g_labels;  // the label of every draw record, "-" for none
std::vector<std::wstring> g_drawnTexts;

// Logs a notification as code and value, so a stop reads "6 0". Codes below 6 are left out, which
// lets the tests compare the size of the log with the number of stops. Logged or not, each message
// still goes on to the default procedure.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->code >= 6)
            g_notes.push_back(std::to_string(notify->code) + " " + std::to_string(notify->value));
    }
    FrDefaultProc(msg, data, result);
}

// Above the bar, as a skin sits: hears the draw record and the label drawn, passes both on.
void ListenProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_PROGRESS_DRAW) {
        const auto * record = reinterpret_cast<const CtlProgressDrawRecord *>(data);
        // A wstring cannot be built from a null pointer, so a missing label needs a mark of its
        // own.
        g_labels.push_back(record->label ? record->label : L"-");
    } else if (msg->message == CTL_PROGRESS_DRAW_TEXT) {
        g_drawnTexts.push_back(reinterpret_cast<const FrTextDraw *>(data)->text);
    }
    FrDefaultProc(msg, data, result);
}

class CtlProgress : public CFrameDrawTest {
protected:
    CtlProgress() {
        g_notes.clear();
        g_labels.clear();
        g_drawnTexts.clear();
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 400});
    }

    // Each bar gets child id 1 under the same parent; the tests that make several bars destroy one
    // before making the next.
    FrameId MakeBar(uint32_t style, Vec2 size = {200, 20}) {
        const FrameId bar = FrCreate(m_parent, style, 1, CtlProgressProc, 0, nullptr);
        FrAttachProc(bar, ListenProc, 0);
        FrSetPosition(bar, {10, 10}, size);
        return bar;
    }

    // One UI tick of exactly these seconds, as the frame cycle broadcasts it.
    static void Tick(float seconds) {
        // The record lives on the stack, so the pointer in the message is good only during the
        // broadcast.
        const FrTickRecord record{seconds, seconds};
        FrMsgBroadcast(FR_MSG_TICK, reinterpret_cast<uintptr_t>(&record), 0);
    }

    // The control writes its answer through the result pointer; a query nobody answers reads as 0.
    static uint32_t Value(FrameId bar) {
        uint32_t value = 0;
        FrSendMessage(bar, CTL_PROGRESS_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&value));
        return value;
    }

    // Empties the log and runs one step, so the answer comes from a fresh drawing. "(not drawn)"
    // means that no draw record arrived at all, while "-" means that one arrived without a label.
    std::wstring Label() {
        g_labels.clear();
        Step();
        return g_labels.empty() ? L"(not drawn)" : g_labels.back();
    }

    FrameId m_parent = 0;
};

// One run: the start is a percentage of the maximum, the rate is in units per second with a
// negative one running down, and the value is the one expected after all ticks.
struct RunCase {
    const char *       name;
    uint32_t           maximum, percent;
    float              rate;
    std::vector<float> ticks;
    uint32_t           value;
    uint32_t           stops;  // code 6 notifications
};

TEST_F(CtlProgress, AutomaticRuns) {
    // Time is turned into whole units and the rest is kept: 0.4 ms at 1000 is 0.4 of a unit, so
    // two ticks add nothing and the third makes 1.2 and adds 1. The long tick starts at 50% of
    // 4000000000 and adds 3000 * 2048 = 6144000, giving 2006144000. With 5000 s at 1000 the sum
    // would be 5000000, which is held at the maximum of 60000. Ticks after the end must not bring
    // a second notification.
    const RunCase cases[] = {
        {"half way up after 2.5 s", 5000, 0, 1000, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 2500, 0},
        {"at the top after 5 s, stopped once", 5000, 0, 1000, {2.5f, 2.5f, 1, 1}, 5000, 1},
        {"down from 300 to 0 in 0.3 s", 1000, 30, -1000, {0.1f, 0.1f, 0.1f, 0.1f}, 0, 1},
        {"ticks of 0.4 ms add nothing but keep their time", 1000, 0, 1000, {0.0004f, 0.0004f}, 0, 0},
        {"the third tick of 0.4 ms adds one", 1000, 0, 1000, {0.0004f, 0.0004f, 0.0004f}, 1, 0},
        {"a 3000 s tick at 2048 on a 4e9 timer bar at half", 4000000000u, 50, 2048, {3000}, 2006144000u, 0},
        {"a stalled program's 5000 s tick ends a one-minute timer", 60000, 0, 1000, {5000}, 60000, 1},
        {"a long tick down passes not below 0", 60000, 50, -2048, {100000}, 0, 1},
        {"a bar at its maximum stops with the first whole unit", 100, 100, 10, {0.05f, 0.05f, 1}, 100, 1},
        {"maximum 0 stops at once", 0, 0, 1000, {0.01f}, 0, 1},
    };
    for (const RunCase & c : cases) {
        SCOPED_TRACE(c.name);
        g_notes.clear();
        const FrameId bar = MakeBar(0);
        FrSendMessage(bar, CTL_PROGRESS_SET_MAXIMUM, c.maximum, 0);
        // The percentage is taken of the maximum, so the maximum has to be set first: 30% of 1000
        // starts the bar at 300.
        FrSendMessage(bar, CTL_PROGRESS_SET_PERCENT, c.percent, 0);
        CtlProgressSetRate(bar, c.rate);
        for (float seconds : c.ticks)
            Tick(seconds);
        EXPECT_EQ(Value(bar), c.value);
        EXPECT_EQ(g_notes.size(), c.stops);
        if (c.stops) {
            EXPECT_EQ(g_notes[0], "6 0");
        }
        // Ticks are broadcast, so a bar left alive with a rate, such as the first one at 2500 of
        // 5000, would run on and could add its stop to the next case's notes.
        FrDestroy(bar);
    }
}

TEST_F(CtlProgress, StoppedRunStaysStoppedUntilRateSetAgain) {
    const FrameId bar = MakeBar(0);
    FrSendMessage(bar, CTL_PROGRESS_SET_MAXIMUM, 5000, 0);
    CtlProgressSetRate(bar, 1000);
    // 6 s at 1000 would be 6000 units, past the maximum of 5000, so the run ends here with its
    // notification.
    Tick(6);
    FrSendMessage(bar, CTL_PROGRESS_SET_VALUE, 100, 0);
    Tick(1);
    EXPECT_EQ(Value(bar), 100u) << "the rate went to 0 at the stop";
    EXPECT_EQ(g_notes.size(), 1u);
    CtlProgressSetRate(bar, -1000);
    // Setting a rate starts a new run from the present value: 0.05 s at -1000 takes 50 from 100.
    Tick(0.05f);
    EXPECT_EQ(Value(bar), 50u);
    // A value pushed above the maximum stops the run at the next tick.
    FrSendMessage(bar, CTL_PROGRESS_SET_VALUE, 6000, 0);
    Tick(0.05f);
    // The value is neither moved down by 50 nor cut to 5000; the run just ends, with a second
    // notification.
    EXPECT_EQ(Value(bar), 6000u);
    EXPECT_EQ(g_notes.size(), 2u);
}

TEST_F(CtlProgress, PercentAndMaximum) {
    // The value is rounded down: 50% of 7 is 3.5 and gives 3. The large maximum catches 32-bit
    // arithmetic, since 4000000000 * 50 does not fit in 32 bits.
    struct {
        uint32_t maximum, percent, value;
    } const cases[] = {{7, 50, 3}, {100, 33, 33}, {0, 50, 0}, {4000000000u, 50, 2000000000u}, {4000000000u, 100, 4000000000u}};
    const FrameId bar = MakeBar(0);
    // A new bar has the maximum 100 before any command; the fill test relies on it.
    EXPECT_EQ(CtlProgressGetMaximum(bar), 100u);
    for (const auto & c : cases) {
        FrSendMessage(bar, CTL_PROGRESS_SET_MAXIMUM, c.maximum, 0);
        FrSendMessage(bar, CTL_PROGRESS_SET_PERCENT, c.percent, 0);
        EXPECT_EQ(CtlProgressGetMaximum(bar), c.maximum);
        EXPECT_EQ(Value(bar), c.value) << c.percent << "% of " << c.maximum;
    }
}

TEST_F(CtlProgress, NumberLabels) {
    // Percentages are cut, not rounded: 1 of 3 shows 33%, and 3999999999 of 4000000000 shows 99%,
    // so 100% is not shown before the end. Maximum 0 must give a label without a division by zero.
    struct {
        uint32_t       style, maximum, value;
        const wchar_t * label;
    } const cases[] = {
        {CTL_PROGRESS_PERCENT, 3, 1, L"33%"},
        {CTL_PROGRESS_FRACTION, 3, 1, L"1 / 3"},
        {CTL_PROGRESS_PERCENT, 0, 0, L"0%"},
        {CTL_PROGRESS_FRACTION, 0, 0, L"0 / 0"},
        {CTL_PROGRESS_PERCENT, 4000000000u, 2000000000u, L"50%"},
        {CTL_PROGRESS_PERCENT, 4000000000u, 3999999999u, L"99%"},
        {0, 3, 1, L"-"},
    };
    for (const auto & c : cases) {
        const FrameId bar = MakeBar(c.style);
        FrSendMessage(bar, CTL_PROGRESS_SET_MAXIMUM, c.maximum, 0);
        FrSendMessage(bar, CTL_PROGRESS_SET_VALUE, c.value, 0);
        EXPECT_EQ(Label(), c.label);
        FrDestroy(bar);
    }
}

TEST_F(CtlProgress, LabelDrawnOnlyOnHorizontalBarsHighEnough) {
    // This bar serves only to learn the line height, which the sizes in the table are built from.
    const FrameId probe = MakeBar(0);
    const float line = FrGetTextHeight(probe);
    FrDestroy(probe);
    // The first height in the table is 0.85 of a line less 1, which would be negative for a line
    // height of 0.
    ASSERT_GT(line, 4.0f);
    // The limit is 0.85 of a line and belongs to the heights that draw: with a line of 20, a bar
    // of 17 shows its label and one of 16 does not.
    struct {
        Vec2 size;
        bool drawn;
    } const cases[] = {
        {{200, line * 0.85f - 1}, false},
        {{200, line * 0.85f}, true},
        {{200, line * 2}, true},
        {{10, 200}, false},  // vertical
    };
    for (const auto & c : cases) {
        g_drawnTexts.clear();
        const FrameId bar = MakeBar(CTL_PROGRESS_PERCENT, c.size);
        Step();
        EXPECT_EQ(g_drawnTexts.size(), c.drawn ? 1u : 0u) << c.size.x << " x " << c.size.y << ", line " << line;
        if (c.drawn && !g_drawnTexts.empty()) {
            EXPECT_EQ(g_drawnTexts[0], L"0%");
        }
        FrDestroy(bar);
    }
}

TEST_F(CtlProgress, TextLabelOnlyWithoutNumberStyles) {
    // With either number style the bar makes the label itself, so giving it a text must assert.
    for (uint32_t style : {CTL_PROGRESS_PERCENT, CTL_PROGRESS_FRACTION}) {
        const FrameId bar = MakeBar(style);
        EXPECT_ASSERTS(FrSendMessage(bar, CTL_PROGRESS_SET_TEXT, reinterpret_cast<uintptr_t>(L"x"), 0));
        FrDestroy(bar);
    }
}

TEST_F(CtlProgress, FillsAlongTheLongSide) {
    // 200 x 20: the fill is the value's share of the width.
    const FrameId wide = MakeBar(0);
    // 25 of the default maximum 100 is a quarter, so 50 of the 200 units are filled.
    FrSendMessage(wide, CTL_PROGRESS_SET_VALUE, 25, 0);
    Step();
    CtlDrawnQuad quad;
    ASSERT_TRUE(CtlReadQuad(wide, CTL_PROGRESS_LAYER_BAR, &quad));
    EXPECT_FLOAT_EQ(quad.rect.x0, 0);
    EXPECT_FLOAT_EQ(quad.rect.x1, 50);
    EXPECT_FLOAT_EQ(quad.rect.y1 - quad.rect.y0, 20);
    FrDestroy(wide);

    // 20 x 200: drawn in bar space and turned so that it fills from the lower edge upwards.
    const FrameId tall = MakeBar(0, {20, 200});
    FrSendMessage(tall, CTL_PROGRESS_SET_VALUE, 25, 0);
    Step();
    ASSERT_TRUE(CtlReadQuad(tall, CTL_PROGRESS_LAYER_BAR, &quad));
    // In bar space x runs along the length whichever way the bar stands, so the quarter of 200 is
    // again 50 in x, while the thickness lies at y from -20 to 0.
    EXPECT_FLOAT_EQ(quad.rect.x0, 0);
    EXPECT_FLOAT_EQ(quad.rect.x1, 50);
    EXPECT_FLOAT_EQ(quad.rect.y0, -20);
    EXPECT_FLOAT_EQ(quad.rect.y1, 0);
    std::vector<HandleRec *> models;
    IFrame::ContentCollect(FrMsgGetFrame(tall), CTL_PROGRESS_LAYER_BAR, &models);
    // Asserted rather than expected, because the next line reads the first model.
    ASSERT_EQ(models.size(), 1u);
    const GrMatrix4x3 * turn = GrModelObjectGetSlotMatrix(models[0], 0);
    ASSERT_NE(turn, nullptr);
    // The fill's corner (50, -20) in bar space lands at (20, 50): the right edge, a quarter up.
    const Vec3 corner = GrMatrixApplyPoint(*turn, {50, -20, 0});
    // The turn makes x from the negated bar y and y from the bar x, so -20 becomes 20 and the
    // filled length becomes a height of 50.
    EXPECT_FLOAT_EQ(corner.x, 20);
    EXPECT_FLOAT_EQ(corner.y, 50);
    FrDestroy(tall);

    // Maximum 0: an empty fill, no division.
    const FrameId empty = MakeBar(0);
    FrSendMessage(empty, CTL_PROGRESS_SET_MAXIMUM, 0, 0);
    Step();
    ASSERT_TRUE(CtlReadQuad(empty, CTL_PROGRESS_LAYER_BAR, &quad));
    EXPECT_FLOAT_EQ(quad.rect.x1, quad.rect.x0);
    FrDestroy(empty);
}

TEST_F(CtlProgress, MeasuresOneAndAHalfLines) {
    const FrameId bar = MakeBar(0);
    // The offered width is taken over, but the offered height of 0 does not limit the answer: a
    // line of 20 gives a height of 30.
    const Vec2 size = FrMeasure(bar, {300, 0});
    EXPECT_FLOAT_EQ(size.x, 300);
    EXPECT_FLOAT_EQ(size.y, 1.5f * FrGetTextHeight(bar));
}

} // namespace
