// The performance overlay on the scripted Direct3D: what a page draws, paging, toggle keys and
// the graphs' samples. Texts need real textures; their drawing is checked on the system's
// Direct3D (Dx9Frames).
#include "Engine/Dx9/Dx9Hud.h"
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Engine/Gr/GrId.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace IDx9;
using Dx9Hud = CDx9RecordTest;

// The record's back buffer is 800 x 600: the plot spans y 120 to 480 and has 304 sample slots.
constexpr float TOP = 120;
// Direct3D's y grows downwards, so the maximum of a range lies at TOP and the minimum at BOTTOM.
// With a range of 0 to 100 over these 360 pixels, 25 plots at 480 - 90 = 390.
constexpr float BOTTOM = 480;
// Samples lie two pixels apart from x = 4, which puts slot 303 at 610, just inside the grid lines'
// end at 612. A back buffer 400 pixels narrower has 200 slots fewer, the 104 used further down.
constexpr uint32_t SLOTS = 304;

// Copies the drawn bytes into typed vertices, since the scripted device records a draw as plain
// bytes. The division rounds down, so bytes short of a whole vertex at the end would be left out.
std::vector<DxHudLineVertex> Vertices(const CFakeD3d9Device::UpDraw & draw) {
    std::vector<DxHudLineVertex> out(draw.bytes.size() / sizeof(DxHudLineVertex));
    std::memcpy(out.data(), draw.bytes.data(), out.size() * sizeof(DxHudLineVertex));
    return out;
}

// Starts each test with the overlay enabled and takes it down before the base fixture goes. The
// graphs' descriptions live in the fake core, the samples go in as commands, and what comes out is
// read from the scripted device's recorded draws.
class Dx9HudPages : public Dx9Hud {
protected:
    void SetUp() override {
        Dx9Hud::SetUp();
        // The tests reach into m_record.perf directly, so a refused enable has to stop here. A
        // fatal failure in SetUp makes the test framework skip the test's body.
        ASSERT_EQ(Enable(1), DDI_OK);
    }
    void TearDown() override {
        // Must come before the base TearDown, while the record the overlay hangs on is still
        // there.
        Dx9HudDestroy(&m_record);
        Dx9Hud::TearDown();
    }
    DdiResult Enable(uint32_t on) {
        auto command = Dx9Record<DdiCmdWord>(DDI_CMD_ENABLE_PERF_HUD);
        command.value = on;
        return Dx9HudEnable(&m_record, &command);
    }
    // Describes a graph to the fake core and no more; no command reaches the overlay here. Adding
    // an id again replaces its description.
    void AddGraph(uint32_t id, uint32_t toggles = 0, float maximum = 100) {
        Dx9FakeCore::PerfGraph graph;
        graph.title = L"Frame";
        graph.series = {L"Time", L"Smooth"};
        graph.colours = {0xFF4040FF, 0xFFFFFF00};
        // Just the upper end is set here. The expected heights count on a lower end of 0.
        graph.range[1] = maximum;
        static const wchar_t * const NAMES[] = {L"Fog", L"Sky", L"Water"};
        // Takes the first names of the list, so toggles may be 3 at most; 2 would give Fog and
        // Sky.
        graph.toggles.assign(NAMES, NAMES + toggles);
        m_core.graphs[id] = graph;
    }
    // Sends one value for each of the two series AddGraph describes. The command points at the
    // local array, which lives just until this method returns.
    void Sample(uint32_t id, float first, float second = 0) {
        const float values[] = {first, second};
        auto command = Dx9Record<DdiCmdPerfGraphData>(DDI_CMD_PERF_GRAPH_DATA);
        command.graphId = id;
        command.samples = values;
        Dx9HudGraphData(&m_record, &command);
    }
    // Draws the overlay and returns what it drew from memory.
    std::vector<CFakeD3d9Device::UpDraw> Draw() {
        // Emptied first, so that the result holds this one page. It is returned by value and stays
        // as it is when a test draws again.
        m_d3d->upDraws.clear();
        Dx9HudDrawOver(&m_record);
        return m_d3d->upDraws;
    }
};

