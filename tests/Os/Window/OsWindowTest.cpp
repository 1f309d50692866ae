/*
 * Checks native windows by opening real ones, pumping their messages and looking at the pixels
 * they paint. CTestWindow joins the parts: a test puts its drawing into the window, a redraw runs
 * it inside the paint call, and the painted bitmap is copied so that colours and the extent of the
 * ink can be measured afterwards. Idle calls and input records are collected in the same object
 * while the pump runs. Text can be measured only during a paint, so tests measure inside the
 * drawing function and carry the widths out through captured variables.
 */
#include "Os/OsWindow.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The trailing underscore keeps these names clear of the macros that the Windows headers define.
constexpr uint32_t WM_KEYDOWN_ = 0x100, WM_KEYUP_ = 0x101, WM_CHAR_ = 0x102, WM_TIMER_ = 0x113,
                   WM_MOUSEMOVE_ = 0x200, WM_LBUTTONDOWN_ = 0x201, WM_LBUTTONUP_ = 0x202, WM_RBUTTONDOWN_ = 0x204,
                   WM_RBUTTONUP_ = 0x205,
                   WM_MOUSEWHEEL_ = 0x20A, WM_XBUTTONDOWN_ = 0x20B, WM_XBUTTONUP_ = 0x20C;

bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr;
}

// A window whose paint runs a test's drawing and keeps a copy of the bitmap.
class CTestWindow : public COsWindow {
public:
    // Runs in each paint while it is set. It usually captures a test's local variables by
    // reference, so they must live as long as a paint can still come.
    std::function<void()> draw;
    std::vector<uint8_t> bitmap;
    unsigned rowPixels = 0;
    std::vector<OsInputMsg> inputs;
    unsigned idles = 0;

    void Idle() override { ++idles; }
    // Keeps whatever arrives, including input the test did not post, so tests search by kind and
    // do not rely on a position in the list.
    void Input(const OsInputMsg & input) override { inputs.push_back(input); }
    void Paint(uint8_t pixels[], unsigned row) override {
        if (draw)
            draw();
        rowPixels = row;
        // The row length counts pixels, not bytes, and a pixel takes three bytes. A window opened
        // as 601 by 199 has rows of 604 pixels and 200 rows, so 604 * 200 * 3 = 362400 bytes are
        // copied.
        bitmap.assign(pixels, pixels + size_t(row) * height * 3);
    }
    unsigned height = 0;

    bool Open(unsigned width, unsigned h, bool closeButton = false) {
        // Rounds up to a multiple of four: 199 becomes 200, and 100 stays. It is set before the
        // window is created, so that a paint arriving during creation already finds the height it
        // copies by.
        height = (h + 3) & ~3u;
        return OsWindowCreate(this, "Window test", width, h, closeButton);
    }
    // Blue, green, red at a pixel of the last paint.
    std::string At(unsigned x, unsigned y) const {
        // Needs an earlier paint and a position inside the bitmap. With rows of 604 pixels, x 2
        // and y 1 give byte (604 + 2) * 3 = 1818.
        const uint8_t * p = &bitmap[(size_t(y) * rowPixels + x) * 3];
        // The explicit length keeps zero bytes in the string; black would otherwise come out
        // empty.
        return std::string(reinterpret_cast<const char *>(p), 3);
    }
};

std::string Bgr(uint8_t b, uint8_t g, uint8_t r) {
    return std::string{char(b), char(g), char(r)};
}

// Columns and rows of the pixels that differ from the background inside an area.
struct Extent {
    // Starts inside out, so the first differing pixel sets all four edges. The edges mean
    // something only when the count is above zero.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
};
// Right and bottom are exclusive on the way in, but the extent returned is inclusive. Ink in
// columns 20 to 59 gives x0 20 and x1 59, which is a width of x1 - x0 + 1 = 40.
Extent Ink(const CTestWindow & window, const std::string & background, int left, int top, int right, int bottom) {
    Extent e;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (window.At(unsigned(x), unsigned(y)) != background) {
                e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
                ++e.count;
            }
    return e;
}

// Pumps without waiting until the condition holds (bounded).
void PumpUntil(const std::function<bool()> & done) {
    // The bound is a number of turns, not a time. The loop can end with the condition unmet, so
    // callers check it again themselves.
    for (int i = 0; i < 100000 && !done(); ++i)
        OsWindowPump(false);
}

} // namespace

