// The shared art on the recording device: what each procedure and helper draws, recorded as the
// calls are made, with the mouse and the button states driven as the framework drives them.
#include "../../Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Controls/UiArt.h"

#include <functional>

namespace {

// Frames are redrawn with a hook installed that appends each art draw to g_drawn, and the tests
// compare the recorded files, cells and rectangles. Art procedures are placed as frames and
// redrawn directly. Drawing helpers need a frame that is being redrawn, so Helper stores the call
// in g_content and HelperProc runs it from the content message. Both globals are shared by the
// whole file, and the hook is in place only between SetUp and TearDown.
std::vector<UiArtDrawn> g_drawn;
std::function<void(FrameId)> g_content;

void Record(const UiArtDrawn & drawn) {
    g_drawn.push_back(drawn);
}

// Calls the helper under test while its layer 3 is redrawn.
void HelperProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The layers field is a bit mask, and 0x8 is bit 3. The helpers are therefore told to draw
    // into layer 3, the layer being redrawn at that moment.
    if (msg->message == FR_MSG_DRAW_CONTENT && (reinterpret_cast<const FrContentRecord *>(data)->layers & 0x8) &&
        g_content)
        g_content(msg->frame);
    FrDefaultProc(msg, data, result);
}

class UiArt : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        g_drawn.clear();
        UiArtTestSetDrawHook(Record);
    }
    void TearDown() override {
        // The hook and the stored call are dropped before the base fixture shuts down, so nothing
        // drawn during the shutdown is recorded.
        UiArtTestSetDrawHook(nullptr);
        g_content = nullptr;
        CCtlKeyTest::TearDown();
    }

    static FrameId Place(FrameProc proc, uint32_t style, FrRect place) {
        const FrameId frame = FrCreate(0, style, 0, proc, 0, nullptr);
        // The rectangle is given by its corners but the frame takes a position and a size: {100,
        // 100, 121, 121} becomes a 21 x 21 frame at (100, 100).
        FrSetPosition(frame, {place.x0, place.y0}, {place.x1 - place.x0, place.y1 - place.y0});
        IFrame::LayoutPass();
        // The mouse is refreshed after the layout pass, so that it is matched against the frame's
        // new place.
        IFrame::MouseRefresh();
        return frame;
    }

    // The draws of one redraw of the frame's layers.
    static std::vector<UiArtDrawn> Redraw(FrameId frame) {
        // Clearing comes before the invalidation, so the list holds the draws of this update
        // alone.
        g_drawn.clear();
        FrInvalidate(frame);
        IFrame::ContentUpdate(0);
        return g_drawn;
    }

    // The helper drawn from a frame of the size.
    static std::vector<UiArtDrawn> Helper(Vec2 size, std::function<void(FrameId)> draw) {
        g_content = std::move(draw);
        const FrameId frame = Place(HelperProc, 0, {0, 0, size.x, size.y});
        std::vector<UiArtDrawn> drawn = Redraw(frame);
        FrDestroy(frame);
        // The stored call often captures the test's locals by reference, so it must not outlive
        // this function; by now the frame that could run it has been destroyed.
        g_content = nullptr;
        return drawn;
    }
};

TEST_F(UiArt, StateHighlight) {
    const struct {
        bool     selected, hovered;
        uint32_t file;  // 0: nothing drawn
    } cases[] = {{false, false, 0},
                 {false, true, UI_ART_STATE_HOVERED},
                 {true, false, UI_ART_STATE_SELECTED},
                 {true, true, UI_ART_STATE_BOTH}};
    for (const auto & c : cases) {
        // The highlight reaches 2 units beyond the rectangle on each side: {10, 20, 110, 40} is
        // drawn as {8, 18, 112, 42}.
        const auto drawn = Helper({200, 100}, [&](FrameId frame) {
            UiArtDrawState(frame, {10, 20, 110, 40}, 3, c.selected, c.hovered, nullptr);
        });
        if (!c.file) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.selected << c.hovered;
        EXPECT_EQ(drawn[0].kind, 'f');
        EXPECT_EQ(drawn[0].file, c.file);
        EXPECT_EQ(drawn[0].layer, 3u);
        EXPECT_EQ(drawn[0].blend, 7u);
        EXPECT_FLOAT_EQ(drawn[0].rect.x0, 8);
        EXPECT_FLOAT_EQ(drawn[0].rect.y0, 18);
        EXPECT_FLOAT_EQ(drawn[0].rect.x1, 112);
        EXPECT_FLOAT_EQ(drawn[0].rect.y1, 42);
    }
}

