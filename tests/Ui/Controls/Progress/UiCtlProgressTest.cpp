// The product progress bars over the engine bar on the recording device: the art strip's lead and
// trail columns, empty bars, kind and art switches with and without cross-fades, A's pulse, B's
// colour transition, C's smallest fill, arrows by sign, D's growing text width and D's answer to
// team and type numbers out of range; time passes by injected UI ticks.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Controls/Progress/UiCtlProgressInt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Positions are kept exactly as the geoset stores them; UAt and XRange compare them with no
// tolerance.
struct Vertex {
    float x, y, u;
};

// Global because the arrow hook takes a plain function, which can't reach the fixture. It lives
// across tests, so whoever counts arrows must clear it before the Step being measured.
std::vector<UiProgressArrowDrawn> g_arrows;

void RecordArrow(const UiProgressArrowDrawn & arrow) {
    g_arrows.push_back(arrow);
}

class UiCtlProgress : public CFrameDrawTest {
protected:
    // The hook and the log capture are in place before a test creates its first bar, so nothing
    // drawn or logged by that bar is missed. Arrows left by an earlier test are dropped here.
    UiCtlProgress() {
        UiProgressTestSetArrowHook(RecordArrow);
        g_arrows.clear();
        m_capture = LogCaptureOpen(false);
    }
    // Takes the hook out again so that bars in later tests don't go on filling g_arrows.
    ~UiCtlProgress() override {
        LogCaptureClose(m_capture);
        UiProgressTestSetArrowHook(nullptr);
    }

    // The default size lies flat and is wider than the 186 columns the strip test needs left of
    // its trail; a bar taller than wide is drawn turned.
    static FrameId Bar(FrameProc proc, uint32_t style, Vec2 size = {300, 20}) {
        const FrameId bar = FrCreate(0, style, 1, proc, 0, nullptr);
        FrSetPosition(bar, {10, 10}, size);
        return bar;
    }

    // Moves the controls' clock by the given seconds without drawing a frame. Tests that look at
    // models being added or removed call Step afterwards. The record lives on this stack, so it is
    // valid only during the broadcast.
    static void Tick(float seconds) {
        const FrTickRecord record{seconds, seconds};
        FrMsgBroadcast(FR_MSG_TICK, reinterpret_cast<uintptr_t>(&record), 0);
    }

    // The bar's models on one layer. The tests read the bar itself on layer 4, the previous bar
    // fading out on 5, A's pulse on 9 and C's fill on 1. They collect again after a Step instead
    // of holding on to old pointers.
    static std::vector<HandleRec *> Models(FrameId frame, uint32_t layer) {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(frame), layer, &models);
        return models;
    }

    // A part's vertices (position and first texture coordinate).
    static std::vector<Vertex> Vertices(HandleRec * model, uint32_t part = 0) {
        uint32_t count = 0;
        const void * data = nullptr;
        GrFvfCode format = 0;
        DdiGeosetGetData(GrModelTestPart(model, part).geosetId, &count, &data, &format);
        // The stride is counted in floats, and u is read as the last float but one. That holds
        // only for formats that end in a single texture coordinate pair.
        const uint32_t stride = GrFvfGetVertexSize(format) / sizeof(float);
        const auto * floats = static_cast<const float *>(data);
        std::vector<Vertex> vertices;
        for (uint32_t i = 0; i < count; ++i)
            vertices.push_back({floats[i * stride], floats[i * stride + 1], floats[i * stride + stride - 2]});
        return vertices;
    }

    // The texture coordinate the strip has at x (its vertices there).
    static float UAt(HandleRec * model, float x) {
        // Looks at part 0 only and takes the first exact match, so callers pass an x from XRange
        // or one computed with the same rounding as the bar's. A miss marks the test failed but
        // lets it run on with -1.
        for (const Vertex & v : Vertices(model)) {
            if (v.x == x)
                return v.u;
        }
        ADD_FAILURE() << "no vertex at x = " << x;
        return -1;
    }

    static std::pair<float, float> XRange(HandleRec * model, uint32_t part) {
        // A part without vertices comes back inverted, with low at 1e9 and high at -1e9, and not
        // as an empty range at 0.
        float low = 1e9f, high = -1e9f;
        for (const Vertex & v : Vertices(model, part)) {
            low = std::min(low, v.x);
            high = std::max(high, v.x);
        }
        return {low, high};
    }

    // Reads the capture to its end, so each call returns just the errors logged since the call
    // before. Lines of other levels or without the control's name are consumed and dropped.
    std::vector<std::string> Errors() {
        std::vector<std::string> lines;
        uint32_t level;
        while (const wchar_t * line = LogCaptureNext(m_capture, &level)) {
            char text[512];
            StrWideToUtf8(text, line, sizeof(text));
            if (level == LOG_LEVEL_ERROR && std::string(text).find("UiCtlProgress") != std::string::npos)
                lines.push_back(text);
        }
        return lines;
    }

    LogCapture * m_capture = nullptr;
};

