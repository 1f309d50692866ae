/*
 * Checks the frame counters, the frame-time samples, the custom graphs and the text for slow image
 * conversions. The fixture runs a device on a recorder and a clock that moves only when a test
 * advances it, so every age and frame time is exact. Presenting closes a frame: counts added since
 * the last one move into a snapshot, and a frame-time sample is recorded. Queries then compare the
 * snapshots of the last second.
 */
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrPerfInt.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Exe/ExeTls.h"
#include "Support/TestAssert.h"

#include <string>
#include <vector>

namespace {

// A device on the recorder under the thread's own clock, with counters and history as at start.
class GrPerf : public testing::Test {
protected:
    // The order matters: the property context and the test clock are in place before the counters
    // are reset, and the recorder listens before the device exists. The device is created at 5000
    // ms, from which the first frame is measured.
    GrPerf() : m_previous(PropGetContext()), m_context(PropContextCreate(PROP_CONTEXT_INTERACTIVE)) {
        PropSetContext(m_context);
        TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
        TimeUseThreadClocks();
        GrPerfTestReset();
        m_recorder.OnRecord(DDI_CMD_PERF_GRAPH_DATA, [this](uint32_t, const DdiCommand & command) {
            // The two floats are copied out during the callback, so the tests never depend on how
            // long the command's memory lives.
            const float * samples = reinterpret_cast<const DdiCmdPerfGraphData &>(command).samples;
            m_samples.push_back({samples[0], samples[1]});
        });
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    }
    // Undoes the setup backwards. The device closes while its context and the test clock are still
    // in force, and the previous context is restored before this one is destroyed.
    ~GrPerf() override {
        HandleClose(m_device);
        TimeUseRealClock();
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }

    // The clock moves first, so the frame being presented lasted the given number of milliseconds.
    void PresentAfter(uint32_t ms) {
        TimeAdvanceThreadClock(ms);
        GrDevicePresent(m_device);
    }

    // The first two values of a sample. In the Graphs test they are the graph's two series
    // instead.
    struct Sample {
        float raw, smoothed;
    };

    PropContext *       m_previous;
    PropContext *       m_context;
    // Built before the constructor body creates the device, and destroyed after the destructor
    // body has closed it.
    CGrRecorder         m_recorder{DDI_BACKEND_DX9};
    HGrDevice           m_device = nullptr;
    std::vector<Sample> m_samples;
};

uint32_t Kinds(uint32_t counter, uint32_t kind) {
    return GrPerfGetCounter(counter, kind);
}

} // namespace

TEST_F(GrPerf, CountersOverTheHistory) {
    const DdiCallbacks & table = m_recorder.Table();
    // Added before any snapshot exists, so even the pending count still reads 0 in the loop below.
    table.perfAddCounter(2, 5);
    for (uint32_t kind = 0; kind < GR_PERF_KIND_COUNT; ++kind)
        EXPECT_EQ(Kinds(2, kind), 0u) << "before the first frame, kind " << kind;
    for (int i = 0; i < 3; ++i)
        PresentAfter(100);
    table.perfAddCounter(2, 7);
    struct Case {
        uint32_t counter, kind, value;
    };
    // Three frames leave totals of 1, 2 and 3. The last second is newest minus oldest, 3 - 1 = 2,
    // and over two steps the average is 1. Counter 2 stood at 5 in all three snapshots, so its
    // difference is 0, while the 7 added later is still pending.
    const Case cases[] = {
        {GR_PERF_FRAMES, GR_PERF_LAST_SECOND, 2}, {GR_PERF_FRAMES, GR_PERF_LAST_FRAME, 1},
        {GR_PERF_FRAMES, GR_PERF_NEWEST, 3},      {GR_PERF_FRAMES, GR_PERF_AVERAGE, 1},
        {GR_PERF_FRAMES, GR_PERF_PENDING, 0},     {2, GR_PERF_NEWEST, 5},
        {2, GR_PERF_LAST_SECOND, 0},              {2, GR_PERF_PENDING, 7},
    };
    for (const Case & c : cases)
        EXPECT_EQ(Kinds(c.counter, c.kind), c.value) << c.counter << " kind " << c.kind;
    // Moves the pending 7 into a snapshot. The average is then 7 / 3 = 2.33, which rounds to 2.
    PresentAfter(100);
    // 7 over three frames in the window, rounded to nearest.
    EXPECT_EQ(Kinds(2, GR_PERF_AVERAGE), 2u);
    EXPECT_EQ(Kinds(2, GR_PERF_LAST_FRAME), 7u);
    EXPECT_ASSERTS(GrPerfAddCounter(3, 1));
    EXPECT_ASSERTS(GrPerfAddCounter(18, 1));
    EXPECT_ASSERTS(GrPerfGetCounter(18, 0));
    EXPECT_ASSERTS(GrPerfGetCounter(0, 5));
}

TEST_F(GrPerf, SnapshotsLeaveAfterASecondButNotTheNewest) {
    // Snapshots fall at 100, 600 and 1100 ms. At exactly 1000 ms of age the first one is dropped,
    // which leaves 3 - 2 = 1 frame for the last second.
    PresentAfter(100);
    PresentAfter(500);
    PresentAfter(500);  // the first is now 1,000 ms old
    EXPECT_EQ(Kinds(GR_PERF_FRAMES, GR_PERF_LAST_SECOND), 1u);
    // A long gap drops all but the newest snapshot. With nothing to compare it to, the differences
    // are 0, while the running total still reads 4.
    PresentAfter(5000);
    EXPECT_EQ(Kinds(GR_PERF_FRAMES, GR_PERF_LAST_SECOND), 0u);
    EXPECT_EQ(Kinds(GR_PERF_FRAMES, GR_PERF_LAST_FRAME), 0u);
    EXPECT_EQ(Kinds(GR_PERF_FRAMES, GR_PERF_AVERAGE), 0u);
    EXPECT_EQ(Kinds(GR_PERF_FRAMES, GR_PERF_NEWEST), 4u);
}

