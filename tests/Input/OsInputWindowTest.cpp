/*
 * Sends window messages to a real test window, posts events straight to the input queue, and
 * compares the records that OsInputGetEvent then yields. SendMessageW returns after the window
 * procedure has handled the message, so a test can read the queue at once without pumping
 * messages. Reading is not passive: translating a record also moves the mouse capture, recentres
 * the cursor or destroys a closing window, so the point at which a test reads matters. The tests
 * share one window, reset before each test, and the queue is drained afterwards; the close tests
 * make a window of their own because it gets destroyed.
 */
#include "InputTestWindow.h"
#include "Base/rtl/Mem.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"

#include <iterator>
#include <vector>

namespace {

// A key message's lparam: scan code, extended bit, previous-state (repeat) bit.
LPARAM KeyParam(UINT scan, bool extended = false, bool repeat = false) {
    // The low 1 is the repeat count. KeyParam(0x1E, false, true) gives 1 | 0x1E0000 | 0x40000000 =
    // 0x401E0001.
    return LPARAM(1 | (scan << 16) | (extended ? 1u << 24 : 0) | (repeat ? 1u << 30 : 0));
}

// Packs x into the low word and y into the high word, as mouse, move and size messages carry them.
LPARAM Point(int x, int y) {
    // The step through uint16_t stops a negative x from spreading its sign bits over y: Point(-3,
    // 40) is 0xFFFD | 0x28 << 16 = 0x0028FFFD.
    return LPARAM(uint32_t(uint16_t(int16_t(x))) | uint32_t(uint16_t(int16_t(y))) << 16);
}

// One message and the record it should become. When yields is false, expected is not looked at and
// the rows leave it empty.
struct Row {
    const char * name;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool yields;
    OsInputMsg expected;  // data left out
};

// Translates whatever the window queued since the last call.
std::vector<OsInputMsg> Take() {
    std::vector<OsInputMsg> out;
    OsInputMsg msg{};
    // Translation happens inside this call, so its side effects, such as taking or releasing the
    // capture, are complete when the loop ends.
    while (OsInputGetEvent(&msg)) {
        out.push_back(msg);
        // The reader owns the block of a record. The copy already in the result keeps the old
        // pointer, so callers must not use data from these records.
        FREE(msg.data);
        // Clears the freed pointer, so that a record which left data alone could not lead to a
        // second free.
        msg = {};
    }
    return out;
}

// Compares the five plain fields and leaves data to the caller. The checks are EXPECT, so one bad
// record reports all its wrong fields and a table run goes on to the next row.
void ExpectMsg(const OsInputMsg & actual, const OsInputMsg & expected, const char * name) {
    EXPECT_EQ(actual.kind, expected.kind) << name;
    EXPECT_EQ(actual.x, expected.x) << name;
    EXPECT_EQ(actual.y, expected.y) << name;
    EXPECT_EQ(actual.value, expected.value) << name;
    EXPECT_EQ(actual.flags, expected.flags) << name;
}

// GoogleTest builds a new fixture for each test, but the window behind the reference is shared.
// The reset and the drain keep one test's state and unread records from reaching the next.
class OsInputWindowTest : public ::testing::Test {
protected:
    void SetUp() override { m_window.Reset(); }
    void TearDown() override { TestDrainInput(); }
    const CInputTestWindow & m_window = TestSharedWindow();
};

} // namespace