TEST(OsWindow, PumpWithoutWindowsEndsAtOnce) {
    // Even the waiting form has to return here, since without a window no message would ever wake
    // it.
    EXPECT_EQ(OsWindowPump(true), 0);
    EXPECT_EQ(OsWindowPump(false), 0);
    EXPECT_EQ(OsWindowGetMainHandle(), nullptr);
}

TEST(OsWindow, BitmapRowsAreMultiplesOfFourAndSlotsAreReused) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestWindow first, second, third;
    ASSERT_TRUE(first.Open(601, 199));
    ASSERT_TRUE(second.Open(100, 100));
    // With two windows open, the main handle is that of the second one, not of the one in slot 0.
    EXPECT_EQ(OsWindowGetMainHandle(), OsWindowGetHandle(&second));
    ASSERT_TRUE(OsWindowRedraw(&first));
    // 601 rounded up to the next multiple of four.
    EXPECT_EQ(first.rowPixels, 604u);
    EXPECT_EQ(first.Slot(), 0u);
    EXPECT_EQ(second.Slot(), 1u);
    OsWindowDestroy(&first);
    ASSERT_TRUE(third.Open(50, 50));
    // The new window takes the slot that the destroyed one gave up, not slot 2.
    EXPECT_EQ(third.Slot(), 0u);
    // The pump calls the idle operation of every live window when nothing waits.
    PumpUntil([&] { return second.idles > 0 && third.idles > 0; });
    EXPECT_GT(second.idles, 0u);
    EXPECT_GT(third.idles, 0u);
    // Closing leaves the record; the pump ends when no window is left.
    EXPECT_TRUE(OsWindowClose(&second));
    // A closed window may still be passed in and the redraw just reports false. After
    // OsWindowDestroy the same call is an assertion, as the last line of this test checks.
    EXPECT_FALSE(OsWindowRedraw(&second));
    EXPECT_TRUE(OsWindowClose(&third));
    EXPECT_EQ(OsWindowPump(true), 0);
    EXPECT_EQ(OsWindowGetMainHandle(), nullptr);
    OsWindowDestroy(&second);
    OsWindowDestroy(&third);
    EXPECT_ASSERTS(OsWindowRedraw(&third));
}

TEST(OsWindow, PaintFillsButtonFaceAndDrawsAlignedText) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestWindow window;
    ASSERT_TRUE(window.Open(400, 200));
    unsigned font = OsWindowCreateFont(&window, -18, true, false);
    // A negative size asks for that many pixels: -18 gives a height of 18.
    EXPECT_EQ(OsWindowGetFontHeight(&window, font), 18u);
    EXPECT_EQ(OsWindowGetFontClass(&window, font), 0u);  // English here
    EXPECT_EQ(OsWindowMeasureText(&window, font, "WWW"), 0u) << "not painting";

    struct Case {
        uint32_t flags;
        OsWindowRect rect;
    };
    const Case cases[] = {
        {0, {20, 20, 380, 60}},
        {OS_WINDOW_TEXT_CENTER, {20, 20, 380, 60}},
        {OS_WINDOW_TEXT_RIGHT, {20, 20, 380, 60}},
        {OS_WINDOW_TEXT_VCENTER, {20, 60, 380, 160}},
        {OS_WINDOW_TEXT_BOTTOM, {20, 60, 380, 160}},
    };
    for (const Case & c : cases) {
        unsigned width = 0;
        window.draw = [&] {
            width = OsWindowMeasureText(&window, font, "WWW");
            // No font was created under this number, so the width is zero even during a paint.
            EXPECT_EQ(OsWindowMeasureText(&window, font + 100, "WWW"), 0u);
            // The colour is in the order blue, green, red, so this is pure red. The part after the
            // line feed must not appear; if it did, the ink would be wider than the measured "WWW"
            // and the width check below would fail.
            OsWindowText text{font, {0, 0, 255}, c.rect, c.flags, "WWW\nnot drawn", nullptr};
            OsWindowDrawText(&window, &text);
        };
        ASSERT_TRUE(OsWindowRedraw(&window));
        // Both corners lie outside each rectangle in the table, so they show the plain background
        // that the ink is compared with.
        std::string face = window.At(0, 0);
        EXPECT_EQ(window.At(399, 199), face);
        Extent ink = Ink(window, face, 0, 0, 400, 200);
        ASSERT_GT(ink.count, 0) << c.flags;
        EXPECT_GT(width, 20u);
        // Pure red shows where the strokes are solid.
        Extent red;
        for (int y = ink.y0; y <= ink.y1; ++y)
            for (int x = ink.x0; x <= ink.x1; ++x)
                if (window.At(unsigned(x), unsigned(y)) == Bgr(0, 0, 255))
                    ++red.count;
        EXPECT_GT(red.count, 10) << c.flags;
        // The rectangles run from 20 to 380, so the centre is 200. The few pixels of tolerance
        // allow for the blank space a glyph has at its sides.
        int centre = (c.rect.left + c.rect.right) / 2;
        if (c.flags & OS_WINDOW_TEXT_RIGHT)
            EXPECT_NEAR(ink.x1, c.rect.right - 1, 3);
        else if (c.flags & OS_WINDOW_TEXT_CENTER)
            EXPECT_NEAR((ink.x0 + ink.x1) / 2, centre, 3);
        else
            EXPECT_NEAR(ink.x0, c.rect.left, 3);
        EXPECT_NEAR(ink.x1 - ink.x0 + 1, int(width), 4);
        int fontTop = c.rect.top;
        // For the rectangle from 60 to 160 this is 60 + (100 - 18) / 2 = 101, so the ink must lie
        // in rows 101 to 127.
        if (c.flags & OS_WINDOW_TEXT_VCENTER)
            fontTop = c.rect.top + (c.rect.bottom - c.rect.top - 18) / 2;
        // Here the ink must end by row 159 and start no higher than 160 - 26 = 134. The 26 rows
        // are the font height of 18 and 8 to spare.
        if (c.flags & OS_WINDOW_TEXT_BOTTOM) {
            EXPECT_LE(ink.y1, c.rect.bottom - 1);
            EXPECT_GE(ink.y0, c.rect.bottom - 26);
        } else {
            EXPECT_GE(ink.y0, fontTop);
            EXPECT_LE(ink.y1, fontTop + 26);
        }
    }
    OsWindowDestroy(&window);
}

