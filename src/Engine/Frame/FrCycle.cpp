// The framework's share of each UI tick and drawn frame: the smoothed frame time, the frame
// cycle's order, the window's size and the input mode, and the event handlers behind them.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"
#include "Exe/ExeTls.h"

#include <algorithm>
#include <cstring>

namespace IFrame {
namespace {

// Turns clock-step events into a smoothed tick and frame events into one pass of update, layout,
// render and present. CycleStart resets the shared state behind Cycle(), registers the handlers
// and applies a first size. After that CycleTick writes the raw and smoothed times that CycleFrame
// reads, so no frame gets past its first check until a tick has given a positive time. Window size
// events decide whether a frame goes on to layout and drawing or only updates and saves up its
// time.
constexpr float FIRST_AVERAGE = 0.03f;
constexpr float SLOW_TICK = 0.25f;  // seconds: a tick this long is passed on whole
constexpr float SMOOTHING = 0.125f;
constexpr float MAX_STEP = 1.0f;
constexpr uint32_t DEFAULT_WIDTH = 1024, DEFAULT_HEIGHT = 768;

struct CCycle {
    HandleRec *   device = nullptr;
    EvtContext *  context = nullptr;  // where the handlers are registered
    float         average = FIRST_AVERAGE;
    // Real time not yet handed out, in seconds. It is negative when the smoothed ticks have run
    // ahead of the clock.
    float         carry = 0;
    float         raw = 0;
    float         smoothed = 0;
    // False until a size with both sides above zero is known. Until then frames stop after the
    // update and the timers.
    bool          displayKnown = false;
    // Smoothed seconds gathered by frames that could not draw, spent by the first one that can.
    float         pending = 0;
    // Asks the next frame that has a device for a full clear.
    bool          displayChanged = false;
    uint32_t      inputMode = 0;
};

CCycle & Cycle() {
    static CCycle s_cycle;
    return s_cycle;
}

void OnTick(const EvtDispatch * event, const void * data) {
    ASSERT(event->size == sizeof(uint32_t));
    CycleTick(*static_cast<const uint32_t *>(data));
}

void OnFrame(const EvtDispatch * event, const void *) {
    CycleFrame(event->flags);
}

void OnWindowSize(const EvtDispatch * event, const void * data) {
    ASSERT(event->size == 2 * sizeof(uint32_t));
    const auto * size = static_cast<const uint32_t *>(data);
    CycleWindowSize(size[0], size[1]);
}

void OnInputMode(const EvtDispatch * event, const void * data) {
    if (event->size < 3 * sizeof(uint32_t))
        return;
    const auto * words = static_cast<const uint32_t *>(data);
    CycleInputMode(words[0], words[1], words[2]);
}

// The record points into the event's data instead of copying it, and itself lives on the stack, so
// receivers may use it only during the broadcast. A header that claims 100 bytes in an event with
// 40 after the header is passed on as 40.
void OnAppMessage(const EvtDispatch * event, const void * data) {
    EvtAppMessage header{};
    if (event->size < sizeof header)
        return;
    std::memcpy(&header, data, sizeof header);
    // The header's count is the sender's word: handlers read no further than the record goes.
    const uint32_t bytes = std::min<uint32_t>(header.bytes, event->size - uint32_t(sizeof header));
    const FrSystemEventRecord record{header.messageId, header.key, bytes,
                                     static_cast<const uint8_t *>(data) + sizeof header};
    FrMsgBroadcast(FR_MSG_SYSTEM_EVENT, reinterpret_cast<uintptr_t>(&record), 0);
}

// While the mouse is captured the cursor is hidden: 1 shows it, 0 hides it.
void OnCapture(const EvtDispatch * event, const void * data) {
    if (event->size < sizeof(uint32_t))
        return;
    FrShowCursor(*static_cast<const uint32_t *>(data) ? 1 : 0);
}

struct CRegistration {
    uint32_t   type;
    EvtHandler handler;
};
// CycleStart and CycleStop both walk this table, so whatever is registered is also unregistered
// with the same type and handler pair.
constexpr CRegistration HANDLERS[] = {
    {EVT_CLOCK_STEP, OnTick},          {EVT_FRAME, OnFrame},            {EVT_CHAR, KeyEvent},
    {EVT_CAPTURE_CHANGED, OnCapture},  {EVT_IME_CAND_CLOSED, ImeEvent}, {EVT_IME_CAND_CHANGED, ImeEvent},
    {EVT_IME_CAND_OPENED, ImeEvent},   {EVT_IME_CHAR, KeyEvent},        {EVT_IME_STATUS, OnInputMode},
    {EVT_IME_READING, ImeEvent},       {EVT_IME_READING_CLOSED, ImeEvent}, {EVT_TEXT_SERVICES, ImeEvent},
    {EVT_IME_COMPOSITION, ImeEvent},   {EVT_KEY_DOWN, KeyEvent},        {EVT_KEY_UP, KeyEvent},
    {EVT_MOUSE_DOWN, MouseEvent},      {EVT_MOUSE_LEFT, MouseEvent},    {EVT_MOUSE_MOVE, MouseEvent},
    {EVT_MOUSE_RELATIVE, MouseEvent},  {EVT_MOUSE_UP, MouseEvent},      {EVT_MOUSE_WHEEL, MouseEvent},
    {EVT_APP_MESSAGE, OnAppMessage},   {EVT_WINDOW_SIZE, OnWindowSize},
};

EvtContext * CurrentContext() {
    return PropGetContext() ? EvtGetCurrentContext() : nullptr;
}

} // namespace

void CycleStart(HandleRec * device) {
    CCycle & cycle = Cycle();
    cycle = CCycle{};
    // The frames' own reference: the caller may close its handle (FrShutdown closes this one).
    cycle.device = HandleDuplicate(device);
    cycle.context = CurrentContext();
    if (cycle.context) {
        // A played-back session shows no pointer.
        if (EvtIsPlayback()) {
            FrShowCursor(0);
            CaptureStart(device);
        }
        EvtGrAttach(device);
        for (const CRegistration & r : HANDLERS)
            EvtRegisterHandler(r.type, r.handler, 0);
    }
    int32_t width = 0, height = 0;
    EvtGetWindowSize(&width, &height);
    if (width > 0 && height > 0) {
        ScaleApply(uint32_t(width), uint32_t(height));
        cycle.displayKnown = true;
    } else {
        // displayKnown stays false here: the default size gives the scale something to work with,
        // but nothing is laid out or drawn until a real size arrives.
        ScaleApply(DEFAULT_WIDTH, DEFAULT_HEIGHT);
    }
}

void CycleStop() {
    CCycle & cycle = Cycle();
    // A context that is gone took its handlers along.
    if (cycle.context && CurrentContext() == cycle.context) {
        for (const CRegistration & r : HANDLERS)
            EvtUnregisterHandler(r.type, r.handler);
    }
    // CycleDevice returns null from here on, so whoever closes the duplicated device handle must
    // have fetched it before this call.
    cycle = CCycle{};
}

// Spreads uneven ticks without losing time: what the result leaves out of the raw time goes into
// carry, and an eighth of carry flows back each tick. From a fresh start a 16 ms tick moves the
// average from 0.03 to 0.02825, which is the result, and leaves carry at -0.01225. The next 16 ms
// tick then yields about 0.0252.
void CycleTick(uint32_t milliseconds) {
    CCycle & cycle = Cycle();
    cycle.raw = float(milliseconds) * 0.001f;
    float result;
    if (cycle.raw >= SLOW_TICK) {
        // A long tick settles the whole carry at once and leaves the average alone, so one stall
        // does not distort the ticks after it.
        result = cycle.raw + cycle.carry;
        cycle.carry = 0;
    } else {
        cycle.average += (cycle.raw - cycle.average) * SMOOTHING;
        result = cycle.average + cycle.carry * SMOOTHING;
        cycle.carry += cycle.raw - result;
    }
    cycle.smoothed = result;
    // A negative carry can outweigh the average. No tick is broadcast then, but carry already
    // holds the difference, and CycleFrame skips its frame on the same test.
    if (!(result > 0))
        return;
    FrMsgReleasePendingIds();
    const FrTickRecord record{result, cycle.raw};
    FrMsgBroadcast(FR_MSG_TICK, reinterpret_cast<uintptr_t>(&record), 0);
}

void CycleFrame(uint32_t flags) {
    ASSERT(flags);
    CCycle & cycle = Cycle();
    if (!(cycle.smoothed > 0))
        return;
    const FrUpdateRecord update{cycle.smoothed, cycle.raw, flags};
    FrMsgBroadcast(FR_MSG_UPDATE, reinterpret_cast<uintptr_t>(&update), 0);
    // Timers run on the raw time, and before the display test, so they go on while nothing can be
    // drawn.
    TimerTick(cycle.raw);
    if (!cycle.displayKnown) {
        cycle.pending += cycle.smoothed;
        return;
    }
    float step = cycle.smoothed;
    // The first frame drawn after a gap steps by the time saved up, held to MAX_STEP: 100 undrawn
    // frames of 0.02 s make 2 s, which becomes a step of 1.
    if (cycle.pending != 0) {
        step = cycle.pending;
        cycle.pending = 0;
    }
    ASSERT(step >= 0);
    if (step >= MAX_STEP)
        step = MAX_STEP;
    LayoutPass();
    MouseRefresh();
    HandleRec * device = cycle.device;
    if (device)
        GrDeviceValidate(device);
    FrMsgBroadcast(FR_MSG_RENDER, reinterpret_cast<uintptr_t>(&step), 0);
    ContentUpdate(step);
    CursorHardwareUpdate();
    // Without a device, layout, the render message and the content update have still run.
    // displayChanged is left set for a later frame that has one.
    if (!device)
        return;
    if (cycle.displayChanged) {
        // Colour too: where no frame draws, the old picture would stay.
        GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0);
        cycle.displayChanged = false;
    }
    CacheRender(device, step);
    CursorDraw(device);
    CaptureFrame(device);
    FrMsgBroadcast(FR_MSG_RENDER_DONE, 0, 0);
    GrDevicePresent(device);
}