TEST_F(OsInputWindowTest, MessagesTranslateByTheTable) {
    const uint32_t R = OS_INPUT_FLAG_REPEAT;
    // In the key rows the scan code and extended bit choose the key, not the virtual key. Scan
    // 0x47 gives 0x66 (pad 7) with both VK_HOME and VK_NUMPAD7, and 0x18 (Home) once the extended
    // bit is set. Pressing Alt+Enter or Alt+F4 yields nothing, while Alt+X passes as an ordinary
    // key.
    const Row rows[] = {
        {"move", WM_MOVE, 0, Point(-3, 40), true, {OS_INPUT_WINDOW_MOVED, -3, 40, 0, 0}},
        {"size", WM_SIZE, 0, Point(800, 600), true, {OS_INPUT_WINDOW_SIZE, 800, 600, 0, 0}},
        {"activate", WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0, true, {OS_INPUT_WINDOW_ACTIVATION, 0, 0, 1, 0}},
        {"deactivate", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0, true, {OS_INPUT_WINDOW_ACTIVATION, 0, 0, 0, 0}},
        {"focus", WM_SETFOCUS, 0, 0, true, {OS_INPUT_FOCUS_GAINED, 0, 0, 0, 0}},
        {"focus lost", WM_KILLFOCUS, 0, 0, true, {OS_INPUT_FOCUS_LOST, 0, 0, 0, 0}},
        {"app activation", WM_ACTIVATEAPP, 1, 0, true, {OS_INPUT_APP_ACTIVATION, 0, 0, 1, 0}},
        {"A by scan code", WM_KEYDOWN, 'A', KeyParam(0x1E), true, {OS_INPUT_KEY_DOWN, 0, 0, 0x41, 0}},
        {"A repeated", WM_KEYDOWN, 'A', KeyParam(0x1E, false, true), true, {OS_INPUT_KEY_DOWN, 0, 0, 0x41, R}},
        {"A up", WM_KEYUP, 'A', KeyParam(0x1E, false, true), true, {OS_INPUT_KEY_UP, 0, 0, 0x41, R}},
        // On a French layout the key in the US Q position types A: it is still Q.
        {"Q position", WM_KEYDOWN, 'A', KeyParam(0x10), true, {OS_INPUT_KEY_DOWN, 0, 0, 0x51, 0}},
        {"Enter", WM_KEYDOWN, VK_RETURN, KeyParam(0x1C), true, {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_ENTER, 0}},
        {"Alt+Enter", WM_SYSKEYDOWN, VK_RETURN, KeyParam(0x1C), false, {}},
        {"Alt+Enter up", WM_SYSKEYUP, VK_RETURN, KeyParam(0x1C), true, {OS_INPUT_KEY_UP, 0, 0, OS_KEY_ENTER, 0}},
        {"F4", WM_KEYDOWN, VK_F4, KeyParam(0x3E), true, {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_F4, 0}},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, KeyParam(0x3E), false, {}},
        {"Alt+X", WM_SYSKEYDOWN, 'X', KeyParam(0x2D), true, {OS_INPUT_KEY_DOWN, 0, 0, 0x58, 0}},
        {"pad Enter", WM_KEYDOWN, VK_RETURN, KeyParam(0x1C, true), true, {OS_INPUT_KEY_DOWN, 0, 0, 0x69, 0}},
        {"pad 7, Num Lock off", WM_KEYDOWN, VK_HOME, KeyParam(0x47), true, {OS_INPUT_KEY_DOWN, 0, 0, 0x66, 0}},
        {"pad 7, Num Lock on", WM_KEYDOWN, VK_NUMPAD7, KeyParam(0x47), true, {OS_INPUT_KEY_DOWN, 0, 0, 0x66, 0}},
        {"Home", WM_KEYDOWN, VK_HOME, KeyParam(0x47, true), true, {OS_INPUT_KEY_DOWN, 0, 0, 0x18, 0}},
        {"Right", WM_KEYDOWN, VK_RIGHT, KeyParam(0x4D, true), true, {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_RIGHT, 0}},
        {"Shift", WM_KEYDOWN, VK_SHIFT, KeyParam(0x2A), true, {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_SHIFT, 0}},
        {"right Ctrl", WM_KEYDOWN, VK_CONTROL, KeyParam(0x1D, true), true, {OS_INPUT_KEY_DOWN, 0, 0, 0x73, 0}},
        {"Print Screen", WM_KEYUP, VK_SNAPSHOT, KeyParam(0x37, true), true, {OS_INPUT_KEY_UP, 0, 0, OS_KEY_PRINT_SCREEN, 0}},
        {"left Windows key", WM_KEYDOWN, VK_LWIN, KeyParam(0x5B, true), true, {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_OTHER, 0}},
        {"IME process key", WM_KEYDOWN, 0xE5, KeyParam(0x1E), false, {}},
        {"character", WM_CHAR, 0x263A, KeyParam(0x1E, false, true), true, {OS_INPUT_CHAR, 0, 0, 0x263A, R}},
        {"Ctrl+Backspace", WM_CHAR, 127, KeyParam(0x0E), false, {}},
        {"Backspace", WM_CHAR, 8, KeyParam(0x0E), false, {}},
        {"space", WM_CHAR, ' ', KeyParam(0x39), true, {OS_INPUT_CHAR, 0, 0, ' ', 0}},
        {"timer", WM_TIMER, 1, 0, true, {OS_INPUT_TIMER, 0, 0, 0, 0}},
        {"device arrival", WM_DEVICECHANGE, 0x8000, 0, true, {OS_INPUT_DEVICE_CHANGE, 0, 0, 1, 0}},
        {"device removal", WM_DEVICECHANGE, 0x8004, 0, true, {OS_INPUT_DEVICE_CHANGE, 0, 0, 0, 0}},
        {"other device change", WM_DEVICECHANGE, 7, 0, false, {}},
        {"mouse move", WM_MOUSEMOVE, 0, Point(12, 34), true, {OS_INPUT_MOUSE_MOVE, 12, 34, 0, 0}},
        {"IME notice outside IMM mode", WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1, false, {}},
        {"IME context outside IMM mode", WM_IME_SETCONTEXT, 1, 0, false, {}},
        {"graphics notice", OS_INPUT_APP_GR_NOTICE, 0, 0, true, {OS_INPUT_GR_NOTICE, 0, 0, 0, 0}},
        {"device restored", OS_INPUT_APP_GR_RESTORED, 0, 0, true, {OS_INPUT_GR_RESTORED, 0, 0, 0, 0}},
        {"IME character", OS_INPUT_APP_IME_CHAR, 0x4E2D, 0, true, {OS_INPUT_IME_CHAR, 0, 0, 0x4E2D, 0}},
        {"candidates closed", OS_INPUT_APP_CAND_CLOSED, 0, 0, true, {OS_INPUT_CAND_CLOSED, 0, 0, 0, 0}},
        {"reading closed", OS_INPUT_APP_READING_CLOSED, 0, 0, true, {OS_INPUT_READING_CLOSED, 0, 0, 0, 0}},
        {"candidates without a block", OS_INPUT_APP_CAND_OPENED, 0, 0, false, {}},
        {"whole record without a block", OS_INPUT_APP_WHOLE_MSG, 0, 0, false, {}},
        {"anything else", WM_USER + 5, 0, 0, false, {}},
    };
    for (const Row & row : rows) {
        SendMessageW(m_window.Handle(), row.message, row.wparam, row.lparam);
        OsInputMsg msg{};
        const bool yielded = OsInputGetEvent(&msg);
        EXPECT_EQ(yielded, row.yields) << row.name;
        // A missing or unexpected record is already reported above; comparing its fields would
        // only add noise.
        if (yielded && row.yields) {
            ExpectMsg(msg, row.expected, row.name);
        }
        // A message may yield one record at most. This second read also shows that the next row
        // starts from an empty queue.
        EXPECT_FALSE(OsInputGetEvent(&msg)) << row.name;
    }
}