// Wide, the sides keep 384 units and three quarters of the texture; narrower than 768 they meet
// in the middle, cut at the seam.
TEST_F(UiArt, BandSides) {
    // The seam is the smaller of 384 and half the width. At 1000 the sides end at 384 and 616,
    // with a middle part between them; at 768 both seams fall on 384, and at 600 on 300.
    const struct {
        float width, seam, seamU;
    } cases[] = {{1000, 384, 0.75f}, {768, 384, 0.75f}, {600, 300, 300.0f / 384}};
    for (const auto & c : cases) {
        const auto drawn = Helper({c.width, 400}, [&](FrameId frame) { UiArtDrawBand(frame, {c.width, 400}, 3); });
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0].kind, 'm');
        EXPECT_EQ(drawn[0].file, UI_ART_BAND);
        const std::vector<float> & v = drawn[0].vertices;
        // Eight vertices of five floats each: the position in the first three, the texture
        // coordinates in the last two.
        ASSERT_EQ(v.size(), 40u);
        const float xs[4] = {0, c.seam, c.width - c.seam, c.width};
        const float us[4] = {1.0f / 1024, c.seamU, c.seamU, 0};
        // Vertices come in pairs along four columns: i / 2 picks the column, i % 2 the edge. At
        // width 1000, vertex 5 is in column 2 on the lower edge, at x 616 and y 400 - 128 = 272.
        // Both seams have the same u, so the right side mirrors the left.
        for (int i = 0; i < 8; ++i) {
            const float * vertex = &v[size_t(i) * 5];
            EXPECT_FLOAT_EQ(vertex[0], xs[i / 2]) << c.width << " vertex " << i;
            EXPECT_FLOAT_EQ(vertex[1], i % 2 ? 400 - 128 : 400) << c.width << " vertex " << i;
            EXPECT_FLOAT_EQ(vertex[3], us[i / 2]) << c.width << " vertex " << i;
            EXPECT_FLOAT_EQ(vertex[4], i % 2 ? 255.0f / 256 : 1.0f / 256) << c.width << " vertex " << i;
        }
    }
}

TEST_F(UiArt, Backdrop) {
    const auto drawn = Helper({500, 100}, [](FrameId frame) { UiArtDrawBackdrop(frame, {500, 100}, 3); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, 't');
    EXPECT_EQ(drawn[0].file, UI_ART_BACKDROP);
    EXPECT_FLOAT_EQ(drawn[0].rect.x1, 500);
    // The width follows the frame, but the height is 64 although the frame is 100 high.
    EXPECT_FLOAT_EQ(drawn[0].rect.y1, 64);
    EXPECT_EQ(drawn[0].flags, 18u);
}

// Exit 0/1, restore 2/3, minimise 4/5, the odd cell while the button is held down.
TEST_F(UiArt, WindowButtonCells) {
    const struct {
        uint32_t style;
        bool     pressed;
        uint32_t cell;
    } cases[] = {{0x20000, false, 0},
                 {0x20000, true, 1},
                 {0x20000 | UI_ART_WINDOW_RESTORE, false, 2},
                 {0x20000 | UI_ART_WINDOW_RESTORE, true, 3},
                 {0x20000 | UI_ART_WINDOW_MINIMISE, false, 4},
                 {0x20000 | UI_ART_WINDOW_MINIMISE, true, 5}};
    for (const auto & c : cases) {
        const FrameId button = Place(UiArtWindowButtonProc, c.style, {100, 100, 121, 121});
        EXPECT_TRUE(FrHasProc(button, CtlBtnProc));
        if (c.pressed) {
            // The pointer has to be over the button before the press; (110, 110) is inside its 21
            // x 21 square.
            Run("move 110 110");
            Run("down 0 110 110");
        }
        // The redraw happens while the mouse button is still held, since the odd cells show only
        // then.
        const auto drawn = Redraw(button);
        ASSERT_EQ(drawn.size(), 1u) << std::hex << c.style;
        EXPECT_EQ(drawn[0].kind, 'c');
        EXPECT_EQ(drawn[0].cell, c.cell) << std::hex << c.style << " pressed " << c.pressed;
        // The release and the move away come before the frame is destroyed. The next case puts its
        // button on the same spot and must not start out pressed or hovered.
        if (c.pressed)
            Run("up 0 110 110");
        Run("move 600 600");
        FrDestroy(button);
    }
}

// Lit when hovered or checked; disabled wins over both.
TEST_F(UiArt, ArtButtonCells) {
    const struct {
        bool     enabled, hovered, checked;
        uint32_t cell;
    } cases[] = {{true, false, false, 0}, {true, true, false, 1},  {true, false, true, 1},
                 {false, true, false, 2}, {false, false, true, 2}, {false, false, false, 2}};
    for (const auto & c : cases) {
        // The art procedure is attached on top of a check box, which supplies the checked state
        // that the cells depend on.
        const FrameId button = Place(CtlBtnProc, CTL_BTN_CHECK_BOX, {100, 100, 132, 116});
        FrAttachProc(button, UiArtButtonProc, 0);
        CtlBtnSetCheck(button, c.checked);
        FrEnable(button, c.enabled);
        if (c.hovered)
            Run("move 110 108");
        const auto drawn = Redraw(button);
        ASSERT_FALSE(drawn.empty());
        // Only the last draw is compared, so anything drawn before the art cell does not affect
        // the result.
        EXPECT_EQ(drawn.back().kind, 'c');
        EXPECT_EQ(drawn.back().cell, c.cell) << c.enabled << c.hovered << c.checked;
        Run("move 600 600");
        FrDestroy(button);
    }
}

TEST_F(UiArt, ArtButtonMeasureAndPanelMargins) {
    const FrameId button = Place(UiArtButtonProc, 0, {0, 0, 50, 50});
    // The answer is 32 x 16 whatever the frame's own 50 x 50 or the 300 x 300 offered.
    const Vec2 size = FrMeasure(button, {300, 300});
    EXPECT_EQ(size.x, 32);
    EXPECT_EQ(size.y, 16);
    FrDestroy(button);
    const FrameId panel = Place(UiArtPanelProc, 0, {200, 200, 400, 400});
    // The four margins differ, so a mix-up of sides would show. They leave 200 - 8 - 16 = 176
    // units across and 200 - 14 - 10 = 176 up.
    const FrMargins m = FrGetMargins(panel);
    EXPECT_EQ(m.left, 8);
    EXPECT_EQ(m.lower, 14);
    EXPECT_EQ(m.right, 16);
    EXPECT_EQ(m.upper, 10);
    const auto drawn = Redraw(panel);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].file, UI_ART_PANEL);
    EXPECT_EQ(drawn[0].layer, 0u);
}

