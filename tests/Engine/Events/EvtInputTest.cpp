/*
 * Feeds OS input records into a live application context and checks the events it raises, their
 * payloads and the input state it keeps. PostMsg queues a record, and Drain runs one tick and
 * returns what that tick raised, so the records posted between two Drain calls are handled as one
 * batch. The fixture sets an 800 by 600 window first, because mouse positions are scaled by the
 * window size. A last test uses a playback context instead, where capture requests have no effect.
 */
#include "Engine/Events/EvtContext.h"
#include "Base/rtl/Mem.h"
#include "EvtTestLog.h"
#include "EvtTestSupport.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Queues a translated record as the IME layers do (a whole OsInputMsg block).
void PostMsg(uint32_t kind, int32_t x = 0, int32_t y = 0, uint32_t value = 0, uint32_t flags = 0,
             void * data = nullptr) {
    // The record carries just the pointer and is read in a later tick, so the message must live on
    // the heap and not on this function's stack.
    auto * block = static_cast<OsInputMsg *>(ALLOC(sizeof(OsInputMsg), 0));
    *block = {kind, x, y, value, flags, data};
    const OsInputEvent record{nullptr, OS_INPUT_APP_WHOLE_MSG, 0, 0, block};
    OsInputPostEvent(&record);
}

// A heap block of the IME layer: header words, the last one(s) giving the data length, then data.
void * ImeBlock(std::vector<uint32_t> header, const std::vector<uint8_t> & data) {
    // Header words take 4 bytes each: 8 words and 6 data bytes make a block of 38 bytes.
    const size_t size = header.size() * 4 + data.size();
    auto * block = static_cast<uint8_t *>(ALLOC(size, 0));
    std::memcpy(block, header.data(), header.size() * 4);
    std::memcpy(block + header.size() * 4, data.data(), data.size());
    return block;
}

// One entry for each key down or key up handled: true if the key state agreed with the event.
std::vector<bool> g_keyDownSeen;
void CheckKeyState(const EvtDispatch * event, const void * data) {
    EvtKeyPayload key;
    std::memcpy(&key, data, sizeof(key));
    // The state already includes the event being handled.
    g_keyDownSeen.push_back(EvtIsKeyDown(key.code) == (event->type == EVT_KEY_DOWN));
}

// Start handler of the fixture's context; it hooks both key events for the whole test.
void HookKeys(const EvtDispatch *, const void *) {
    EvtRegisterHandler(EVT_KEY_DOWN, CheckKeyState, 0);
    EvtRegisterHandler(EVT_KEY_UP, CheckKeyState, 0);
}

class EvtInputTest : public CEvtTest {
protected:
    void SetUp() override {
        CEvtTest::SetUp();
        g_keyDownSeen.clear();
        m_context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, HookKeys, 0, nullptr, nullptr, nullptr,
                                     nullptr);
        m_now = m_context->lastTickMs;
        TestTick(m_context, ++m_now);
        PostMsg(OS_INPUT_WINDOW_SIZE, 800, 600);
        // Throws away the window size event, so that a test's first Drain returns its own events
        // alone.
        Drain();
    }
    void TearDown() override {
        TestInContext(m_context, [] { EvtEndCurrentContext(); });
        // A tick of an ended context returns 0. This has to happen before the base class tears
        // down.
        EXPECT_EQ(TestTick(m_context, ++m_now), 0);
        CEvtTest::TearDown();
    }

    std::vector<TestRaised> Drain() {
        return TestTickInputEvents(m_context, ++m_now);
    }

    static EvtMousePayload Mouse(const TestRaised & r) {
        EvtMousePayload payload;
        EXPECT_EQ(r.payload.size(), sizeof(payload));
        std::memcpy(&payload, r.payload.data(), sizeof(payload));
        return payload;
    }

    EvtContext * m_context = nullptr;
    // Time of the latest tick. It starts from the context's own clock and grows by 1 ms per tick,
    // so time never runs backwards.
    uint32_t m_now = 0;
};

std::vector<uint32_t> Types(const std::vector<TestRaised> & raised) {
    std::vector<uint32_t> types;
    for (const TestRaised & r : raised)
        types.push_back(r.type);
    return types;
}

} // namespace