// The first frame counts from the device's creation; frames of 250 ms or more are not smoothed.
TEST_F(GrPerf, FrameTimeGraph) {
    PresentAfter(100);
    PresentAfter(300);
    PresentAfter(300);
    ASSERT_EQ(m_samples.size(), 3u);
    EXPECT_FLOAT_EQ(m_samples[0].raw, 100.0f);
    // Smoothing holds back part of the short first frame. The next sample pays it out on top of
    // its 300, and the third has nothing left to add.
    EXPECT_LT(m_samples[0].smoothed, 100.0f);
    EXPECT_FLOAT_EQ(m_samples[1].raw, 300.0f);
    EXPECT_GE(m_samples[1].smoothed, 300.0f);  // plus what the short frames carried
    EXPECT_FLOAT_EQ(m_samples[2].smoothed, 300.0f);
}

TEST_F(GrPerf, Graphs) {
    // One label more than the 32 a graph accepts; the same array then serves for the largest valid
    // call.
    std::vector<std::wstring> texts(33, L"label");
    std::vector<const wchar_t *> labels;
    for (const std::wstring & text : texts)
        labels.push_back(text.c_str());
    const wchar_t * names[] = {L"a", L"b"};
    const uint32_t colours[] = {1, 2};
    const float range[] = {0, 10};
    EXPECT_ASSERTS(GrPerfGraphCreate(L"Graph", 2, names, colours, range, 33, labels.data()));
    EXPECT_ASSERTS(GrPerfGraphCreate(L"Graph", 0, names, colours, range, 0, nullptr));
    HGrPerfGraph graph = GrPerfGraphCreate(L"Graph", 2, names, colours, range, 32, labels.data());
    ASSERT_TRUE(graph);
    // The callbacks know a graph by its id, not its handle, so the id is fetched while the handle
    // is still open.
    uint32_t id = static_cast<GrIdObject *>(HandleGetObject(graph, HandleKey("grpg")))->Id();
    const float values[] = {1.5f, 2.5f};
    GrPerfGraphAddSample(graph, values);
    // Ending the scene sends the graph's sample. Nothing is presented, so no frame-time sample
    // joins it and the count is 1.
    GrDeviceEndScene(m_device);
    ASSERT_EQ(m_samples.size(), 1u);
    EXPECT_EQ(m_samples[0].smoothed, 2.5f);

    const DdiCallbacks & table = m_recorder.Table();
    // The state set here comes back as the return value of the query below.
    table.perfGraphSetState(id, 9);
    const wchar_t * title = nullptr;
    const wchar_t * const * outNames = nullptr;
    const wchar_t * const * outLabels = nullptr;
    const uint32_t * outColours = nullptr;
    const float * outRange = nullptr;
    uint32_t series = 77, labelCount = 77, state = 0;
    EXPECT_EQ(table.perfGraphGetData(id, &title, &series, &outNames, &outColours, &outRange, &labelCount, &outLabels,
                                     &state),
              9u);
    EXPECT_STREQ(title, L"Graph");
    EXPECT_EQ(series, 2u);
    EXPECT_STREQ(outNames[1], L"b");
    EXPECT_EQ(outColours[1], 2u);
    EXPECT_EQ(outRange[1], 10.0f);
    EXPECT_EQ(labelCount, 32u);
    EXPECT_STREQ(outLabels[31], L"label");
    HandleClose(graph);
    // Set to 77 again so that the zeros prove the failed lookup clears both counts.
    series = labelCount = 77;
    EXPECT_EQ(table.perfGraphGetData(id, &title, &series, &outNames, &outColours, &outRange, &labelCount, &outLabels,
                                     &state),
              0u);
    EXPECT_EQ(series + labelCount, 0u);
    EXPECT_EQ(table.perfGraphGetData(100000, &title, &series, &outNames, &outColours, &outRange, &labelCount,
                                     &outLabels, &state),
              0u);
}

TEST(GrPerfSlowBlit, Text) {
    struct Case {
        uint32_t    flags;
        const char * suffix;
    };
    // With 0x7 the preserve rgb text comes before preserve alpha, although its bit is the higher
    // one. The text follows a fixed order, not the order of the bits.
    const Case cases[] = {
        {0, ""},
        {0x1, " (blending)"},
        {0x2, " (preserve alpha)"},
        {0x4, " (preserve rgb)"},
        {0x7, " (blending) (preserve rgb) (preserve alpha)"},
    };
    for (const Case & c : cases) {
        // The target format is passed before the source, while the text names the source first.
        EXPECT_EQ(IGrPerf::SlowBlitText("ImgLoad", IMG_ARGB_8888, IMG_DXT1, c.flags),
                  std::string("ImgLoad: No direct blitter for conversion from DXT1 to ARGB 8888") + c.suffix);
    }
    GrPerfReportSlowBlit(__FILE__, __LINE__, "ImgLoad", IMG_RGB_565, IMG_P_8, 1);
}
