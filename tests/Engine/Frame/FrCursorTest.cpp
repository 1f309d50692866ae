// Mouse cursors on the recording device, with adapters that have a hardware cursor and adapters
// that have none: the slot shown for hover frames and borders, the show count, the drawn quad,
// the pointer over a frame's texture and the drag image.
#include "FrContentSupport.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Events/Evt.h"
#include "Support/TestLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t HARDWARE = 0x40;
constexpr uint32_t BORDER = 10;  // the right border's width in the edge procedure

// A frame whose right border answers the right-border code.
void EdgeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_HIT_TEST) {
        const auto * hit = reinterpret_cast<const FrHitRecord *>(data);
        if (hit->x >= hit->width - BORDER)
            *hit->code = FR_HIT_RIGHT;
    }
    FrDefaultProc(msg, data, result);
}

void PlainProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
}

class FrameCursor : public CFrameDrawTest {
protected:
    // The framework again, over an adapter with these capabilities, drawing at 1024 x 768.
    void Restart(uint32_t caps) {
        FrShutdown();
        m_recorder.ScriptAdapter({0, 0, caps, 0, 0, 0, 0});
        FrInitialize(m_device);
        IFrame::DisplayTestWindowSize(1024, 768);
        IFrame::CycleTick(16);
        m_screen = FrGetRootClientSize();
    }
    FrameId Edge(FrRect place) {
        const FrameId frame = FrCreate(0, 0, 0, EdgeProc, 0, nullptr);
        FrSetPosition(frame, {place.x0, place.y0}, {place.x1 - place.x0, place.y1 - place.y0});
        IFrame::LayoutPass();
        return frame;
    }
    void Mouse(uint32_t type, int32_t button, float x, float y) {
        if (type == EVT_MOUSE_DOWN)
            m_buttons |= 1u << button;
        if (type == EVT_MOUSE_UP)
            m_buttons &= ~(1u << button);
        const EvtMousePayload payload{button, 0, x / m_screen.x, y / m_screen.y, m_buttons, 0};
        const EvtDispatch event{EVT_DISPATCH_LIVE, type, sizeof(payload), nullptr, nullptr};
        IFrame::MouseEvent(&event, &payload);
    }
    void Move(float x, float y) { Mouse(EVT_MOUSE_MOVE, EVT_MOUSE_MOTION, x, y); }
    // One drawn frame; the device's records.
    std::string Frame() {
        m_recorder.Clear();
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        const std::string text = m_recorder.Text();
        m_recorder.Clear();
        return text;
    }
    static size_t Count(const std::string & text, const std::string & what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    static std::string ModelKey(HandleRec * model) {
        return "model=" + std::to_string(GrModelTestPart(model, 0).modelId) + " ";
    }
    // The drawn cursor's quad: x0, y0, x1, y1.
    static std::vector<float> Quad() {
        HandleRec * model = IFrame::CursorTestModel();
        EXPECT_TRUE(model);
        if (!model)
            return {};
        uint32_t count = 0;
        const void * data = nullptr;
        GrFvfCode format = 0;
        DdiGeosetGetData(GrModelTestPart(model, 0).geosetId, &count, &data, &format);
        EXPECT_EQ(count, 4u);
        const auto * v = static_cast<const float(*)[5]>(data);
        return {v[0][0], v[0][1], v[3][0], v[3][1]};
    }

    Vec2     m_screen{};
    uint32_t m_buttons = 0;
};

TEST_F(FrameCursor, HardwareCursorOrAQuadDrawnLast) {
    for (const uint32_t caps : {HARDWARE, 0u}) {
        SCOPED_TRACE(caps);
        Restart(caps);
        const FrameId panel = Make(0, 0, 1, {10, 10, 300, 300});
        const std::string first = Frame();
        const std::string second = Frame();
        ASSERT_TRUE(m_drawn[panel].models.count(0));
        const std::string panelKey = ModelKey(m_drawn[panel].models[0]);
        if (caps) {
            // The arrow goes to the device once; nothing is drawn for it.
            EXPECT_FALSE(IFrame::CursorTestModel());
            EXPECT_EQ(Count(first, "SET_CURSOR"), 1u) << first;
            EXPECT_EQ(Count(first, "SET_CURSOR texture=0xffffffff"), 0u) << first;
            EXPECT_EQ(Count(second, "SET_CURSOR"), 0u) << second;
        } else {
            ASSERT_TRUE(IFrame::CursorTestModel());
            const std::string cursorKey = ModelKey(IFrame::CursorTestModel());
            for (const std::string & text : {first, second}) {
                EXPECT_EQ(Count(text, "SET_CURSOR"), 0u);
                ASSERT_NE(text.find(cursorKey), std::string::npos) << text;
                EXPECT_GT(text.find(cursorKey), text.rfind(panelKey)) << text;
                EXPECT_LT(text.find(cursorKey), text.find("PRESENT")) << text;
            }
        }
    }
}

// The device's answer to the hardware cursor is traced; the development option draws the quad
// over an adapter that has a hardware cursor.
TEST_F(FrameCursor, TheDevicesAnswerIsTracedAndTheOptionDrawsTheQuad) {
    for (const DdiResult answer : {DDI_OK, DDI_FAILED}) {
        SCOPED_TRACE(answer);
        CTestLogLines log(true);
        m_recorder.Answer(DDI_CMD_SET_CURSOR, answer);
        Restart(HARDWARE);
        Frame();
        const std::string expected =
            std::string("FrCursor: hardware cursor set, hot spot 0 0, ") + (answer == DDI_OK ? "taken" : "refused");
        EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                                [&](const std::string & line) { return line.find(expected) != std::string::npos; }),
                  1);
    }
    m_recorder.Answer(DDI_CMD_SET_CURSOR, DDI_OK);
    FrDevForceDrawnCursor(true);
    Restart(HARDWARE);
    FrDevForceDrawnCursor(false);
    ASSERT_TRUE(IFrame::CursorTestModel());
    const std::string text = Frame();
    EXPECT_EQ(Count(text, "SET_CURSOR"), 0u) << text;
    EXPECT_NE(text.find(ModelKey(IFrame::CursorTestModel())), std::string::npos) << text;
}