TEST_F(EvtInputTest, KeyRepeatAndActivationLossWithShiftAndAHeld) {
    PostMsg(OS_INPUT_KEY_DOWN, 0, 0, 0x51);
    PostMsg(OS_INPUT_KEY_DOWN, 0, 0, 0x51, OS_INPUT_FLAG_REPEAT);
    PostMsg(OS_INPUT_CHAR, 0, 0, 0x10071, OS_INPUT_FLAG_REPEAT);  // only the low 16 bits are a unit
    PostMsg(OS_INPUT_KEY_UP, 0, 0, 0x51);
    std::vector<TestRaised> raised = Drain();
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_KEY_DOWN, EVT_KEY_DOWN, EVT_CHAR, EVT_KEY_UP}));
    // In key and character payloads word 0 is the code, word 1 the flags and word 2 the modifiers.
    EXPECT_EQ(TestWord(raised[0], 1), 0u);
    EXPECT_EQ(TestWord(raised[1], 1), OS_INPUT_FLAG_REPEAT);
    EXPECT_EQ(TestWord(raised[2], 0), 0x71u);
    EXPECT_EQ(TestWord(raised[2], 1), OS_INPUT_FLAG_REPEAT);

    PostMsg(OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_SHIFT);
    PostMsg(OS_INPUT_KEY_DOWN, 0, 0, 0x41);
    PostMsg(OS_INPUT_CHAR, 0, 0, 'A');
    raised = Drain();
    ASSERT_EQ(raised.size(), 3u);
    // The press of Shift already carries the Shift modifier, as the state is updated before the
    // event is raised.
    EXPECT_EQ(TestWord(raised[0], 2), EVT_MOD_SHIFT);
    EXPECT_EQ(TestWord(raised[1], 2), EVT_MOD_SHIFT);
    EXPECT_EQ(TestWord(raised[2], 2), EVT_MOD_SHIFT);
    EXPECT_TRUE(EvtIsKeyDown(0x41));
    EXPECT_TRUE(EvtIsKeyDown(OS_KEY_SHIFT));

    PostMsg(OS_INPUT_WINDOW_ACTIVATION, 0, 0, 1);  // gaining activation changes nothing
    PostMsg(OS_INPUT_WINDOW_ACTIVATION, 0, 0, 0);
    raised = Drain();
    // Losing activation raises a key up for each key still held, though the OS sent none. Without
    // it the keys would stay down in the state.
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_KEY_UP, EVT_KEY_UP}));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(TestWord(raised[i], 0), i == 0 ? uint32_t(OS_KEY_SHIFT) : 0x41u);
        EXPECT_EQ(TestWord(raised[i], 1), 0u);
        // Shift is released first and its own event no longer counts it, so neither key up has a
        // modifier.
        EXPECT_EQ(TestWord(raised[i], 2), 0u);
    }
    EXPECT_FALSE(EvtIsKeyDown(0x41));
    EXPECT_FALSE(EvtIsKeyDown(OS_KEY_SHIFT));
    // Seven key events: down, repeat and up of 0x51, two presses, and the two releases made on
    // activation loss. Characters are not hooked and do not count.
    EXPECT_EQ(g_keyDownSeen, std::vector<bool>(7, true));
    EXPECT_ASSERTS(EvtIsKeyDown(OS_KEY_COUNT));
}

TEST_F(EvtInputTest, MousePositionsAreNormalisedAndRepeatsDropped) {
    PostMsg(OS_INPUT_MOUSE_MOVE, 400, 299);
    PostMsg(OS_INPUT_MOUSE_MOVE, 400, 299);  // same position: nothing
    PostMsg(OS_INPUT_MOUSE_UP, 400, 299, 0);  // button not held: nothing
    PostMsg(OS_INPUT_MOUSE_DOWN, 400, 299, 0, OS_INPUT_FLAG_DOUBLE_CLICK);
    PostMsg(OS_INPUT_MOUSE_DOWN, 0, 0, 0);  // already held: nothing
    PostMsg(OS_INPUT_MOUSE_MOVE, 200, 599);
    PostMsg(OS_INPUT_MOUSE_UP, 200, 599, 0);
    // The wheel distance is signed but travels in an unsigned field; it comes out as -240 in the
    // payload's button member.
    PostMsg(OS_INPUT_WHEEL, 800, 0, uint32_t(-240));
    PostMsg(OS_INPUT_MOUSE_LEFT);
    std::vector<TestRaised> raised = Drain();
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_MOUSE_MOVE, EVT_MOUSE_DOWN, EVT_MOUSE_MOVE, EVT_MOUSE_UP,
                                                     EVT_MOUSE_WHEEL, EVT_MOUSE_LEFT}));
    struct Expect {
        int32_t button;
        uint32_t flags;
        float x, y;
        uint32_t buttons;
    };
    // x is divided by the width: 400 / 800 = 0.5. y is turned round to grow upwards, as (height -
    // 1 - y) / height: 299 gives 300 / 600 = 0.5, 599 gives 0, and 0 gives 599 / 600. The last
    // column is the mask of held buttons after the event.
    const Expect expect[] = {
        {EVT_MOUSE_MOTION, 0, 0.5f, 0.5f, 0}, {0, 1, 0.5f, 0.5f, 1},        {EVT_MOUSE_MOTION, 0, 0.25f, 0.0f, 1},
        {0, 0, 0.25f, 0.0f, 0},              {-240, 0, 1.0f, 1.0f - 1.0f / 600.0f, 0},
    };
    // There are five rows for six events; the final EVT_MOUSE_LEFT is checked by type alone.
    for (size_t i = 0; i < std::size(expect); ++i) {
        const EvtMousePayload mouse = Mouse(raised[i]);
        EXPECT_EQ(mouse.button, expect[i].button) << i;
        EXPECT_EQ(mouse.flags, expect[i].flags) << i;
        EXPECT_FLOAT_EQ(mouse.x, expect[i].x) << i;
        EXPECT_FLOAT_EQ(mouse.y, expect[i].y) << i;
        EXPECT_EQ(mouse.buttons, expect[i].buttons) << i;
    }
    float x, y;
    EvtGetMousePosition(&x, &y);
    // The position of the wheel record is still reported after the mouse has left the window.
    EXPECT_FLOAT_EQ(x, 1.0f);
    int32_t width, height;
    EvtGetWindowSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