TEST_F(OsInputWindowTest, MouseLeaveRecordIsZeroedButItsKind) {
    SendMessageW(m_window.Handle(), WM_MOUSELEAVE, 0, 0);
    // Starts with non-zero fields so that the zeros checked below must have been written by the
    // call; a translation that set just the kind would leave 5, 6, 7 and 8 behind.
    OsInputMsg msg{OS_INPUT_WHEEL, 5, 6, 7, 8, nullptr};
    ASSERT_TRUE(OsInputGetEvent(&msg));
    ExpectMsg(msg, {OS_INPUT_MOUSE_LEFT, 0, 0, 0, 0, nullptr}, "leave");
    EXPECT_EQ(msg.data, nullptr);
}

// The value field numbers the buttons: 0 left, 1 middle, 2 right, 3 and 4 the two X buttons.
// Capture starts with the first press and must outlast the release of one button while another is
// down.
TEST_F(OsInputWindowTest, ButtonsHoldTheCaptureUntilTheLastRelease) {
    const HWND window = m_window.Handle();
    // The capture follows the records as they are translated.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 20));
    std::vector<OsInputMsg> msgs = Take();
    EXPECT_EQ(GetCapture(), window);
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, Point(11, 21));
    SendMessageW(window, WM_LBUTTONUP, 0, Point(12, 22));
    for (const OsInputMsg & msg : Take())
        msgs.push_back(msg);
    EXPECT_EQ(GetCapture(), window);  // the right button still holds it
    // The right button is never released in this test. Losing the capture must therefore forget
    // the held buttons, or the capture would still be set at the final GetCapture check.
    SendMessageW(window, WM_CAPTURECHANGED, 0, 0);
    SendMessageW(window, WM_CAPTURECHANGED, 0, 0);  // nothing held any more: nothing
    // A double-click message stands in for the second press, so it must count as a press: the
    // middle button is held from here to its release at the end.
    SendMessageW(window, WM_MBUTTONDBLCLK, 0, Point(1, 2));
    SendMessageW(window, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), Point(3, 4));
    // A release without an earlier press still yields a record, with value 4.
    SendMessageW(window, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), Point(3, 4));
    SendMessageW(window, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), Point(3, 4));
    SendMessageW(window, WM_MBUTTONUP, 0, Point(1, 2));
    for (const OsInputMsg & msg : Take())
        msgs.push_back(msg);
    EXPECT_EQ(GetCapture(), nullptr);
    const OsInputMsg expected[] = {
        {OS_INPUT_MOUSE_DOWN, 10, 20, 0, 0, nullptr},
        {OS_INPUT_MOUSE_DOWN, 11, 21, 2, 0, nullptr},
        {OS_INPUT_MOUSE_UP, 12, 22, 0, 0, nullptr},
        {OS_INPUT_CAPTURE_LOST, 0, 0, 0, 0, nullptr},
        {OS_INPUT_MOUSE_DOWN, 1, 2, 1, OS_INPUT_FLAG_DOUBLE_CLICK, nullptr},
        {OS_INPUT_MOUSE_DOWN, 3, 4, 3, 0, nullptr},
        {OS_INPUT_MOUSE_UP, 3, 4, 4, 0, nullptr},
        {OS_INPUT_MOUSE_UP, 3, 4, 3, 0, nullptr},
        {OS_INPUT_MOUSE_UP, 1, 2, 1, 0, nullptr},
    };
    // Stops here on a wrong count, since the loop below indexes expected by the size of msgs.
    ASSERT_EQ(msgs.size(), std::size(expected));
    for (size_t i = 0; i < msgs.size(); ++i) {
        EXPECT_EQ(msgs[i].kind, expected[i].kind) << i;
        if (msgs[i].kind == OS_INPUT_CAPTURE_LOST)
            continue;  // names no fields
        EXPECT_EQ(msgs[i].x, expected[i].x) << i;
        EXPECT_EQ(msgs[i].y, expected[i].y) << i;
        EXPECT_EQ(msgs[i].value, expected[i].value) << i;
        // Flags are compared for presses, where the double click shows; for releases they are left
        // open.
        if (msgs[i].kind == OS_INPUT_MOUSE_DOWN) {
            EXPECT_EQ(msgs[i].flags, expected[i].flags) << i;
        }
    }
}