// Label i is the minimum plus i tenths of the range: 20 to 50 at i = 5 gives 20 + 30 * 5 / 10 =
// 35. The range decides on the decimals, not the value: 30 is a whole ten and gives "35", while 25
// gives "2.50" and 1 gives even its maximum as "1.00".
TEST(Dx9HudLabels, WholeTensOfRangeGiveWholeLabelsElseTwoDecimals) {
    const struct {
        float minimum, maximum;
        uint32_t i;
        const wchar_t * text;
    } cases[] = {
        {0, 100, 1, L"10"}, {0, 100, 2, L"20"},     {0, 100, 10, L"100"}, {0, 1, 1, L"0.10"},
        {0, 1, 3, L"0.30"}, {0, 1, 10, L"1.00"},    {20, 50, 5, L"35"},   {0, 25, 1, L"2.50"},
    };
    for (const auto & c : cases)
        EXPECT_EQ(Dx9HudValueLabel(c.minimum, c.maximum, c.i), c.text) << c.minimum << ".." << c.maximum << " " << c.i;
}

TEST_F(Dx9HudPages, SamplesPlotByTheirShareOfTheRangeClampedToTheEdges) {
    AddGraph(3);
    Sample(3, 50);  // before the first layout: nothing is kept
    EXPECT_EQ(m_core.resident, (std::vector<std::pair<uint32_t, uint32_t>>{{GR_KIND_PERF_GRAPH, 3}}));
    std::vector<CFakeD3d9Device::UpDraw> draws = Draw();
    ASSERT_EQ(draws.size(), 3u) << "the lines and a strip per series; no text without textures";
    EXPECT_EQ(draws[0].type, D3DPT_LINELIST);
    EXPECT_EQ(draws[0].fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    const std::vector<DxHudLineVertex> lines = Vertices(draws[0]);
    // Nine inner grid lines of two ends each make 18 vertices. The list may go on behind them, for
    // instance with the check marks of toggles.
    ASSERT_GE(lines.size(), 18u);
    // The height of 360 is cut into tenths of 36 pixels, so k = 5 lies at 120 + 180 = 300. Lines k
    // = 0 and k = 10 would fall on the plot's edges and are not among these nine.
    for (uint32_t k = 1; k < 10; ++k) {
        const DxHudLineVertex & start = lines[2 * (k - 1)];
        EXPECT_EQ(start.y, TOP + 36.0f * float(k)) << "grid line " << k;
        EXPECT_EQ(start.colour, 0xFF7F7F7Fu);
        EXPECT_EQ(start.x, 4.0f);
        EXPECT_EQ(lines[2 * (k - 1) + 1].x, 612.0f);
    }
    for (uint32_t s = 1; s < 3; ++s) {
        EXPECT_EQ(draws[s].type, D3DPT_LINESTRIP);
        // The count is in lines, not vertices: 304 points joined in a strip make 303 lines.
        EXPECT_EQ(draws[s].count, SLOTS - 1);
        const std::vector<DxHudLineVertex> strip = Vertices(draws[s]);
        // The 50 sent before the first draw would stand at y = 300 if it had been kept. A slot
        // without a sample lies on the bottom edge.
        EXPECT_EQ(strip[0].y, BOTTOM) << "the early sample was not kept";
        EXPECT_EQ(strip[SLOTS - 1].x, 4.0f + 2.0f * (SLOTS - 1));
    }
    EXPECT_EQ(Vertices(draws[1])[0].colour, 0xFF4040FFu);

    // Each call fills the next slot of both series, so the three calls land in slots 0 to 2. The
    // second series stays within the range: 50, 25 and 100 plot at 300, 390 and 120.
    Sample(3, 150, 50);
    Sample(3, -5, 25);
    // Comparisons with a NaN are false, so a clamp by comparing need not catch it. The expected
    // result is the bottom edge, not a vertex without a position.
    Sample(3, std::nanf(""), 100);
    draws = Draw();
    const std::vector<DxHudLineVertex> first = Vertices(draws[1]);
    const std::vector<DxHudLineVertex> second = Vertices(draws[2]);
    EXPECT_EQ(first[0].y, TOP) << "above the maximum: the top edge";
    EXPECT_EQ(first[1].y, BOTTOM) << "below the minimum: the bottom edge";
    EXPECT_EQ(first[2].y, BOTTOM) << "no number";
    EXPECT_EQ(second[0].y, 300.0f);
    EXPECT_EQ(second[1].y, 390.0f);
    EXPECT_EQ(second[2].y, TOP);
    EXPECT_EQ(m_core.resident.size(), 1u) << "reported once";
}

TEST_F(Dx9HudPages, ANarrowerBackBufferRestartsTheSamplesAndAWritePositionBeyondThemAtZero) {
    AddGraph(1);
    Draw();
    // 250 lies within the 304 slots of the wide page but beyond the 104 of the narrow one, so a
    // write position carried over would point outside the new slots.
    for (uint32_t i = 0; i < 250; ++i)
        Sample(1, 100);
    m_record.backBufferWidth = 400;  // 104 slots
    std::vector<CFakeD3d9Device::UpDraw> draws = Draw();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[1].count, 103u);
    for (const DxHudLineVertex & vertex : Vertices(draws[1]))
        ASSERT_EQ(vertex.y, BOTTOM) << "the samples start again";
    Sample(1, 100);
    draws = Draw();
    EXPECT_EQ(Vertices(draws[1])[0].y, TOP) << "written at slot 0";
    // Slot 1 is still untouched, so the one sample sent after the change went to slot 0 and
    // nowhere else.
    EXPECT_EQ(Vertices(draws[1])[1].y, BOTTOM);
}