TEST(OsWindow, Windows9xFontsComeFromTheDefaultGuiFont) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestWindow window;
    ASSERT_TRUE(window.Open(200, 60));
    // On only while the font is created, so that measuring and drawing below run in the normal
    // mode.
    OsForceWin9x(true);
    unsigned font = OsWindowCreateFont(&window, -22, false, true);
    OsForceWin9x(false);
    EXPECT_EQ(OsWindowGetFontHeight(&window, font), 22u);
    unsigned width = 0;
    window.draw = [&] {
        width = OsWindowMeasureText(&window, font, "Win9x");
        OsWindowText text{font, {0, 0, 0}, {0, 0, 200, 60}, 0, "Win9x", nullptr};
        OsWindowDrawText(&window, &text);
    };
    ASSERT_TRUE(OsWindowRedraw(&window));
    EXPECT_GT(width, 30u);
    // The background comes from the far corner because the text starts at the top left, where its
    // own ink could be.
    EXPECT_GT(Ink(window, window.At(199, 59), 0, 0, 200, 60).count, 20);
    OsWindowDestroy(&window);
}

TEST(OsWindow, TextIsClippedUnlessWrapped) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestWindow window;
    ASSERT_TRUE(window.Open(300, 100));
    unsigned font = OsWindowCreateFont(&window, -22, false, false);
    // 30 by 10 pixels is too narrow for the text and too low for a font of 22 pixels, so the
    // drawing would run over the right and bottom edges if it were not clipped.
    const OsWindowRect small{10, 10, 40, 20};
    window.draw = [&] {
        OsWindowText text{font, {0, 0, 0}, small, 0, "Clipped text", nullptr};
        OsWindowDrawText(&window, &text);
    };
    ASSERT_TRUE(OsWindowRedraw(&window));
    std::string face = window.At(0, 0);
    Extent ink = Ink(window, face, 0, 0, 300, 100);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.x0, small.left);
    EXPECT_LT(ink.x1, small.right);
    EXPECT_GE(ink.y0, small.top);
    EXPECT_LT(ink.y1, small.bottom);
    OsWindowDestroy(&window);
}