// Unlike the other mouse messages, WM_MOUSEWHEEL carries screen coordinates. The test passes the
// screen position of client point (5, 6) and expects 5, 6 back.
TEST_F(OsInputWindowTest, WheelPositionComesFromTheScreen) {
    const POINT screen = m_window.ToScreen(5, 6);
    // The wheel delta is the signed high word of wparam. -120 travels as 0xFF88 and must come out
    // sign-extended, as 0xFFFFFF88.
    SendMessageW(m_window.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-120)), Point(screen.x, screen.y));
    const std::vector<OsInputMsg> msgs = Take();
    ASSERT_EQ(msgs.size(), 1u);
    ExpectMsg(msgs[0], {OS_INPUT_WHEEL, 5, 6, uint32_t(-120), 0, nullptr}, "wheel");
}

TEST_F(OsInputWindowTest, RelativeModeReportsOffsetsFromTheCentre) {
    POINT before{0, 0};
    SetCursorPos(200, 150);
    // Reads the position back instead of relying on 200, 150, because the system may have limited
    // the cursor to a smaller area.
    GetCursorPos(&before);
    ASSERT_TRUE(OsInputCaptureCursor());
    // By now the cursor is at the centre. The repeated call must not save that as the position to
    // return to, which the comparison with before after the release would reveal.
    EXPECT_TRUE(OsInputCaptureCursor());  // already in it
    RECT clip;
    ASSERT_TRUE(GetClipCursor(&clip));
    // The expected centre is derived from the clip rectangle that the capture has set, in screen
    // coordinates like those of GetCursorPos.
    const POINT centre{(clip.left + clip.right) / 2, (clip.top + clip.bottom) / 2};
    POINT now;
    GetCursorPos(&now);
    EXPECT_EQ(now.x, centre.x);
    EXPECT_EQ(now.y, centre.y);
    // A move to the screen point centre + (10, -12), given in client coordinates.
    POINT client{centre.x + 10, centre.y - 12};
    ScreenToClient(m_window.Handle(), &client);
    SendMessageW(m_window.Handle(), WM_MOUSEMOVE, 0, Point(client.x, client.y));
    std::vector<OsInputMsg> msgs = Take();
    ASSERT_EQ(msgs.size(), 1u);
    ExpectMsg(msgs[0], {OS_INPUT_MOUSE_MOVE, 10, -12, 0, 0, nullptr}, "relative move");
    GetCursorPos(&now);
    EXPECT_EQ(now.x, centre.x);  // centred again
    EXPECT_EQ(now.y, centre.y);
    // Ends relative mode: the cursor returns to where it was before the capture, and the next move
    // is reported in client coordinates again.
    OsInputReleaseCursor();
    GetCursorPos(&now);
    EXPECT_EQ(now.x, before.x);
    EXPECT_EQ(now.y, before.y);
    SendMessageW(m_window.Handle(), WM_MOUSEMOVE, 0, Point(7, 8));
    msgs = Take();
    ASSERT_EQ(msgs.size(), 1u);
    ExpectMsg(msgs[0], {OS_INPUT_MOUSE_MOVE, 7, 8, 0, 0, nullptr}, "absolute move");
}

