// The non-client part as injected event sequences over a window whose hit-test procedure answers
// a caption, borders, corners and a close button: moves, resizes, limits, the close button, the
// state messages and bits, and the cursor slot of every code; drags fed as window input through
// the context's ticks, several inputs to a tick as on a busy machine.
#include "FrMouseSupport.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/Mem.h"
#include "Os/OsInput.h"

#include <cmath>
#include <sstream>

namespace {

// The window's regions, in units from its edges.
constexpr float BORDER = 5, CORNER = 8, CAPTION = 20;

// Takes a point measured from the window's lower left corner, with y growing upwards, and returns
// the first region that matches. The regions overlap, so the order of the tests decides: close
// button, corners, borders, caption, and the client area for the rest. For W, a point at 200 290
// is 100 190 here; it is past the caption's start at 180 but below the upper border at 195, so it
// is the caption.
uint32_t CodeAt(float x, float y, float w, float h) {
    // The button lies inside the caption and has to be tested before it. In a 200 x 200 window it
    // covers x 170 up to 190 and y 180 up to 192, the upper ends excluded.
    if (x >= w - 30 && x < w - 10 && y >= h - CAPTION && y < h - CORNER)
        return FR_HIT_CLOSE;
    // Corners reach 8 units along both edges, further than the 5 of the borders, so a point at 6
    // 197 is still the upper left corner.
    const bool left = x < CORNER, right = x >= w - CORNER, lower = y < CORNER, upper = y >= h - CORNER;
    if (left && upper)
        return FR_HIT_UPPER_LEFT;
    if (right && upper)
        return FR_HIT_UPPER_RIGHT;
    if (right && lower)
        return FR_HIT_LOWER_RIGHT;
    if (left && lower)
        return FR_HIT_LOWER_LEFT;
    // Points where two neighbouring borders meet have been taken by the corners above, so these
    // four tests can stand in any order among themselves. They must precede the caption, whose top
    // 5 units belong to the upper border.
    if (y >= h - BORDER)
        return FR_HIT_UPPER;
    if (x >= w - BORDER)
        return FR_HIT_RIGHT;
    if (y < BORDER)
        return FR_HIT_LOWER;
    if (x < BORDER)
        return FR_HIT_LEFT;
    if (y >= h - CAPTION)
        return FR_HIT_CAPTION;
    return FR_HIT_CLIENT;
}

// W is 200 x 200 at (100, 100): its caption runs from y 280 to 300, the close button is
// 270-290 x 280-292.
const FrMouseShape W{'W', 0, 100, 100, 200, 200};
// The same window as W with flags for buttons 1 and 2, for the case that presses them.
const FrMouseShape W3{'W', 0, 100, 100, 200, 200, 0, FR_MOUSE_BUTTON1 | FR_MOUSE_BUTTON2};

// In an nc line, p is the pressed code, h the hovered code and m a hexadecimal mask of the codes
// that either value left or entered. When p goes from 0 to 9 and h from 12 to 9, the mask has bits
// 0, 9 and 12: 1 + 200 + 1000 = m1201. The limits show in the rectangles: with a maximum height of
// 220, dragging the lower edge far down stops it at 300 - 220 = 80, as the upper edge stays put.
const FrInputCase CASES[] = {
    {"a 3-unit motion on the caption moves nothing and starts nothing",
     {W},
     {"edges W", "move 200 290", "down 0 200 290", "move 203 290", "up 0 203 290", "rect W"},
     {"W nc p0 h12 m1001", "W nc p12 h12 m1001", "W nc p0 h12 m1001", "W rect 100 100 300 300"}},
    {"the caption moves the window; the bit is set between start and end only",
     {W},
     {"edges W", "down 0 200 290", "move 230 250", "move 250 240", "up 0 250 240", "rect W"},
     {"W nc p12 h12 m1001", "W movestart s8000", "W moveend s0", "W nc p0 h12 m1001", "W rect 150 50 350 250"}},
    {"the lower-left corner dragged up by 20 moves the left and lower edges, the upper stays",
     {W},
     {"edges W", "down 0 102 102", "move 112 122", "up 0 112 122", "rect W"},
     {"W nc p7 h7 m81", "W sizestart s10000", "W sizeend s0", "W nc p0 h7 m81", "W rect 110 120 300 300"}},
    {"the upper-right corner and the upper border",
     {W},
     {"edges W", "down 0 298 298", "move 318 288", "up 0 318 288", "rect W", "down 0 200 289", "move 200 279",
      "up 0 200 279", "rect W"},
     {"W nc p5 h5 m21", "W sizestart s10000", "W sizeend s0", "W nc p0 h5 m21", "W rect 100 100 320 290",
      "W nc p8 h8 m121", "W sizestart s10000", "W sizeend s0", "W nc p0 h8 m101", "W rect 100 100 320 280"}},
    {"a resize stops at 10 units, at the minimum (which the layout applies too) and at the maximum",
     {W},
     {"edges W", "down 0 298 200", "move 20 200", "up 0 20 200", "rect W", "min W 50 0", "rect W", "down 0 102 200",
      "move 140 200", "up 0 140 200", "rect W", "max W 0 220", "down 0 125 102", "move 125 0", "up 0 125 0",
      "rect W"},
     {"W nc p9 h9 m201", "W sizestart s10000", "W sizeend s0", "W nc p0 h0 m201", "W rect 100 100 110 300",
      "W rect 100 100 150 300", "W nc p11 h11 m801", "W sizestart s10000", "W sizeend s0", "W nc p0 h1 m803",
      "W rect 100 100 150 300", "W nc p10 h10 m403", "W sizestart s10000", "W sizeend s0", "W nc p0 h0 m401",
      "W rect 100 80 150 300"}},
    {"a release past the last motion ends the move and the resize where the button came up",
     {W},
     {"edges W", "down 0 200 290", "move 230 250", "up 0 236 250", "rect W", "down 0 334 150", "move 354 150",
      "up 0 360 150", "rect W"},
     {"W nc p12 h12 m1001", "W movestart s8000", "W moveend s0", "W nc p0 h12 m1001", "W rect 136 60 336 260",
      "W nc p9 h9 m1201", "W sizestart s10000", "W sizeend s0", "W nc p0 h0 m201", "W rect 136 60 362 260"}},
    {"the close button released elsewhere closes nothing; the hover code follows",
     {W},
     {"edges W", "down 0 275 285", "move 200 200", "move 275 285", "move 200 200", "up 0 200 200"},
     {"W nc p2 h2 m5", "W nc p2 h1 m6", "W nc p2 h2 m6", "W nc p2 h1 m6", "W nc p0 h1 m5"}},
    {"the close button released on it closes the window",
     {W},
     {"edges W", "down 0 275 285", "up 0 275 285"},
     {"W nc p2 h2 m5", "W destroy"}},
    {"a window that closes itself on the close query ends the release",
     {W},
     {"edges W", "on W 7 destroy W", "down 0 275 285", "up 0 275 285", "move 200 200"},
     {"W nc p2 h2 m5", "W destroy", "hovered R from -"}},
    {"presses with other buttons, or with two buttons down, are not tracked",
     {W3},
     {"edges W", "down 1 200 290", "move 230 250", "up 1 230 250", "down 2 200 200", "down 0 200 290",
      "move 240 250", "up 0 240 250", "up 2 240 250", "rect W"},
     {"W nc p0 h1 m3", "W hover 1", "hovered W from -", "W down 2 in1 held4", "W down 0 in1 held5",
      "W move in1 held5", "W up 0 in1 held4", "W up 2 in1 held0", "W rect 100 100 300 300"}},
};

// Adds window steps to the mouse steps by overriding Run, so the tables can mix both kinds. A step
// it does not know goes to the base class whole.
class FrameNonClient : public CFrameMouseTest {
protected:
    // Steps of the mouse tests and: "edges F", "rect F", "min F W H", "max F W H".
    void Run(const std::string & step) override {
        std::istringstream in(step);
        std::string word;
        // Stays 0 when a step has only one word. For a mouse step it picks up the first digit of a
        // number, which does no harm because the base class parses the step again from its full
        // text.
        char frame = 0;
        in >> word >> frame;
        if (word == "edges") {
            On(Id(frame), FR_MSG_HIT_TEST, [](const FrameMsg *, uintptr_t data) {
                const auto * hit = reinterpret_cast<const FrHitRecord *>(data);
                // The code is both input and answer. It is replaced only while it still says
                // client, so another code already chosen is kept.
                if (*hit->code == FR_HIT_CLIENT)
                    *hit->code = CodeAt(hit->x, hit->y, hit->width, hit->height);
            });
        } else if (word == "rect") {
            // A new position or limit takes effect in the layout, so the pass must run before the
            // rectangle is read.
            IFrame::LayoutPass();
            const FrRect r = FrMsgGetFrame(Id(frame))->rect.rect;
            char line[64];
            // The format prints whole values without decimals, which is how the tables spell them.
            std::snprintf(line, sizeof(line), "%c rect %g %g %g %g", frame, r.x0, r.y0, r.x1, r.y1);
            Log().push_back(line);
        } else if (word == "min" || word == "max") {
            // A 0 leaves that axis without a limit: max W 0 220 bounds the height and keeps the
            // width of 50.
            int w = 0, h = 0;
            in >> w >> h;
            (word == "min" ? FrSetMinSize : FrSetMaxSize)(Id(frame), {int16_t(w), int16_t(h)});
        } else {
            CFrameMouseTest::Run(step);
        }
        // Each move lays the window out, as the frame cycle does between events.
        IFrame::LayoutPass();
    }
};

// Replays each case on a rebuilt fixture, as the steps move, resize and even destroy the window.
TEST_F(FrameNonClient, EventSequencesGiveTheirMessageLogs) {
    for (const FrInputCase & c : CASES) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_ids.clear();
        m_buttons = 0;
        // The nc, start and end lines in the tables depend on this call, so it is repeated after
        // each SetUp and before the first step.
        LogNonClientStates();
        Build(c.shapes);
        RunAll(c.steps);
        EXPECT_EQ(Log(), c.log);
    }
}

