// Real input through the system: keyboard and mouse events reach the test window and the
// key-state queries.
#include "InputTestWindow.h"
#include "Base/rtl/Mem.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"

#include <vector>

namespace {

// Pumps all messages first and then empties the queue, so the result holds everything typed or
// clicked since the last call. The data of each record is freed here: callers may use the other
// fields of the copies, but not that pointer.
std::vector<OsInputMsg> PumpAndTake() {
    TestPumpAll();
    std::vector<OsInputMsg> out;
    OsInputMsg msg{};
    while (OsInputGetEvent(&msg)) {
        out.push_back(msg);
        FREE(msg.data);
        msg = {};
    }
    return out;
}

// The default ~0u lets every kind through; any other value keeps just the records of that kind.
std::vector<uint32_t> Kinds(const std::vector<OsInputMsg> & msgs, uint32_t only = ~0u) {
    std::vector<uint32_t> kinds;
    for (const OsInputMsg & msg : msgs)
        if (only == ~0u || msg.kind == only)
            kinds.push_back(msg.kind);
    return kinds;
}

void Key(BYTE vkey, BYTE scan, bool up) {
    keybd_event(vkey, scan, up ? KEYEVENTF_KEYUP : 0, 0);
}

} // namespace

TEST(OsInputDevice, TypedKeysArriveAsKeysAndCharacters) {
    const CInputTestWindow & window = TestSharedWindow();
    window.Reset();
    // Injected key strokes go to the foreground window, so without this the rest of the test would
    // say nothing.
    ASSERT_EQ(GetForegroundWindow(), window.Handle());
    Key(VK_SHIFT, 0x2A, false);
    Key('A', 0x1E, false);
    // Asked before anything is pumped: the answer must not wait for the key's message. The shift
    // query below is made only after pumping.
    EXPECT_TRUE(OsInputIsKeyDown(OS_KEY_SHIFT));
    Key('A', 0x1E, false);  // auto-repeat
    Key('A', 0x1E, true);
    const std::vector<OsInputMsg> msgs = PumpAndTake();
    EXPECT_TRUE(OsInputIsShiftDown(OS_KEY_SHIFT));
    // Shift goes up after the records were taken, so its release is not among the six expected
    // below.
    Key(VK_SHIFT, 0x2A, true);
    PumpAndTake();
    EXPECT_FALSE(OsInputIsKeyDown(OS_KEY_SHIFT));
    EXPECT_FALSE(OsInputIsShiftDown(OS_KEY_SHIFT));

    std::vector<OsInputMsg> keys;
    // Other records, such as mouse moves, may be mixed in and are left out, so that the indices
    // below are fixed.
    for (const OsInputMsg & msg : msgs)
        if (msg.kind == OS_INPUT_KEY_DOWN || msg.kind == OS_INPUT_KEY_UP || msg.kind == OS_INPUT_CHAR)
            keys.push_back(msg);
    // Shift down, A down, its character, the repeated A down, its character, A up. The count is
    // asserted because the lines below index all six.
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0].kind, uint32_t(OS_INPUT_KEY_DOWN));
    EXPECT_EQ(keys[0].value, uint32_t(OS_KEY_SHIFT));
    EXPECT_EQ(keys[1].kind, uint32_t(OS_INPUT_KEY_DOWN));
    EXPECT_EQ(keys[1].value, 0x41u);
    EXPECT_EQ(keys[1].flags, 0u);
    EXPECT_EQ(keys[2].kind, uint32_t(OS_INPUT_CHAR));
    EXPECT_EQ(keys[2].value, uint32_t('A'));
    EXPECT_EQ(keys[3].kind, uint32_t(OS_INPUT_KEY_DOWN));
    EXPECT_EQ(keys[3].flags, uint32_t(OS_INPUT_FLAG_REPEAT));
    EXPECT_EQ(keys[4].kind, uint32_t(OS_INPUT_CHAR));
    EXPECT_EQ(keys[4].flags, uint32_t(OS_INPUT_FLAG_REPEAT));
    EXPECT_EQ(keys[5].kind, uint32_t(OS_INPUT_KEY_UP));
    EXPECT_EQ(keys[5].value, 0x41u);
}