// With the close record left unread, the window outlives two OsInputEndFrame calls and is
// destroyed by the third.
TEST_F(OsInputWindowTest, UnreadCloseDestroysTheWindowAtTheSecondFrameEnd) {
    CInputTestWindow closing(false);
    const HWND window = closing.Handle();
    SendMessageW(window, WM_CLOSE, 0, 0);
    OsInputEndFrame(window);
    OsInputEndFrame(window);
    EXPECT_TRUE(IsWindow(window));
    OsInputEndFrame(window);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(OsInputWindowTest, ReadCloseDestroysTheWindow) {
    CInputTestWindow closing(false);
    const HWND window = closing.Handle();
    SendMessageW(window, WM_CLOSE, 0, 0);
    // The records themselves don't matter here; reading the close is what destroys the window,
    // with no frame end needed.
    Take();
    EXPECT_FALSE(IsWindow(window));
}

// A posted event may carry an allocated block. The three events cover its possible ends: handed on
// in data, unpacked as the record itself, or dropped with an ignored message.
TEST_F(OsInputWindowTest, BlocksGoToTheTranslatedRecordOrAreFreed) {
    auto * block = static_cast<uint8_t *>(ALLOC(40, MEM_FLAG_ZERO));
    const OsInputEvent candidates{m_window.Handle(), OS_INPUT_APP_CAND_CHANGED, 0, 0, block};
    OsInputPostEvent(&candidates);
    auto * whole = static_cast<OsInputMsg *>(ALLOC(sizeof(OsInputMsg), 0));
    *whole = {OS_INPUT_TEXT_SERVICES, 3, 0, 1, 2, nullptr};
    const OsInputEvent wholeRecord{m_window.Handle(), OS_INPUT_APP_WHOLE_MSG, 0, 0, whole};
    OsInputPostEvent(&wholeRecord);
    // A block on a record that yields nothing is freed by the translation.
    const OsInputEvent ignored{m_window.Handle(), WM_TIMER + 1, 0, 0, ALLOC(16, 0)};
    OsInputPostEvent(&ignored);
    OsInputMsg msg{};
    ASSERT_TRUE(OsInputGetEvent(&msg));
    EXPECT_EQ(msg.kind, uint32_t(OS_INPUT_CAND_CHANGED));
    // The same pointer comes through, not a copy, so the test now owns the block and frees it.
    EXPECT_EQ(msg.data, block);
    FREE(msg.data);
    msg = {};
    ASSERT_TRUE(OsInputGetEvent(&msg));
    ExpectMsg(msg, {OS_INPUT_TEXT_SERVICES, 3, 0, 1, 2, nullptr}, "whole");
    // This read reaches the ignored event, whose block is freed on the way, and finds nothing more
    // to return.
    EXPECT_FALSE(OsInputGetEvent(&msg));
}
