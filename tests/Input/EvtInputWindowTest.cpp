// Window messages through a context's tick: the input events a thread-bound context raises.
#include "InputTestWindow.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Os/OsIme.h"
#include "Os/OsInput.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <vector>

namespace {

// The repeat count 1 fills the low word, the scan code starts at bit 16 and bit 30 marks a key
// that was already down: KeyParam(0x30) is 0x00300001.
LPARAM KeyParam(UINT scan, bool repeat = false) {
    return LPARAM(1 | (scan << 16) | (repeat ? 1u << 30 : 0));
}

// Packs x into the low word and y into the high one: Point(400, 300) is 0x012C0190. The step
// through uint16_t keeps the sign bits of a negative x out of y's half.
LPARAM Point(int x, int y) {
    return LPARAM(uint32_t(uint16_t(int16_t(x))) | uint32_t(uint16_t(int16_t(y))) << 16);
}

void NoStart(const EvtDispatch *, const void *) {}

// Each test gets a fresh context on the shared window and drives it by hand: Post() or real input
// fills the thread's message queue, and Tick() pumps it and returns the events raised. Time is
// m_now, which moves only with a tick, so no test depends on the real clock.
class EvtInputWindowTest : public CEvtTest {
protected:
    void SetUp() override {
        CEvtTest::SetUp();
        m_window.Reset();
        // The cursor rests inside the window: leave tracking stays quiet.
        const POINT inside = m_window.ToScreen(200, 150);
        SetCursorPos(inside.x, inside.y);
        // The context comes after Reset(), which has drained the input left by earlier tests, so
        // none of that reaches its first tick.
        m_context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, NoStart, 0, nullptr, nullptr, nullptr,
                                     nullptr);
        // Starting from the context's own last tick keeps the hand-made time from running
        // backwards.
        m_now = m_context->lastTickMs;
        TestTick(m_context, ++m_now);
        // Gives the context the client size on which the expected positions rest: x is a fraction
        // of 400 and y of 300.
        Post(WM_SIZE, 0, Point(400, 300));
        Tick();
    }
    // A test that has already ended its context sets m_context to null, and then only the clean-up
    // remains. Otherwise the context is asked to end, and the tick that carries this out must
    // return 0.
    void TearDown() override {
        if (m_context) {
            TestInContext(m_context, [] { EvtEndCurrentContext(); });
            EXPECT_EQ(TestTick(m_context, ++m_now), 0);
        }
        TestDrainInput();
        CEvtTest::TearDown();
    }

    // Posted rather than sent: the message waits in the queue until the next tick, so several can
    // be lined up and their events checked in order.
    void Post(UINT message, WPARAM wparam, LPARAM lparam) { PostMessageW(m_window.Handle(), message, wparam, lparam); }

    std::vector<TestRaised> Tick() {
        return TestTickInputEvents(m_context, ++m_now);
    }

    // The centre of the clip rectangle (the screen) lies outside this small window: while the
    // cursor is held there, the platform's leave tracking reports the mouse gone on a timer of
    // its own, in whichever tick that timer fires (on a busy machine, within this test).
    std::vector<TestRaised> TickWithoutLeaves() {
        std::vector<TestRaised> raised = Tick();
        std::erase_if(raised, [](const TestRaised & r) { return r.type == EVT_MOUSE_LEFT; });
        return raised;
    }

    static std::vector<uint32_t> Types(const std::vector<TestRaised> & raised) {
        std::vector<uint32_t> types;
        for (const TestRaised & r : raised)
            types.push_back(r.type);
        return types;
    }

    // Copies the raw bytes into a payload instead of casting, which needs no alignment of the
    // vector's data. Only for mouse events: the payload must hold at least sizeof(EvtMousePayload)
    // bytes.
    static EvtMousePayload Mouse(const TestRaised & r) {
        EvtMousePayload payload;
        std::memcpy(&payload, r.payload.data(), sizeof(payload));
        return payload;
    }

    const CInputTestWindow & m_window = TestSharedWindow();
    EvtContext * m_context = nullptr;
    uint32_t m_now = 0;
};

} // namespace