TEST_F(Dx9HudPages, PagesWrapOverTheGraphsThatExist) {
    Dx9HudPage(m_record.perf, false);
    EXPECT_EQ(Dx9HudTestShown(&m_record), 0u) << "no graph: the index stays";
    // The ids have gaps, so that paging must step over numbers without a graph instead of adding
    // one.
    for (uint32_t id : {1u, 4u, 7u}) {
        AddGraph(id);
        Sample(id, 1);
    }
    // From 7 onwards comes 1, and from 1 backwards comes 7. An index of 0 stands for no choice
    // yet: onwards it gives the first graph, backwards the last.
    const struct {
        uint32_t from;
        bool backward;
        uint32_t to;
    } cases[] = {{7, false, 1}, {1, false, 4}, {4, false, 7}, {1, true, 7}, {7, true, 4}, {0, false, 1}, {0, true, 7}};
    for (const auto & c : cases) {
        // Set by hand, so that each case starts from its own page and not from where the case
        // before ended.
        m_record.perf->shown = c.from;
        Dx9HudPage(m_record.perf, c.backward);
        EXPECT_EQ(Dx9HudTestShown(&m_record), c.to) << c.from << (c.backward ? " back" : " on");
    }
    // A page drawn with none chosen yet takes the first graph.
    m_record.perf->shown = 0;
    Draw();
    EXPECT_EQ(Dx9HudTestShown(&m_record), 1u);
    // Releasing the graph shown moves on to the next; releasing the last one leaves no page.
    auto release = Dx9Record<DdiCmdReleaseResource>(DDI_CMD_RELEASE_RESOURCE);
    release.kind = GR_KIND_PERF_GRAPH;
    // Releasing 1 while it is shown moves on to 4. Releasing 7, which is not shown, leaves 4 in
    // place, and releasing 4 then leaves 0.
    for (const auto & [id, next] : {std::pair{1u, 4u}, {7u, 4u}, {4u, 0u}}) {
        release.id = id;
        Dx9DdiReleaseResource(&m_record, &release);
        EXPECT_EQ(Dx9HudTestShown(&m_record), next) << "after releasing " << id;
    }
    EXPECT_TRUE(Draw().empty());
}