TEST_F(UiCtlProgress, StripPutsLeadOnX0AtZeroAndTrailOnX1AtMaximum) {
    // The art's texture range is measured, not assumed. At value 0 the right end shows the last
    // column (tu1), at the maximum the left end shows the first (tu0). The value read at zero can
    // therefore be checked only after the second drawing.
    const FrameId bar = Bar(UiCtlProgressProcA, 0);
    FrSendMessage(bar, UI_PROGRESS_A_SET_KIND, 0, 0);
    Step();
    auto models = Models(bar, 4);
    ASSERT_EQ(models.size(), 1u);
    const auto [x0, x1] = XRange(models[0], 0);
    const float tu1 = UAt(models[0], x1);  // past the trail the art's last column stretches
    const float atZero = UAt(models[0], x0);

    // No maximum was set, so this relies on the default of 100; the 50 further down is half for
    // the same reason.
    FrSendMessage(bar, CTL_PROGRESS_SET_VALUE, 100, 0);
    Step();
    models = Models(bar, 4);
    ASSERT_EQ(models.size(), 1u);
    const float tu0 = UAt(models[0], x0);
    const float atMaximum = UAt(models[0], x1);
    const float span = tu1 - tu0;
    ASSERT_GT(span, 0);
    // The art is 256 columns wide with the lead at 180 and the trail at 186, which makes d = 6 in
    // the half way case.
    EXPECT_NEAR(atZero, tu0 + span * 180 / 256, 1e-5f) << "the lead column on x0";
    EXPECT_NEAR(atMaximum, tu0 + span * 186 / 256, 1e-5f) << "the trail column on x1";

    // Half way: the edge at p = round(x0 + f (x1 - x0 - d)), so the strip starts at p - L and x0
    // shows the column x0 - (p - L).
    FrSendMessage(bar, CTL_PROGRESS_SET_VALUE, 50, 0);
    Step();
    models = Models(bar, 4);
    // With x0 = 2 and x1 = 298, p = round(2 + 0.5 * 290) = 147. The strip then starts at -33 and
    // x0 shows column 35.
    const float p = std::round(x0 + 0.5f * (x1 - x0 - 6));
    EXPECT_NEAR(UAt(models[0], x0), tu0 + span * (x0 - (p - 180)) / 256, 1e-5f);
    EXPECT_NEAR(UAt(models[0], p + 6 + 70), tu1, 1e-5f) << "the strip ends W - T after the trail";
}