TEST(OsInputDevice, MouseMovesAndClicksArriveInClientCoordinates) {
    const CInputTestWindow & window = TestSharedWindow();
    window.Reset();
    const POINT target = window.ToScreen(50, 60);
    // The button and wheel events injected below carry no position of their own and take place
    // where the cursor is.
    SetCursorPos(target.x, target.y);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-120), 0);
    const std::vector<OsInputMsg> msgs = PumpAndTake();
    std::vector<OsInputMsg> buttons;
    for (const OsInputMsg & msg : msgs)
        if (msg.kind == OS_INPUT_MOUSE_DOWN || msg.kind == OS_INPUT_MOUSE_UP || msg.kind == OS_INPUT_WHEEL)
            buttons.push_back(msg);
    ASSERT_EQ(Kinds(buttons), (std::vector<uint32_t>{OS_INPUT_MOUSE_DOWN, OS_INPUT_MOUSE_UP, OS_INPUT_WHEEL}));
    for (const OsInputMsg & msg : buttons) {
        // Holds for the wheel as well, although its window message carries screen coordinates: the
        // record has been converted to the client area.
        EXPECT_EQ(msg.x, 50);
        EXPECT_EQ(msg.y, 60);
    }
    EXPECT_EQ(buttons[0].value, 0u);
    // The distance is signed but stored unsigned: -120 arrives as 0xFFFFFF88.
    EXPECT_EQ(buttons[2].value, uint32_t(-120));
    // Only the presence of a move is checked, as the number of moves is up to the system.
    EXPECT_FALSE(Kinds(msgs, OS_INPUT_MOUSE_MOVE).empty());
}

TEST(OsInputDevice, KeyStateQueriesAcceptTheirKeysOnly) {
    // Each query asserts on a key outside its own set: a letter, Ctrl for the shift query, Shift
    // for the lock query.
    EXPECT_ASSERTS(OsInputIsKeyDown(0x41));
    EXPECT_ASSERTS(OsInputIsShiftDown(OS_KEY_CTRL));
    EXPECT_ASSERTS(OsInputIsCapsLock(OS_KEY_SHIFT));
    TestSharedWindow().Reset();
    // The toggle is the thread's synchronous state: it follows the messages pumped.
    const bool caps = OsInputIsCapsLock(OS_KEY_CAPS_LOCK);
    Key(VK_CAPITAL, 0x3A, false);
    Key(VK_CAPITAL, 0x3A, true);
    PumpAndTake();
    EXPECT_NE(OsInputIsCapsLock(OS_KEY_CAPS_LOCK), caps);
    // The second stroke restores the lock as it was found; otherwise later tests that type letters
    // would get the other case.
    Key(VK_CAPITAL, 0x3A, false);
    Key(VK_CAPITAL, 0x3A, true);
    PumpAndTake();
    EXPECT_EQ(OsInputIsCapsLock(OS_KEY_CAPS_LOCK), caps);
    EXPECT_FALSE(OsInputIsKeyDown(OS_KEY_SPACE));
    EXPECT_FALSE(OsInputIsKeyDown(OS_KEY_RIGHT));
}

TEST(OsInputDevice, KeysPrintTheCharactersOfTheirPositions) {
    EXPECT_EQ(OsInputMapUsKey(0x41), uint32_t('A'));
    EXPECT_EQ(OsInputMapUsKey(0x37), uint32_t('7'));
    EXPECT_EQ(OsInputMapUsKey(0x0C), uint32_t('.'));
    // Keys without a printable character, mouse buttons among them, map to 0.
    EXPECT_EQ(OsInputMapUsKey(OS_KEY_OTHER), 0u);
    EXPECT_EQ(OsInputMapUsKey(OS_KEY_MOUSE_3), 0u);
}

TEST(OsInputDevice, PumpReportsTheQuitMessage) {
    // The 7 is neither of the expected values, so the checks show that the pump really writes the
    // state.
    uint32_t state[1] = {7};
    TestPumpAll();
    // With the queue emptied just before, the pump must answer false.
    EXPECT_FALSE(OsPumpMessage(state));
    PostQuitMessage(0);
    ASSERT_TRUE(OsPumpMessage(state));
    EXPECT_EQ(state[0], 1u);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    ASSERT_TRUE(OsPumpMessage(state));
    // The quit state belongs to one message: the next ordinary one sets it back to 0.
    EXPECT_EQ(state[0], 0u);
}