void CycleLayout() {
    if (Cycle().displayKnown)
        LayoutPass();
}

void CycleWindowSize(uint32_t width, uint32_t height) {
    CCycle & cycle = Cycle();
    const bool known = width && height && float(width) / float(height) > 0;
    // Losing the display starts a new gap, so saved time is counted from zero.
    if (cycle.displayKnown && !known)
        cycle.pending = 0;
    cycle.displayKnown = known;
    if (!known)
        return;
    ScaleApply(width, height);
    RectResetAll();
    CursorDisplayChanged();
    cycle.displayChanged = true;
}

void CycleInputMode(uint32_t first, uint32_t detail, uint32_t mode) {
    CCycle & cycle = Cycle();
    HandleRec * device = cycle.device;
    if (device && mode == 3 && first == 0 && GrDeviceGetModeOption(device, 0, 2) == 0) {
        GrDeviceSetModeOption(device, 0, 2, 1);
        GrDeviceSetModeOption(device, 0, 5, 0);
    }
    const uint32_t old = cycle.inputMode;
    // Stored before ImeState and the broadcast, so a nested call made from either compares against
    // the new mode. ImeState hears every report, the broadcast only real changes.
    cycle.inputMode = mode;
    ImeState(detail, mode);
    if (old != mode) {
        const FrInputModeRecord record{old, mode};
        FrMsgBroadcast(FR_MSG_INPUT_MODE, reinterpret_cast<uintptr_t>(&record), 0);
    }
}

HandleRec * CycleDevice() {
    return Cycle().device;
}

#ifdef OV_DEV
CCycleTimes CycleTimes() {
    const CCycle & cycle = Cycle();
    return {cycle.average, cycle.carry, cycle.raw, cycle.smoothed, cycle.pending, cycle.displayKnown};
}

// Builds the event by hand and goes through OnWindowSize, so the payload check and the resize path
// are the ones a real event takes.
void DisplayTestWindowSize(uint32_t width, uint32_t height) {
    const uint32_t size[2] = {width, height};
    const EvtDispatch event{0, EVT_WINDOW_SIZE, sizeof(size), nullptr, nullptr};
    OnWindowSize(&event, size);
}
#endif

} // namespace IFrame