TEST_F(UiCtlProgress, MaximumZeroDrawsAnEmptyBar) {
    // A without a kind draws the plain bar: the filled part has no width.
    const FrameId plain = Bar(UiCtlProgressProcA, 0);
    // A value above a maximum of 0 is the case where a plain value / maximum would divide by zero.
    FrSendMessage(plain, CTL_PROGRESS_SET_MAXIMUM, 0, 0);
    FrSendMessage(plain, CTL_PROGRESS_SET_VALUE, 5, 0);
    Step();
    auto models = Models(plain, 4);
    ASSERT_EQ(models.size(), 1u);
    const auto filled = XRange(models[0], 0);
    EXPECT_EQ(filled.first, filled.second);
    FrDestroy(plain);

    // A strip at maximum 0 sits as at value 0.
    const FrameId strip = Bar(UiCtlProgressProcA, 0);
    FrSendMessage(strip, UI_PROGRESS_A_SET_KIND, 2, 0);
    FrSendMessage(strip, CTL_PROGRESS_SET_MAXIMUM, 0, 0);
    Step();
    models = Models(strip, 4);
    ASSERT_EQ(models.size(), 1u);
    // Two quads of four vertices. With the lead on x0, only 256 - 180 = 76 columns of the strip
    // lie inside the bar, and the last column is stretched over the rest.
    EXPECT_EQ(Vertices(models[0]).size(), 8u) << "the strip and the stretched trail";
}