TEST_F(Dx9HudPages, AltKeysFlipToggleBitsAndReportTheMask) {
    AddGraph(2, 3);
    m_core.graphs[2].mask = 0x1;
    Sample(2, 1);
    // The key is dropped and not kept for later: had it flipped its bit here, the first case below
    // would end at 0x1 and not at 0x801.
    Dx9HudKey(m_record.perf, 'b');
    EXPECT_TRUE(m_core.graphStates.empty()) << "no page shown yet";
    // This draw does two things: it chooses graph 2 as the page, which the keys below need, and it
    // counts the vertices while toggle 0 alone has its check mark.
    const size_t linesBefore = Vertices(Draw()[0]).size();
    // Digits flip bits 0 to 9 and small letters go on from bit 10, so 'b' is bit 11 (0x800) and
    // 'v' is 10 + 21 = 31, the last bit of the mask. 'w' would be bit 32 and is ignored, as are
    // capitals and other characters. Each mask builds on the one before, so the order of the cases
    // matters.
    const struct {
        uint32_t character;
        uint32_t mask;  // after the key; 0 for no report
    } cases[] = {{'b', 0x801}, {'0', 0x800},      {'9', 0xA00}, {'a', 0xE00}, {'v', 0x80000E00}, {'w', 0},
                 {'z', 0},     {'B', 0},          {'!', 0},     {'1', 0x80000E02}, {'0', 0x80000E03}};
    for (const auto & c : cases) {
        m_core.graphStates.clear();
        Dx9HudKey(m_record.perf, c.character);
        if (c.mask)
            EXPECT_EQ(m_core.graphStates, (std::vector<std::pair<uint32_t, uint32_t>>{{2, c.mask}}))
                << char(c.character);
        else
            EXPECT_TRUE(m_core.graphStates.empty()) << char(c.character);
    }
    // Toggles 0 and 1 are set now (toggle 0 was before): one more check mark of two lines.
    EXPECT_EQ(Vertices(Draw()[0]).size(), linesBefore + 4);
}

TEST_F(Dx9HudPages, DisablingHidesThePageAndEnablingAgainShowsTheSameGraphs) {
    AddGraph(5);
    Sample(5, 1);
    // Lays the page out, so that the samples that follow are kept, starting at slot 0.
    Draw();
    Sample(5, 100);
    EXPECT_EQ(Enable(0), DDI_OK);
    Sample(5, 0);
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(Enable(1), DDI_OK);
    const std::vector<CFakeD3d9Device::UpDraw> draws = Draw();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(Vertices(draws[1])[0].y, TOP) << "the samples are kept";
    EXPECT_EQ(Vertices(draws[1])[1].y, BOTTOM) << "recorded while hidden";
    EXPECT_EQ(m_core.resident.size(), 1u);
}

TEST_F(Dx9HudPages, ThePageDrawsInItsOwnSceneWithoutShadersAndForgetsTheVertexFormat) {
    AddGraph(1);
    Sample(1, 1);
    m_core.graphs[9] = {};  // no series: no graph
    Sample(9, 1);
    EXPECT_EQ(m_record.perf->graphs.size(), 2u);
    // The page draws with its own vertex format. If the record kept 0x112 as the current code, a
    // later draw with that code could take the format as still set; DX_NO_ID makes it be set
    // again.
    m_record.vertexCode = 0x112;
    const uint32_t scenes = m_d3d->Calls("BeginScene");
    Draw();
    EXPECT_EQ(m_d3d->Calls("BeginScene"), scenes + 1);
    EXPECT_EQ(m_d3d->Calls("EndScene"), m_d3d->Calls("BeginScene"));
    EXPECT_EQ(m_record.vertexCode, DX_NO_ID);
    EXPECT_EQ(m_d3d->renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    m_record.lost = 1;
    EXPECT_TRUE(Draw().empty()) << "nothing on a lost device";
    EXPECT_EQ(Enable(1), DDI_LOST);
    // Put back so that TearDown does not run on a record marked as lost.
    m_record.lost = 0;
}

} // namespace