TEST_F(EvtInputTest, CaptureLossReleasesEveryHeldButtonInOrder) {
    // Button 2 goes down before button 0, so the releases below show that the order is by button
    // number and not by time of press.
    PostMsg(OS_INPUT_MOUSE_DOWN, 10, 10, 2);
    PostMsg(OS_INPUT_MOUSE_DOWN, 10, 10, 0);
    std::vector<TestRaised> raised = Drain();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_TRUE(EvtIsMouseButtonDown(0));
    EXPECT_TRUE(EvtIsMouseButtonDown(2));
    EXPECT_ASSERTS(EvtIsMouseButtonDown(EVT_MOUSE_BUTTONS));
    PostMsg(OS_INPUT_CAPTURE_LOST);
    PostMsg(OS_INPUT_CAPTURE_LOST);  // nothing held any more
    raised = Drain();
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_MOUSE_UP, EVT_MOUSE_UP}));
    EXPECT_EQ(Mouse(raised[0]).button, 0);
    // The mask drops one button at a time: 0 and 2 held is 1 + 4 = 5, then 4 after the first
    // release and 0 after the second.
    EXPECT_EQ(Mouse(raised[0]).buttons, 4u);
    EXPECT_EQ(Mouse(raised[1]).button, 2);
    EXPECT_EQ(Mouse(raised[1]).buttons, 0u);
    EXPECT_FALSE(EvtIsMouseButtonDown(0));
}

TEST_F(EvtInputTest, WindowFocusAndGraphicsRecords) {
    PostMsg(OS_INPUT_WINDOW_MOVED, -5, 7);
    PostMsg(OS_INPUT_APP_ACTIVATION, 0, 0, 1);
    PostMsg(OS_INPUT_FOCUS_GAINED);
    PostMsg(OS_INPUT_FOCUS_LOST);
    PostMsg(OS_INPUT_GR_NOTICE);
    PostMsg(OS_INPUT_GR_RESTORED);
    PostMsg(OS_INPUT_DEVICE_CHANGE, 0, 0, 1);  // nothing
    PostMsg(OS_INPUT_TIMER);                   // nothing
    PostMsg(OS_INPUT_WINDOW_SIZE, 1024, 768);
    std::vector<TestRaised> raised = Drain();
    // Nine records give seven events, in the order they were posted.
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_WINDOW_MOVED, EVT_ACTIVATE, EVT_FOCUS_GAINED,
                                                     EVT_FOCUS_LOST, EVT_GR_NOTICE, EVT_GR_RESTORED,
                                                     EVT_WINDOW_SIZE}));
    EXPECT_EQ(int32_t(TestWord(raised[0], 0)), -5);
    EXPECT_EQ(TestWord(raised[0], 1), 7u);
    EXPECT_EQ(TestWord(raised[1], 0), 1u);
    EXPECT_EQ(TestWord(raised[6], 0), 1024u);
    EXPECT_EQ(TestWord(raised[6], 1), 768u);
}