// Moves over one point of each region and compares three things: the code from the hit test, the
// window's hover code and the cursor slot.
TEST_F(FrameNonClient, EveryCodeSelectsItsCursorSlot) {
    Build({W});
    Run("edges W");
    LogNonClientStates();
    struct Point {
        float    x, y;
        uint32_t code;
        int32_t  slot;
    };
    // Opposite corners share a slot, as they resize along the same diagonal: 5 for upper left and
    // lower right, 4 for the other two. Left and right borders use 2, upper and lower 3, and codes
    // that do not resize use 0.
    const Point points[] = {
        {200, 200, FR_HIT_CLIENT, 0},       {275, 285, FR_HIT_CLOSE, 0},      {102, 298, FR_HIT_UPPER_LEFT, 5},
        {298, 298, FR_HIT_UPPER_RIGHT, 4},  {298, 102, FR_HIT_LOWER_RIGHT, 5}, {102, 102, FR_HIT_LOWER_LEFT, 4},
        {200, 298, FR_HIT_UPPER, 3},        {298, 200, FR_HIT_RIGHT, 2},      {200, 102, FR_HIT_LOWER, 3},
        {102, 200, FR_HIT_LEFT, 2},         {200, 290, FR_HIT_CAPTION, 0},
    };
    for (const Point & p : points) {
        SCOPED_TRACE(p.code);
        Move(p.x, p.y);
        // Pressed starts at 1 so that reading 0 afterwards proves the call wrote it.
        uint32_t pressed = 1, hover = 0;
        IFrame::NonClientStateOf(FrMsgGetFrame(Id('W')), &pressed, &hover);
        EXPECT_EQ(pressed, 0u);
        EXPECT_EQ(hover, p.code);
        EXPECT_EQ(IFrame::CursorTestCurrentSlot(), p.slot);
    }
    // Off the window the codes are 0 for it.
    Move(500, 500);
    uint32_t pressed = 1, hover = 1;
    IFrame::NonClientStateOf(FrMsgGetFrame(Id('W')), &pressed, &hover);
    EXPECT_EQ(pressed + hover, 0u);
}