TEST_F(EvtInputWindowTest, KeyRepeatAndShiftAWithFocusLoss) {
    // Real key strokes: the pump's translation adds the characters.
    keybd_event('A', 0x1E, 0, 0);
    // A second press with no release between is the system's auto-repeat; both its key event and
    // its character must carry the repeat flag.
    keybd_event('A', 0x1E, 0, 0);
    keybd_event('A', 0x1E, KEYEVENTF_KEYUP, 0);
    std::vector<TestRaised> raised = Tick();
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_KEY_DOWN, EVT_CHAR, EVT_KEY_DOWN, EVT_CHAR, EVT_KEY_UP}));
    // In key and character events word 0 is the key or character, word 1 the flags and word 2 the
    // modifiers.
    EXPECT_EQ(TestWord(raised[0], 0), 0x41u);
    EXPECT_EQ(TestWord(raised[0], 1), 0u);
    EXPECT_EQ(TestWord(raised[1], 0), uint32_t('a'));
    EXPECT_EQ(TestWord(raised[2], 1), uint32_t(OS_INPUT_FLAG_REPEAT));
    EXPECT_EQ(TestWord(raised[3], 1), uint32_t(OS_INPUT_FLAG_REPEAT));
    EXPECT_EQ(TestWord(raised[4], 0), 0x41u);

    // Shift and A are left down on purpose: the focus loss below needs held keys to release.
    keybd_event(VK_SHIFT, 0x2A, 0, 0);
    keybd_event('A', 0x1E, 0, 0);
    raised = Tick();
    // Shift raises a key event but no character.
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_KEY_DOWN, EVT_KEY_DOWN, EVT_CHAR}));
    EXPECT_EQ(TestWord(raised[0], 0), uint32_t(OS_KEY_SHIFT));
    EXPECT_EQ(TestWord(raised[1], 2), EVT_MOD_SHIFT);
    EXPECT_EQ(TestWord(raised[2], 0), uint32_t('A'));
    EXPECT_EQ(TestWord(raised[2], 2), EVT_MOD_SHIFT);
    EXPECT_TRUE(EvtIsKeyDown(OS_KEY_SHIFT));
    EXPECT_TRUE(EvtIsKeyDown(0x41));
    // The window loses activation and focus with both keys held.
    Post(WM_ACTIVATE, WA_INACTIVE, 0);
    Post(WM_KILLFOCUS, 0, 0);
    raised = Tick();
    // The held keys are released before the focus event, so a listener never sees the focus go
    // with keys still down. Both releases come without flags or modifiers, even A's, which was
    // pressed under shift.
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_KEY_UP, EVT_KEY_UP, EVT_FOCUS_LOST}));
    EXPECT_EQ(TestWord(raised[0], 0), uint32_t(OS_KEY_SHIFT));
    EXPECT_EQ(TestWord(raised[1], 0), 0x41u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(TestWord(raised[i], 1), 0u);
        EXPECT_EQ(TestWord(raised[i], 2), 0u);
    }
    EXPECT_FALSE(EvtIsKeyDown(OS_KEY_SHIFT));
    EXPECT_FALSE(EvtIsKeyDown(0x41));
    // Nothing has told the system that the keys are up; without these strokes they would stay
    // pressed for the following tests. The messages they cause are drained in TearDown.
    keybd_event('A', 0x1E, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_SHIFT, 0x2A, KEYEVENTF_KEYUP, 0);
}