TEST_F(UiCtlProgress, SwitchesWithAndWithoutCrossFade) {
    struct Case {
        const char * name;
        FrameProc    proc;
        uint32_t     style;
        // Sent in order, each followed by a Step, so the first art is on screen before the second
        // replaces it. Only the state after the last command is checked for a fade.
        std::vector<std::pair<uint32_t, uint32_t>> commands;  // message, data
        bool         fading;
    };
    const Case cases[] = {
        {"A from no kind to kind 0", UiCtlProgressProcA, 0, {{UI_PROGRESS_A_SET_KIND, 0}}, false},
        {"A from kind 0 to no kind", UiCtlProgressProcA, 0, {{UI_PROGRESS_A_SET_KIND, 0}, {UI_PROGRESS_A_SET_KIND, 4}},
         false},
        {"A from kind 0 to kind 1", UiCtlProgressProcA, 0, {{UI_PROGRESS_A_SET_KIND, 0}, {UI_PROGRESS_A_SET_KIND, 1}},
         true},
        {"D from no art to type 2", UiCtlProgressProcD, 0, {{UI_PROGRESS_D_SET_TYPE, 2}}, false},
        {"D from type 2 to type 3", UiCtlProgressProcD, 0, {{UI_PROGRESS_D_SET_TYPE, 2}, {UI_PROGRESS_D_SET_TYPE, 3}},
         true},
        {"D dimmed from type 2 to type 3", UiCtlProgressProcD, UI_PROGRESS_D_DIMMED,
         {{UI_PROGRESS_D_SET_TYPE, 2}, {UI_PROGRESS_D_SET_TYPE, 3}}, false},
        {"D from type 2 to a team's type", UiCtlProgressProcD, 0,
         {{UI_PROGRESS_D_SET_TYPE, 2}, {UI_PROGRESS_D_SET_TEAM, 3}}, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId bar = Bar(c.proc, c.style);
        for (const auto & [message, data] : c.commands) {
            FrSendMessage(bar, message, data, 0);
            Step();
        }
        EXPECT_EQ(Models(bar, 5).size(), c.fading ? 1u : 0u) << "the previous bar fading out";
        if (c.fading) {
            // Must be longer than the cross-fade, or the previous bar would still be on layer 5.
            Tick(0.35f);
            Step();
            EXPECT_EQ(Models(bar, 5).size(), 0u) << "gone once the fade ended";
        }
        // Dimming shows as a fixed alpha of 60 on the bar itself, also right after a switch.
        if (c.style & UI_PROGRESS_D_DIMMED) {
            EXPECT_EQ(ModelAlpha(Models(bar, 4)[0]), 60u);
        }
        FrDestroy(bar);
    }
}

TEST_F(UiCtlProgress, PulseRisesForPointTwoAndFallsForOneSecond) {
    const FrameId bar = Bar(UiCtlProgressProcA, 0);
    Step();
    EXPECT_TRUE(Models(bar, 9).empty());
    FrSendMessage(bar, UI_PROGRESS_A_PULSE_0, 0, 0);
    Step();
    ASSERT_EQ(Models(bar, 9).size(), 1u);
    EXPECT_EQ(ModelAlpha(Models(bar, 9)[0]), 0u);
    struct {
        // Each tick adds to the ones before, so the checks fall at 0.1, 0.2 and 0.7 s: half way
        // up, the peak, and half way through the fall of 1 s.
        float    tick;
        uint32_t alpha;
    } const steps[] = {{0.1f, 128}, {0.1f, 255}, {0.5f, 128}};
    for (const auto & s : steps) {
        Tick(s.tick);
        Step();
        ASSERT_EQ(Models(bar, 9).size(), 1u);
        // One step of tolerance, since half of 255 is 127.5 and may land on either side.
        EXPECT_NEAR(double(ModelAlpha(Models(bar, 9)[0])), double(s.alpha), 1.0);
    }
    // A new pulse starts over from nothing.
    FrSendMessage(bar, UI_PROGRESS_A_PULSE_1, 0, 0);
    // The first pulse was at 0.7 s and half visible here, so an alpha of 0 shows that the new one
    // did not carry on from it.
    Step();
    EXPECT_EQ(ModelAlpha(Models(bar, 9)[0]), 0u);
    Tick(0.2f);
    Step();
    EXPECT_EQ(ModelAlpha(Models(bar, 9)[0]), 255u);
    Tick(0.5f);
    Tick(0.5001f);  // 1.2 s (float sums of the ticks fall just short of it)
    Step();
    EXPECT_TRUE(Models(bar, 9).empty()) << "ended at 1.2 s";
}

TEST_F(UiCtlProgress, SameColourStillRunsTheTransition) {
    const FrameId bar = Bar(UiCtlProgressProcB, 0);
    Step();
    // Read straight from the model after a Tick with no Step between: the transition recolours the
    // bar's existing model.
    auto colour = [&] { return GrModelTestPart(Models(bar, 4)[0], 0).argb; };
    EXPECT_EQ(colour(), 0xFFFFFFFFu);
    const uint32_t red = 0xFFFF0000;
    // The message carries the address of the colour, not its value. That is why a null one asserts
    // at the end of this test.
    FrSendMessage(bar, UI_PROGRESS_B_SET_BAR_COLOR, reinterpret_cast<uintptr_t>(&red), 0);
    Tick(0.25f);
    const uint32_t middle = colour();
    EXPECT_EQ(middle, UiProgressFadeColor(0.25f, 0xFFFFFFFF, red));
    // 0.25 s is the middle of the transition. Green and blue go from 255 to 0 and stand at 127.5,
    // cut to 0x7F; alpha and red are 255 at both ends.
    EXPECT_EQ(middle, 0xFFFF7F7Fu);
    // The shown colour again: a transition of its own from it to it, instead of on to red.
    FrSendMessage(bar, UI_PROGRESS_B_SET_BAR_COLOR, reinterpret_cast<uintptr_t>(&middle), 0);
    // Now 0.55 s after red was first set. A transition still heading for red would have left the
    // middle colour by now.
    Tick(0.3f);
    EXPECT_EQ(colour(), middle);
    Tick(0.3f);
    EXPECT_EQ(colour(), middle);
    // Ends on the new colour exactly.
    FrSendMessage(bar, UI_PROGRESS_B_SET_BAR_COLOR, reinterpret_cast<uintptr_t>(&red), 0);
    Tick(0.6f);
    EXPECT_EQ(colour(), red);
    EXPECT_ASSERTS(FrSendMessage(bar, UI_PROGRESS_B_SET_BORDER_COLOR, 0, 0));
}

TEST_F(UiCtlProgress, CFillKeepsAPositiveScale) {
    const FrameId bar = Bar(UiCtlProgressProcC, 0, {100, 6});
    FrSendMessage(bar, CTL_PROGRESS_SET_VALUE, 0, 0);
    Step();
    const auto fills = Models(bar, 1);
    ASSERT_EQ(fills.size(), 1u);
    const GrMatrix4x3 * place = GrModelObjectGetSlotMatrix(fills[0], 0);
    ASSERT_NE(place, nullptr);
    // At value 0 the fill keeps a width of 0.001 units times the UI scale instead of 0.
    EXPECT_NEAR(place->m[0][0], 0.001f * FrGetUiScale(), 1e-6f);
    EXPECT_GT(place->m[1][1], 0);

    FrSendMessage(bar, CTL_PROGRESS_SET_VALUE, 50, 0);
    Step();
    place = GrModelObjectGetSlotMatrix(Models(bar, 1)[0], 0);
    const float s = FrGetUiScale();
    // The width is snapped to whole UI units, loses one unit at each side, and the filled part is
    // rounded again. At scale 1 that is round(0.5 * (100 - 2)) = 49.
    EXPECT_FLOAT_EQ(place->m[0][0], s * std::round(0.5f * (s * std::round(100 / s) - 2 * s) / s));
}

TEST_F(UiCtlProgress, ArrowsBySignDroppedOutsideTheRectangle) {
    struct Case {
        int32_t  count;
        Vec2     size;
        uint32_t drawn;
        // Which arrow picture is drawn: 1 for positive counts, 0 for negative ones.
        uint32_t entry;
        bool     besideCentre;
    };
    const Case cases[] = {
        {3, {300, 20}, 3, 1, true},
        {-3, {300, 20}, 3, 0, true},
        {40, {300, 20}, 0, 1, false},  // k + 1 arrows would not fit: the first leaves the rectangle
        {-2, {40, 20}, 2, 0, false},   // pushed inwards from the edge, across the centre
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.count);
        // The fixture clears the list once per test, but each case here counts from zero.
        g_arrows.clear();
        const FrameId bar = Bar(UiCtlProgressProcB, 0, c.size);
        // The signed count travels as unsigned message data, so -3 is sent as 0xFFFFFFFD and has
        // to be read back as signed.
        FrSendMessage(bar, UI_PROGRESS_B_SET_ARROWS, uint32_t(c.count), 0);
        Step();
        ASSERT_EQ(g_arrows.size(), c.drawn);
        // Arrow rectangles are relative to the bar's inside, which is 4 smaller than its size: 296
        // wide for a bar of 300, with the centre at 148.
        const float centre = (c.size.x - 4) / 2;
        for (size_t i = 0; i < g_arrows.size(); ++i) {
            const UiProgressArrowDrawn & arrow = g_arrows[i];
            EXPECT_EQ(arrow.entry, c.entry);
            if (c.besideCentre && c.count > 0) {
                EXPECT_GE(arrow.rect.x0, centre);
            } else if (c.besideCentre) {
                EXPECT_LE(arrow.rect.x1, centre);
            }
            EXPECT_GE(arrow.rect.x0, 0);
            EXPECT_LE(arrow.rect.x1, c.size.x - 4);
            if (i > 0) {
                // Neighbours sit exactly one arrow width apart, with no gap or overlap. The
                // absolute value is needed because the row runs left for negative counts.
                EXPECT_FLOAT_EQ(std::abs(arrow.rect.x0 - g_arrows[i - 1].rect.x0), arrow.rect.x1 - arrow.rect.x0);
            }
        }
        FrDestroy(bar);
    }
}