TEST_F(EvtInputTest, ImeRecordsCarryTheirBlocks) {
    // The last header word, 6, is the length in bytes of the text that follows: 'a', 'b' and a
    // terminator of two bytes each.
    std::vector<uint32_t> candidates{1, 2, 0, 0xFFFFFFFF, 0, 9, 1, 6};
    PostMsg(OS_INPUT_CAND_OPENED, 0, 0, 0, 0, ImeBlock(candidates, {'a', 0, 'b', 0, 0, 0}));
    PostMsg(OS_INPUT_CAND_CLOSED);
    PostMsg(OS_INPUT_READING, 0, 0, 0, 0, ImeBlock({1, 1, 0xFFFFFFFF, 4}, {'x', 0, 0, 0}));
    PostMsg(OS_INPUT_READING_CLOSED);
    // This header ends in two lengths, 4 and 0, so 4 bytes of data follow its 9 words.
    PostMsg(OS_INPUT_COMPOSITION, 0, 0, 0, 0, ImeBlock({0, 0, 1, 1, 1, 0, 1, 4, 0}, {'k', 0, 0, 0}));
    PostMsg(OS_INPUT_IME_STATUS, 1, 0, 0x30001, 3);
    PostMsg(OS_INPUT_TEXT_SERVICES, 4, 0, 2, 5);
    PostMsg(OS_INPUT_IME_CHAR, 0, 0, 0x4E2D);
    std::vector<TestRaised> raised = Drain();
    ASSERT_EQ(Types(raised), (std::vector<uint32_t>{EVT_IME_CAND_OPENED, EVT_IME_CAND_CLOSED, EVT_IME_READING,
                                                     EVT_IME_READING_CLOSED, EVT_IME_COMPOSITION, EVT_IME_STATUS,
                                                     EVT_TEXT_SERVICES, EVT_IME_CHAR}));
    // The payload is the block as a whole, header words and then data: 8 * 4 + 6 bytes here.
    EXPECT_EQ(raised[0].payload.size(), 32u + 6u);
    EXPECT_EQ(raised[0].payload[32], 'a');
    EXPECT_EQ(raised[2].payload.size(), 16u + 4u);
    EXPECT_EQ(raised[4].payload.size(), 36u + 4u);
    EXPECT_EQ(TestWord(raised[5], 0), 1u);
    EXPECT_EQ(TestWord(raised[5], 1), 0x30001u);
    EXPECT_EQ(TestWord(raised[5], 2), 3u);
    // The status record also updates the stored state: its value becomes the status and its flags
    // the language.
    EXPECT_EQ(EvtGetImeStatus(), 0x30001u);
    EXPECT_EQ(EvtGetImeLanguage(), 3u);
    // A direct call replaces the stored language at once, with no record or tick needed.
    EvtSetImeStatus(0, 2);
    EXPECT_EQ(EvtGetImeLanguage(), 2u);
    EXPECT_EQ(TestWord(raised[6], 0), 4u);
    EXPECT_EQ(TestWord(raised[6], 2), 5u);
    EXPECT_EQ(TestWord(raised[7], 0), 0x4E2Du);
}

TEST_F(EvtInputTest, CaptureNeedsTheButtonHeld) {
    // No button has been pressed in this context yet, so the request asserts.
    TestInContext(m_context, [] { EXPECT_ASSERTS(EvtCaptureInput(0)); });
    // The OS side does not hold the button: nothing happens.
    PostMsg(OS_INPUT_MOUSE_DOWN, 1, 1, 0);
    // The press counts as held only after a tick has handled it.
    Drain();
    TestInContext(m_context, [] { EvtCaptureInput(2); });
    EXPECT_TRUE(Drain().empty());
}

namespace {
// Kept apart from EvtInputTest, whose SetUp would create a live context as well.
class EvtInputPlaybackTest : public CEvtTest {};
} // namespace

TEST_F(EvtInputPlaybackTest, CaptureRequestsAreIgnored) {
    CTestLogFile file(L"capture.log");
    file.Write(TestLogHeader());
    EvtContext * context = EvtContextCreate(EVT_CTX_PLAYBACK_KIND, nullptr, 0, 0, nullptr, 0, nullptr,
                                            EvtFileCreate(file.Path()), nullptr, nullptr);
    // No button is held, which would be an assertion in a live context.
    TestInContext(context, [] { EvtCaptureInput(0); });
    uint32_t now = context->lastTickMs;
    // Runs the playback to its end. The log has no records, so the quit is the one event raised
    // and the capture request has left no trace.
    while (TestTick(context, ++now)) {
    }
    EXPECT_EQ(TestRaisedTypes(), (std::vector<uint32_t>{EVT_QUIT}));
}