TEST_F(FrameCursor, ShownAgainOnlyAfterAsManyShowsAsHides) {
    for (const uint32_t caps : {HARDWARE, 0u}) {
        SCOPED_TRACE(caps);
        Restart(caps);
        Frame();
        const std::string drawn = caps ? "SET_CURSOR" : "model=";
        // The first hide takes the hardware cursor away at once; the second changes nothing.
        m_recorder.Clear();
        FrShowCursor(0);
        std::string text = m_recorder.Text();
        EXPECT_EQ(Count(text, "SET_CURSOR texture=0xffffffff"), caps ? 1u : 0u) << text;
        text = Frame();
        EXPECT_EQ(Count(text, "SET_CURSOR"), 0u) << text;
        EXPECT_EQ(Count(text, "model="), 0u) << text;
        FrShowCursor(0);
        text = Frame();
        EXPECT_EQ(Count(text, drawn), 0u) << text;
        FrShowCursor(1);
        text = Frame();
        EXPECT_EQ(Count(text, drawn), 0u) << text;
        FrShowCursor(1);
        text = Frame();
        EXPECT_EQ(Count(text, drawn), 1u) << text;
        EXPECT_EQ(Count(text, "SET_CURSOR texture=0xffffffff"), 0u) << text;
        // Playback's hide is undone by the shutdown: the next start shows the cursor.
        FrShowCursor(0);
    }
}