TEST_F(UiCtlProgress, DTextWidthOnlyGrows) {
    const FrameId bar = Bar(UiCtlProgressProcD, CTL_PROGRESS_FRACTION, {400, 30});
    FrSendMessage(bar, CTL_PROGRESS_SET_MAXIMUM, 1000000, 0);
    FrSendMessage(bar, CTL_PROGRESS_SET_VALUE, 500000, 0);
    FrSendMessage(bar, UI_PROGRESS_D_SET_ARROWS, 2, 0);
    Step();
    ASSERT_EQ(g_arrows.size(), 2u);
    // The first arrow's left edge stands for the gap kept free for the text, here the long one for
    // 500000 of 1000000.
    const float wide = g_arrows[0].rect.x0;
    FrSendMessage(bar, CTL_PROGRESS_SET_VALUE, 5, 0);
    // Cleared after the message and before the Step, so the two arrows counted next come from the
    // drawing with the short text.
    g_arrows.clear();
    Step();
    ASSERT_EQ(g_arrows.size(), 2u);
    EXPECT_EQ(g_arrows[0].rect.x0, wide) << "the arrows stay where the longer text put them";
    // Without a text the gap is 0 and the arrows come closer.
    FrDestroy(bar);
    g_arrows.clear();
    const FrameId plain = Bar(UiCtlProgressProcD, 0, {400, 30});
    FrSendMessage(plain, UI_PROGRESS_D_SET_ARROWS, 2, 0);
    Step();
    ASSERT_EQ(g_arrows.size(), 2u);
    EXPECT_LT(g_arrows[0].rect.x0, wide);
}