TEST_F(EvtInputWindowTest, MouseMovePressReleaseAndWheel) {
    // Positions become fractions with y counted from the bottom: x is 100 / 400 = 0.25, and y is 1
    // - (149 + 1) / 300 = 0.5.
    Post(WM_MOUSEMOVE, 0, Point(100, 149));
    Post(WM_LBUTTONDOWN, MK_LBUTTON, Point(100, 149));
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(100, 149));  // the same position: nothing
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(300, 149));
    Post(WM_LBUTTONUP, 0, Point(300, 149));
    // A wheel message carries screen coordinates, unlike the other mouse messages, so the client
    // point is converted first. Client row 0 then gives y = 1 - 1/300.
    const POINT screen = m_window.ToScreen(300, 0);
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), Point(screen.x, screen.y));
    const std::vector<TestRaised> raised = Tick();
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_MOUSE_MOVE, EVT_MOUSE_DOWN, EVT_MOUSE_MOVE, EVT_MOUSE_UP,
                                                     EVT_MOUSE_WHEEL}));
    EXPECT_FLOAT_EQ(Mouse(raised[0]).x, 0.25f);
    EXPECT_FLOAT_EQ(Mouse(raised[0]).y, 0.5f);
    // "buttons" is the mask of what is held, 1 for the left button, while "button" names the one
    // that changed, 0 for left. On the release the mask is already 0.
    EXPECT_EQ(Mouse(raised[1]).buttons, 1u);
    EXPECT_FLOAT_EQ(Mouse(raised[2]).x, 0.75f);
    EXPECT_EQ(Mouse(raised[3]).button, 0);
    EXPECT_EQ(Mouse(raised[3]).buttons, 0u);
    // For the wheel, "button" holds the signed distance from the high word of wparam.
    EXPECT_EQ(Mouse(raised[4]).button, 240);
    EXPECT_FLOAT_EQ(Mouse(raised[4]).y, 1.0f - 1.0f / 300.0f);
    EXPECT_FALSE(EvtIsMouseButtonDown(0));
    // The release of the last button must also have given up the window's mouse capture.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EvtInputWindowTest, HeldButtonTakesTheMouseIntoRelativeMode) {
    Post(WM_RBUTTONDOWN, MK_RBUTTON, Point(200, 150));
    ASSERT_EQ(Types(Tick()), (std::vector<uint32_t>{EVT_MOUSE_DOWN}));
    // The capture has to be requested from within the context, while the right button is still
    // held.
    TestInContext(m_context, [] { EvtCaptureInput(2); });
    std::vector<TestRaised> raised = TickWithoutLeaves();
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised[0].type, uint32_t(EVT_CAPTURE_CHANGED));
    // Word 0 of this event is 0 on entering relative mode and 1 on leaving it, as checked further
    // down.
    EXPECT_EQ(TestWord(raised[0]), 0u);
    // Centring the cursor may itself move the mouse: by nothing, relative to the centre.
    for (size_t i = 1; i < raised.size(); ++i) {
        ASSERT_EQ(raised[i].type, uint32_t(EVT_MOUSE_RELATIVE));
        EXPECT_EQ(Mouse(raised[i]).x, 0.0f);
        EXPECT_EQ(Mouse(raised[i]).y, 0.0f);
    }

    RECT clip;
    ASSERT_TRUE(GetClipCursor(&clip));
    // Relative motion is measured from the centre of the clip rectangle. The target lies 40 pixels
    // right of it and 30 above, so the event must report x = 40/400 and y = 30/300, with up as
    // positive.
    POINT moved{(clip.left + clip.right) / 2 + 40, (clip.top + clip.bottom) / 2 - 30};
    // Mouse moves carry client coordinates. The result may be negative or outside the window,
    // which Point() preserves.
    ScreenToClient(m_window.Handle(), &moved);
    Post(WM_MOUSEMOVE, MK_RBUTTON, Point(moved.x, moved.y));
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);  // no wheel in relative mode
    Post(WM_RBUTTONUP, 0, Point(moved.x, moved.y));
    raised = TickWithoutLeaves();
    // Leaving relative mode puts the cursor back where it was: that may come as an absolute move.
    if (raised.size() == 4 && raised[3].type == EVT_MOUSE_MOVE)
        raised.pop_back();
    // Releasing the button ends the capture, and that change is reported before the release
    // itself. The wheel message leaves no event.
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_MOUSE_RELATIVE, EVT_CAPTURE_CHANGED, EVT_MOUSE_UP}));
    EXPECT_EQ(Mouse(raised[0]).button, EVT_MOUSE_MOTION);
    EXPECT_FLOAT_EQ(Mouse(raised[0]).x, 40.0f / 400.0f);
    EXPECT_FLOAT_EQ(Mouse(raised[0]).y, 30.0f / 300.0f);
    EXPECT_EQ(TestWord(raised[1]), 1u);
    EXPECT_EQ(Mouse(raised[2]).button, 2);
    // Back to absolute motion: the first move raises an event wherever it goes.
    Post(WM_MOUSEMOVE, 0, Point(200, 150));
    EXPECT_EQ(Types(TickWithoutLeaves()), (std::vector<uint32_t>{EVT_MOUSE_MOVE}));
}