// Window input as the platform layer queues it, the window 1024 x 768 pixels.
class FrameNonClientInput : public FrameNonClient {
protected:
    static constexpr int32_t WIDTH = 1024, HEIGHT = 768;

    // The order matters: the size has to be queued, then handled by a tick, before the root's
    // client size can be read. Pointer divides by that size.
    void SetUp() override {
        FrameNonClient::SetUp();
        Post(OS_INPUT_WINDOW_SIZE, WIDTH, HEIGHT);
        Tick();
        m_screen = FrGetRootClientSize();
    }

    static void Post(uint32_t kind, int32_t x, int32_t y, uint32_t value = 0) {
        // The message is put in an allocated block rather than on the stack because it is handled
        // in a later tick, after this function has returned.
        auto * block = static_cast<OsInputMsg *>(ALLOC(sizeof(OsInputMsg), 0));
        *block = {kind, x, y, value, 0, nullptr};
        const OsInputEvent record{nullptr, OS_INPUT_APP_WHOLE_MSG, 0, 0, block};
        OsInputPostEvent(&record);
    }

    // A pointer input at a point in UI units.
    void Pointer(uint32_t kind, float x, float y) {
        const int32_t px = int32_t(std::lround(x / m_screen.x * WIDTH));
        // Pixel rows count from the top while UI units count from the bottom. With 768 rows the
        // last is 767, so y 0 maps to row 767, and y 290 to row 477 if a unit is one pixel.
        const int32_t py = HEIGHT - 1 - int32_t(std::lround(y / m_screen.y * HEIGHT));
        Post(kind, px, py);
    }