TEST(OsWindow, WrapCutsAfterTheLastBlankAndHandsBackTheRest) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestWindow window;
    ASSERT_TRUE(window.Open(400, 100));
    unsigned font = OsWindowCreateFont(&window, -15, false, false);
    const char text[] = "alpha beta gamma";
    const char * rest = nullptr;
    const char * restOfBreak = nullptr;
    const char * restOfNothing = nullptr;
    window.draw = [&] {
        // Wide enough for "alpha bet" but not for "beta" in full, so the break has to fall after
        // "alpha " and leave "beta gamma".
        int wide = int(OsWindowMeasureText(&window, font, "alpha bet"));
        OsWindowText line{font, {0, 0, 0}, {0, 0, wide, 40}, OS_WINDOW_TEXT_WRAP, text, &rest};
        OsWindowDrawText(&window, &line);
        // A line feed ends the line; the blanks before it and the feed itself are passed.
        OsWindowText feed{font, {0, 0, 0}, {0, 50, 400, 90}, OS_WINDOW_TEXT_WRAP, "one  \ntwo", &restOfBreak};
        OsWindowDrawText(&window, &feed);
        // An unknown font draws nothing, yet the rest is still set, to an empty string and not
        // left null.
        OsWindowText none{font + 9, {0, 0, 0}, {0, 50, 400, 90}, 0, "never", &restOfNothing};
        OsWindowDrawText(&window, &none);
    };
    ASSERT_TRUE(OsWindowRedraw(&window));
    EXPECT_STREQ(rest, "beta gamma");
    EXPECT_STREQ(restOfBreak, "two");
    EXPECT_STREQ(restOfNothing, "");
    // Only "alpha " was drawn: nothing at the right of where "alpha" ends.
    Extent ink = Ink(window, window.At(399, 0), 0, 0, 400, 45);
    // The ink was taken before the next redraw replaces the bitmap, and only down to row 45, which
    // keeps out the second text that starts at row 50. The redraw serves just to measure "alpha"
    // during a paint.
    int alpha = 0;
    window.draw = [&] { alpha = int(OsWindowMeasureText(&window, font, "alpha")); };
    OsWindowRedraw(&window);
    EXPECT_LE(ink.x1, alpha + 1);
    OsWindowDestroy(&window);
}