TEST_F(UiArt, SideMarkerLeftOfTheUpperEdge) {
    // The frame is 100 x 50 and the marker 16 x 16, so the marker covers x -16 to 0 and y 38 to
    // 54, outside the frame's left edge.
    const FrameId frame = Place(UiArtSideImageProc, 0, {100, 100, 200, 150});
    const auto drawn = Redraw(frame);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].file, UI_ART_SIDE_MARKER);
    EXPECT_EQ(drawn[0].blend, 4u);
    EXPECT_FLOAT_EQ(drawn[0].rect.x1 - drawn[0].rect.x0, 16);
    EXPECT_FLOAT_EQ(drawn[0].rect.y1 - drawn[0].rect.y0, 16);
    EXPECT_FLOAT_EQ(drawn[0].rect.x1, 0);   // the frame's left edge in its own units
    EXPECT_FLOAT_EQ(drawn[0].rect.y1, 54);  // 4 above its upper edge
}

// Position, then each set's pair: the origin at the upper left, the extent to the lower right.
TEST_F(UiArt, QuadModelSets) {
    const Vec2 extents[2] = {{0.5f, 0.25f}, {1, 1}};
    const Vec2 origins[2] = {{0.25f, 0}, {0, 0.5f}};
    // Each vertex holds three position floats and a pair for each of the two sets, which makes
    // seven.
    HGrGeoset geoset = UiArtBuildQuadModel({40, 20}, 2, extents, origins);
    const CIGrGeosetData & data = *GrGeosetFromHandle(geoset)->data;
    EXPECT_EQ(data.format, 1u + 256 * 3);
    ASSERT_EQ(data.indexCount, 6u);
    // Vertices run upper left, upper right, lower left, lower right; the two triangles share the
    // edge from 1 to 2.
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(data.indices[i], indices[i]);
    // A coordinate is the origin plus the extent at the far side. The last vertex has 0.25 + 0.5 =
    // 0.75 and 0 + 0.25 = 0.25 in the first set, 0 + 1 = 1 and 0.5 + 1 = 1.5 in the second, so
    // values above 1 are kept. The second coordinate grows downwards while y grows upwards.
    const float expected[4][7] = {{0, 20, 0, 0.25f, 0, 0, 0.5f},
                                  {40, 20, 0, 0.75f, 0, 1, 0.5f},
                                  {0, 0, 0, 0.25f, 0.25f, 0, 1.5f},
                                  {40, 0, 0, 0.75f, 0.25f, 1, 1.5f}};
    const auto * vertices = reinterpret_cast<const float *>(data.vertices.get());
    for (int v = 0; v < 4; ++v)
        for (int f = 0; f < 7; ++f)
            EXPECT_FLOAT_EQ(vertices[v * 7 + f], expected[v][f]) << v << " " << f;
    // The handle is closed last because the data and vertices read above belong to the geoset
    // behind it.
    HandleClose(geoset);
}

} // namespace