    // One tick: the queued input, then the frame with its layout pass.
    void Tick() {
        TestTick(m_context, ++m_now);
        // Set again after each tick, before the test body goes on to call frame functions itself.
        PropSetContext(m_context->prop);
    }

    // Gives the two corners, not a corner and a size. It runs no layout pass, so an end handler
    // calling it in the middle of a tick sees the rectangle as it stands then.
    static std::string Rect(char name, FrameId id) {
        Vec2 at, size;
        FrGetRect(id, &at, &size, nullptr, nullptr);
        std::ostringstream line;
        line << name << ' ' << at.x << ' ' << at.y << ' ' << at.x + size.x << ' ' << at.y + size.y;
        return line.str();
    }
};

TEST_F(FrameNonClientInput, TheEndMessageFindsTheFrameWhereTheButtonCameUp) {
    // F follows W's rectangle as a place handle's target does; the end handlers look at both.
    struct Case {
        const char * name;
        float        x, y;  // the press
        std::string  end, after;
    };
    // The press is at c.x and the release 22 units to the right. Moving shifts both edges, 100 300
    // to 122 322; the right border shifts only the second, to 322.
    const Case cases[] = {
        {"the caption", 200, 290, "moveend W 122 100 322 300, F 122 100 322 300", "W 122 100 322 300"},
        {"the right border", 298, 200, "sizeend W 100 100 322 300, F 100 100 322 300", "W 100 100 322 300"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_ids.clear();
        Build({W, {'F', 0, 0, 0, 10, 10}});
        Run("edges W");
        const FrameId w = Id('W'), f = Id('F');
        // F starts as an unrelated 10 x 10 frame, so it can match W only through this handler. If
        // the end message came before W's last rectangle change was announced, F would still show
        // an earlier one.
        On(w, FR_MSG_RECT_CHANGED, [f](const FrameMsg *, uintptr_t data) {
            const auto & r = *reinterpret_cast<const FrRectRecord *>(data);
            FrSetPosition(f, {r.x, r.y}, {r.width, r.height});
        });
        std::vector<std::string> ends;
        // Both messages are watched in both cases, so an end of the wrong kind or a second end
        // would show up in the list.
        for (uint32_t message : {FR_MSG_MOVE_END, FR_MSG_SIZE_END}) {
            On(w, message, [&ends, w, f](const FrameMsg * msg, uintptr_t) {
                const char * what = msg->message == FR_MSG_MOVE_END ? "moveend " : "sizeend ";
                ends.push_back(what + Rect('W', w) + ", " + Rect('F', f));
            });
        }
        Pointer(OS_INPUT_MOUSE_MOVE, c.x, c.y);
        Tick();
        Pointer(OS_INPUT_MOUSE_DOWN, c.x, c.y);
        Tick();
        // Each of these motions gets its own tick, so the drag is well under way before the
        // crowded last one.
        for (float dx : {4, 8, 12}) {
            Pointer(OS_INPUT_MOUSE_MOVE, c.x + dx, c.y);
            Tick();
        }
        // The last motions and the release, a little past them, reach one tick.
        Pointer(OS_INPUT_MOUSE_MOVE, c.x + 16, c.y);
        Pointer(OS_INPUT_MOUSE_MOVE, c.x + 20, c.y);
        Pointer(OS_INPUT_MOUSE_UP, c.x + 22, c.y);
        Tick();
        // Exactly one end is expected, and its text already holds the release position rather than
        // that of the last motion, 2 units short of it.
        EXPECT_EQ(ends, std::vector<std::string>{c.end});
        EXPECT_EQ(Rect('W', w), c.after);
    }
}

} // namespace