TEST(OsWindow, MessagesReachTheOwnerAsInputRecords) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestWindow window;
    ASSERT_TRUE(window.Open(200, 100, true));
    // Builds the last parameter of a key message: a repeat count of 1, the scan code from bit 16,
    // the extended flag in bit 24 and, for a release, the two top bits. Releasing scan code 0x39
    // gives 0xC0390001.
    auto key = [](uint32_t scan, bool extended, bool up) {
        return intptr_t(1 | scan << 16 | (extended ? 1u << 24 : 0) | (up ? 0xC0000000u : 0));
    };
    const struct {
        uint32_t message;
        uintptr_t wparam;
        intptr_t lparam;
        // Kind, x, y, value and flags, in that order. A position of 33 | 43 << 16 must arrive as x
        // 33 and y 43. For buttons the value is a number: 0 for left, 2 for right, 4 for the extra
        // button posted here.
        OsInputMsg expected;
        bool where;  // the position is checked too
    } cases[] = {
        {WM_KEYDOWN_, 0x0D, key(0x1C, false, false), {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_ENTER, 0, nullptr}, false},
        {WM_KEYUP_, 0x20, key(0x39, false, true), {OS_INPUT_KEY_UP, 0, 0, OS_KEY_SPACE, 0x4000, nullptr}, false},
        {WM_KEYDOWN_, 0x09, key(0x0F, false, false), {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_TAB, 0, nullptr}, false},
        {WM_KEYDOWN_, 0x25, key(0x4B, true, false), {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_LEFT, 0, nullptr}, false},
        {WM_KEYDOWN_, 0x1B, key(0x01, false, false), {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_ESCAPE, 0, nullptr}, false},
        // What the small stand-in translator never gave a dialog: characters, the wheel, more buttons.
        {WM_CHAR_, 0xE9, key(0x12, false, false), {OS_INPUT_CHAR, 0, 0, 0xE9, 0, nullptr}, false},
        {WM_MOUSEWHEEL_, uintptr_t(-120) << 16, 0, {OS_INPUT_WHEEL, 0, 0, uint32_t(-120), 0, nullptr}, false},
        {WM_XBUTTONDOWN_, 2 << 16, 33 | 43 << 16, {OS_INPUT_MOUSE_DOWN, 33, 43, 4, 0, nullptr}, true},
        {WM_XBUTTONUP_, 2 << 16, 34 | 44 << 16, {OS_INPUT_MOUSE_UP, 34, 44, 4, 0, nullptr}, true},
        {WM_RBUTTONDOWN_, 2, 35 | 45 << 16, {OS_INPUT_MOUSE_DOWN, 35, 45, 2, 0, nullptr}, true},
        {WM_RBUTTONUP_, 0, 36 | 46 << 16, {OS_INPUT_MOUSE_UP, 36, 46, 2, 0, nullptr}, true},
        {WM_MOUSEMOVE_, 0, 30 | 40 << 16, {OS_INPUT_MOUSE_MOVE, 30, 40, 0, 0, nullptr}, true},
        {WM_LBUTTONDOWN_, 1, 31 | 41 << 16, {OS_INPUT_MOUSE_DOWN, 31, 41, 0, 0, nullptr}, true},
        {WM_LBUTTONUP_, 0, 32 | 42 << 16, {OS_INPUT_MOUSE_UP, 32, 42, 0, 0, nullptr}, true},
        {WM_TIMER_, 1, 0, {OS_INPUT_TIMER, 0, 0, 0, 0, nullptr}, false},
    };
    for (const auto & c : cases) {
        // Two cases can expect the same kind, so a record left from an earlier one would end the
        // wait too soon.
        window.inputs.clear();
        ASSERT_TRUE(OsWindowPostForTest(OsWindowGetHandle(&window), c.message, c.wparam, c.lparam));
        PumpUntil([&] {
            for (const OsInputMsg & input : window.inputs)
                if (input.kind == c.expected.kind)
                    return true;
            return false;
        });
        bool found = false;
        // Each record of the expected kind must have the right values, not just one of them.
        for (const OsInputMsg & input : window.inputs)
            if (input.kind == c.expected.kind) {
                found = true;
                EXPECT_EQ(input.value, c.expected.value) << c.message;
                EXPECT_EQ(input.flags, c.expected.flags) << c.message;
                if (c.where) {
                    EXPECT_EQ(input.x, c.expected.x);
                    EXPECT_EQ(input.y, c.expected.y);
                }
            }
        EXPECT_TRUE(found) << c.message;
    }
    // The window's own timer arrives as timer records.
    window.inputs.clear();
    OsWindowSetTimer(&window, 10);
    // Looks at the newest record only, as other input may arrive before the timer.
    PumpUntil([&] { return !window.inputs.empty() && window.inputs.back().kind == OS_INPUT_TIMER; });
    OsWindowKillTimer(&window);
    ASSERT_FALSE(window.inputs.empty());
    EXPECT_EQ(window.inputs.back().kind, OS_INPUT_TIMER);
    OsWindowDestroy(&window);
}

// The game window's relative mouse mode is its own: a native window beside it (an alert) gets
// its plain client positions.
TEST(OsWindow, MouseStateIsEachWindowsOwn) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestWindow window;
    ASSERT_TRUE(window.Open(200, 100));
    // Switches on the captured mouse mode. The move posted below must still arrive as 30, 40 and
    // not as a relative distance.
    ASSERT_TRUE(OsInputCaptureCursor());
    window.inputs.clear();
    ASSERT_TRUE(OsWindowPostForTest(OsWindowGetHandle(&window), WM_MOUSEMOVE_, 0, 30 | 40 << 16));
    // Serves as the end of the wait and as the result. It looks for the exact position because
    // capturing can bring moves of its own.
    auto posted = [&] {
        for (const OsInputMsg & input : window.inputs)
            if (input.kind == OS_INPUT_MOUSE_MOVE && input.x == 30 && input.y == 40)
                return true;
        return false;
    };
    PumpUntil(posted);
    OsInputReleaseCursor();
    EXPECT_TRUE(posted());
    OsWindowDestroy(&window);
}

TEST(OsWindow, CenterMinimizeAndRestore) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestWindow window;
    ASSERT_TRUE(window.Open(200, 100, true));
    OsWindow handle = OsWindowGetHandle(&window);
    OsWindowCenter(handle);
    OsWindowMinimize(handle);
    // Minimizing twice must do no harm, and a single restore follows. These calls return nothing
    // that is checked here, so the redraw at the end shows that the window is still usable.
    OsWindowMinimize(handle);
    OsWindowRestore(handle);
    OsWindowMinimize(nullptr);  // not a window: nothing
    OsWindowRestore(nullptr);
    EXPECT_TRUE(OsWindowRedraw(&window));
    OsWindowDestroy(&window);
}