TEST_F(UiCtlProgress, DTeamAndTypeOutOfRangeDrawAsNone) {
    const FrameId bar = Bar(UiCtlProgressProcD, 0);
    // Empties the log of anything from creating the bar, so that exactly two errors can be
    // expected below.
    Errors();
    FrSendMessage(bar, UI_PROGRESS_D_SET_TEAM, 9, 0);
    FrSendMessage(bar, UI_PROGRESS_D_SET_TYPE, 12, 0);
    Step();
    const auto errors = Errors();
    // One error for each bad number, in the order the messages were sent.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("team 9"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("type 12"), std::string::npos) << errors[1];
    // Drawn as none: the plain bar of two parts.
    const auto models = Models(bar, 4);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(GrModelTestPartCount(models[0]), 2u);
    // Team 3 with the team type: the tinted art, a strip of one part.
    FrSendMessage(bar, UI_PROGRESS_D_SET_TEAM, 3, 0);
    FrSendMessage(bar, UI_PROGRESS_D_SET_TYPE, 5, 0);
    Step();
    EXPECT_EQ(GrModelTestPartCount(Models(bar, 4)[0]), 1u);
    // Also proves that valid numbers log nothing, as the two earlier errors were already consumed.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UiCtlProgress, VerticalBarsAreTurnedUpright) {
    // C is not in this list; its fill is on layer 1 and is placed by a scale matrix.
    for (FrameProc proc : {UiCtlProgressProcA, UiCtlProgressProcB, UiCtlProgressProcD}) {
        const FrameId bar = Bar(proc, 0, {20, 200});
        Step();
        const auto models = Models(bar, 4);
        ASSERT_EQ(models.size(), 1u);
        const GrMatrix4x3 * turn = GrModelObjectGetSlotMatrix(models[0], 0);
        ASSERT_NE(turn, nullptr);
        // A pure quarter turn: the entries are exactly 1 and -1, with no UI scale mixed in.
        EXPECT_EQ(turn->m[0][1], -1);
        EXPECT_EQ(turn->m[1][0], 1);
        FrDestroy(bar);
    }
}

// The time is what remains, not what has passed: 0.2 of 0.2 gives 0 and 0 of 0.2 gives 1. A
// duration of zero or less counts as finished and gives 1, whatever the time.
TEST_F(UiCtlProgress, SmoothStep) {
    struct {
        float time, duration, value;
    } const cases[] = {{0.2f, 0.2f, 0}, {0.1f, 0.2f, 0.5f}, {0, 0.2f, 1}, {1, 0, 1}, {0.3f, -1, 1}};
    for (const auto & c : cases)
        EXPECT_FLOAT_EQ(UiProgressSmooth(c.time, c.duration), c.value) << c.time << " of " << c.duration;
}

} // namespace