TEST_F(FrameCursor, HoverFramesShowSlotZeroBordersTheResizeCursor) {
    Restart(HARDWARE);
    const FrameId window = Edge({100, 100, 300, 300});
    Move(150, 200);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), 0);
    // Over the right border nothing is hovered: the left-right resize cursor.
    Move(295, 200);
    EXPECT_EQ(FrGetHoverFrame(), 0u);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), 2);
    // Pressed there, it stays while the border is dragged, also off the frame.
    Mouse(EVT_MOUSE_DOWN, 0, 295, 200);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), 2);
    Move(340, 260);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), 2);
    // The border followed the pointer, which is still on it after the release.
    Mouse(EVT_MOUSE_UP, 0, 340, 260);
    IFrame::LayoutPass();
    EXPECT_FLOAT_EQ(FrMsgGetFrame(window)->rect.rect.x1, 345);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), 2);
    // A hovered frame without a cursor of its own shows slot 0 whatever slot is selected.
    Move(150, 200);
    ASSERT_EQ(FrGetHoverFrame(), window);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), 0);
    IFrame::CursorSelect(3);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), 0);
    // Its own cursor shows at once, and goes again with it.
    FrSetStdCursor(window, 4);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), -1);
    std::string text = Frame();
    EXPECT_EQ(Count(text, "SET_CURSOR"), 1u) << text;
    FrClearCursor(window);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), 0);
    FrSetStdCursor(window, 5);
    FrDestroy(window);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), 3);
}

TEST_F(FrameCursor, TheQuadPutsTheHotSpotOnThePointer) {
    Restart(0);
    for (const int32_t step : {0, -2}) {
        FrSetUiSize(step);
        const float s = FrGetUiScale();
        SCOPED_TRACE(s);
        EXPECT_FLOAT_EQ(s, step ? 1.25f : 1.0f);
        const std::vector<float> quad = Quad();
        const std::vector<float> expected = {-0.5f * s, -31.5f * s, 31.5f * s, 0.5f * s};
        ASSERT_EQ(quad.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(quad[i], expected[i]) << i;
    }
    // A frame's cursor with its own hot spot, under the pointer.
    FrSetUiSize(0);
    const FrameId window = Edge({100, 100, 300, 300});
    FrSetCursorImage(window, L"test-cursor.tga", 5, 9);
    Move(150, 200);
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), -1);
    const std::vector<float> quad = Quad();
    const std::vector<float> expected = {-5.5f, -22.5f, 26.5f, 9.5f};
    ASSERT_EQ(quad.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(quad[i], expected[i]) << i;
    Logged();
}

// The arrow decoded from the device's DXT1 blocks: colour 0 black, 1 white, 2 grey, 3 clear.
std::vector<uint32_t> DecodeArrow(const std::vector<uint8_t> & blocks) {
    std::vector<uint32_t> pixels(32 * 32);
    for (uint32_t b = 0; b < 64; ++b) {
        uint16_t c0 = 0, c1 = 0;
        uint32_t codes = 0;
        std::memcpy(&c0, &blocks[b * 8], 2);
        std::memcpy(&c1, &blocks[b * 8 + 2], 2);
        std::memcpy(&codes, &blocks[b * 8 + 4], 4);
        EXPECT_EQ(c0, 0x0000);
        EXPECT_EQ(c1, 0xFFFF);
        for (uint32_t t = 0; t < 16; ++t) {
            const uint32_t x = (b % 8) * 4 + t % 4, y = (b / 8) * 4 + t / 4;
            const uint32_t code = (codes >> (2 * t)) & 3;
            const uint32_t colours[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0};
            pixels[y * 32 + x] = colours[code];
        }
    }
    return pixels;
}