TEST_F(EvtInputWindowTest, QuitMessageEndsTheContext) {
    PostQuitMessage(0);
    Post(WM_KEYDOWN, 'B', KeyParam(0x30));  // still delivered: records are read after the pump
    // Drops the events of SetUp, so that the last entry checked below belongs to this tick.
    TestRaisedEvents().clear();
    EXPECT_EQ(TestTick(m_context, ++m_now), 0);
    // The tick that returned 0 has finished the context; null keeps TearDown from ending it again.
    m_context = nullptr;
    const std::vector<uint32_t> types = TestRaisedTypes();
    ASSERT_FALSE(types.empty());
    // Only the last event is fixed: the key press and others may come before it, but nothing may
    // follow the quit.
    EXPECT_EQ(types.back(), uint32_t(EVT_QUIT));
}

namespace {
using SetOpenStatusFn = BOOL(WINAPI *)(HIMC, BOOL);
using SetCompositionFn = BOOL(WINAPI *)(HIMC, DWORD, void *, DWORD, void *, DWORD);
} // namespace

// The IME layer on the test window in IMM32 mode: its status and compositions become events.
TEST_F(EvtInputWindowTest, ImeStatusAndCompositionsBecomeEvents) {
    // The mode is forced before the layer starts and lifted after it shuts down, so later tests do
    // not inherit it.
    IIme::ImeDevForceImm(true);
    ImeInitialize();
    ImeAttachWindow(m_window.Handle());
    ImeEnable(m_window.Handle());
    HMODULE imm = LoadLibraryW(L"imm32.dll");
    ASSERT_NE(imm, nullptr);
    const auto setOpen = reinterpret_cast<SetOpenStatusFn>(reinterpret_cast<void *>(GetProcAddress(imm, "ImmSetOpenStatus")));
    const auto setComposition =
        reinterpret_cast<SetCompositionFn>(reinterpret_cast<void *>(GetProcAddress(imm, "ImmSetCompositionStringW")));
    const HIMC context = IIme::State().gameContext;
    // Closed first, with a tick to consume the events, so that opening it afterwards is a real
    // change.
    setOpen(context, FALSE);
    Tick();
    // Plants values that differ from the expected 1 and 0, so the checks prove that the status
    // event overwrote both.
    EvtSetImeStatus(7, 7);
    setOpen(context, TRUE);
    auto raised = Tick();
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back().type, uint32_t(EVT_IME_STATUS));
    EXPECT_EQ(EvtGetImeStatus(), 1u);
    EXPECT_EQ(EvtGetImeLanguage(), 0u);

    ImeSetText(L"", 1);
    wchar_t text[] = L"ab";
    // The length is in bytes: two characters of two bytes each, without the terminator.
    setComposition(context, SCS_SETSTR, text, 4, nullptr, 0);
    raised = Tick();
    ASSERT_FALSE(raised.empty());
    const TestRaised & composition = raised.back();
    EXPECT_EQ(composition.type, uint32_t(EVT_IME_COMPOSITION));
    // After the header comes the text with its terminator: three characters, 6 bytes.
    ASSERT_GE(composition.payload.size(), sizeof(ImeCompositionHeader) + 6);
    ImeCompositionHeader header;
    std::memcpy(&header, composition.payload.data(), sizeof(header));
    EXPECT_EQ(header.composing, 1u);
    EXPECT_EQ(header.selEnd, 2u);
    EXPECT_EQ(std::memcmp(composition.payload.data() + sizeof(header), L"ab", 6), 0);

    ImeCancelComposition();
    // Closes the IME through the looked-up function, which must happen before FreeLibrary; the
    // tick then consumes what the cancelling and closing raised.
    setOpen(context, FALSE);
    Tick();
    FreeLibrary(imm);
    ImeShutdown(m_window.Handle());
    IIme::ImeDevForceImm(false);
}