TEST_F(FrameCursor, AFramesTextureIsBlendedOverTheArrow) {
    Restart(HARDWARE);
    // Alphas on the blend's steps, colours from a pattern.
    std::vector<uint32_t> source(32 * 32);
    for (uint32_t i = 0; i < source.size(); ++i) {
        const uint32_t alpha = (i * 7 % 4) * 0x55;
        source[i] = alpha << 24 | ((i * 2654435761u) >> 8 & 0xFFFFFF);
    }
    ImgBuffer levels[2] = {reinterpret_cast<uint8_t *>(source.data()), nullptr};
    HGrTexture texture = Keep(GrTextureCreate(levels, IMG_ARGB_8888, {32, 32}, 1, 0));
    const FrameId window = Edge({100, 100, 300, 300});
    FrSetCursorFrame(window, texture);
    HandleRec * composed = FrMsgGetFrame(window)->cursor.record->texture;
    ASSERT_TRUE(composed);
    Touch(IFrame::CursorTestSlotImage(0));
    Touch(composed);
    const CGrRecorder::DeviceTexture * arrowStored = m_recorder.Texture(Id(IFrame::CursorTestSlotImage(0)));
    const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(composed));
    ASSERT_TRUE(arrowStored && stored);
    ASSERT_EQ(arrowStored->levels[0].size(), 64u * 8);
    ASSERT_EQ(stored->levels[0].size(), 32u * 32 * 4);
    const std::vector<uint32_t> arrow = DecodeArrow(arrowStored->levels[0]);
    EXPECT_EQ(arrow[0], 0xFF000000u);  // the tip
    uint32_t white = 0, clear = 0;
    for (uint32_t i = 0; i < arrow.size(); ++i) {
        white += arrow[i] == 0xFFFFFFFFu;
        clear += arrow[i] == 0;
        uint32_t got = 0;
        std::memcpy(&got, &stored->levels[0][i * 4], 4);
        const float a = float(source[i] >> 24) / 255;
        // A clear texel's colour is the block decoder's business.
        for (uint32_t shift = 0; shift < 24 && arrow[i]; shift += 8) {
            const float s = float(source[i] >> shift & 0xFF), t = float(arrow[i] >> shift & 0xFF);
            EXPECT_NEAR(float(got >> shift & 0xFF), s * a + t * (1 - a), 1.0f) << i << " " << shift;
        }
        EXPECT_EQ(got >> 24, std::max(source[i] >> 24, arrow[i] >> 24)) << i;
    }
    EXPECT_GT(white, 50u);
    EXPECT_GT(clear, 800u);
}

TEST_F(FrameCursor, TheDragImageKeepsItsHotSpotOnThePointer) {
    Restart(0);
    const FrameId window = Edge({100, 100, 300, 300});
    Move(400, 300);
    const FrameId image = FrCreateDragImage(0, PlainProc, 0, {32, 32}, {16, 16});
    ASSERT_TRUE(image);
    EXPECT_EQ(FrGetChild(0, 0xFFFFFFFEu), image);
    EXPECT_TRUE(FrTestStyle(image, FR_STYLE_POPUP));
    for (const Vec2 at : {Vec2{400, 300}, Vec2{612.5f, 80.25f}, Vec2{150, 200}}) {
        Move(at.x, at.y);
        IFrame::LayoutPass();
        const FrRect r = FrMsgGetFrame(image)->rect.rect;
        EXPECT_FLOAT_EQ((r.x0 + r.x1) / 2, at.x);
        EXPECT_FLOAT_EQ((r.y0 + r.y1) / 2, at.y);
    }
    // It never takes the mouse: the window under it is hovered.
    EXPECT_EQ(FrGetHoverFrame(), window);
    // The drag's end takes it along.
    FrBeginDrag(window, 0, 0, 1, nullptr, 0);
    FrEndDrag();
    EXPECT_FALSE(FrIsValid(image));
    const FrameId again = FrCreateDragImage(0, PlainProc, 0, {32, 32}, {0, 0});
    FrDestroyDragImage();
    EXPECT_FALSE(FrIsValid(again));
}

TEST_F(FrameCursor, TheLastFrameTakesTheCursorsAlong) {
    Restart(0);
    EXPECT_TRUE(IFrame::CursorTestModel());
    EXPECT_TRUE(IFrame::CursorTestSlotImage(5));
    FrShutdown();
    EXPECT_FALSE(IFrame::CursorTestModel());
    EXPECT_FALSE(IFrame::CursorTestSlotImage(0));
    EXPECT_EQ(IFrame::CursorTestCurrentSlot(), -2);
    FrInitialize(m_device);
}

} // namespace
