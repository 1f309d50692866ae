/*
 * Turns OS input records into queued events. EvtPumpOsInput first pumps window messages, then
 * passes each record to Translate, which picks a function by kind. Those functions share the state
 * behind OsSide: held keys and buttons, modifiers, the capture mask, the last mouse position and
 * the window size. They update it before building a payload, so an event describes the situation
 * after its own change. While the capture mask is not empty the mouse is in relative mode, which
 * changes how moves, wheel turns and button releases are handled.
 */
#include "Engine/Events/EvtInput.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Engine/Events/EvtContext.h"
#include "Engine/Events/EvtInputState.h"
#include "Os/OsInput.h"

#include <cstring>

namespace IEvtInput {

namespace {

// Each produced event goes to the queue being filled.
void Append(EvtQueue * queue, uint32_t type, uint32_t size = 0, const void * data = nullptr) {
    EvtQueueAppend(queue, type, size, data);
}

void AppendCaptureChanged(EvtQueue * queue, uint32_t released) {
    Append(queue, EVT_CAPTURE_CHANGED, sizeof(released), &released);
}

// Emptying the mask ends relative mode. The event is queued even if nothing was captured.
void ReleaseInput(EvtQueue * queue) {
    OsInputReleaseCursor();
    OsSide().captureMask = 0;
    AppendCaptureChanged(queue, 1);
}

bool Relative() {
    return OsSide().captureMask != 0;
}

// Absolute position: x = px / width, y = 1 - (py + 1) / height of the last window size.
void Normalise(int32_t px, int32_t py, float * x, float * y) {
    // In an 800 by 600 window the pixel (400, 599) gives x = 0.5 and y = 1 - 600 / 600 = 0, so y
    // grows upwards. A zero size yields 0 instead of a division by zero.
    const CEvtOsInputState & os = OsSide();
    *x = os.width ? float(px) / float(os.width) : 0.0f;
    *y = os.height ? 1.0f - float(py + 1) / float(os.height) : 0.0f;
}

// Buttons and modifiers are read from the shared state here, so callers must set or clear their
// button bit first.
void AppendMouse(EvtQueue * queue, uint32_t type, int32_t button, uint32_t flags, float x, float y) {
    const CEvtOsInputState & os = OsSide();
    const EvtMousePayload payload{button, flags, x, y, os.buttons, os.modifiers};
    Append(queue, type, sizeof(payload), &payload);
}

void AppendLastPosition(EvtQueue * queue, uint32_t type, int32_t button) {
    AppendMouse(queue, type, button, 0, OsSide().lastX, OsSide().lastY);
}

void Key(EvtQueue * queue, const OsInputMsg & msg, bool down) {
    CEvtOsInputState & os = OsSide();
    ASSERT(msg.value < OS_KEY_COUNT);
    os.keys.set(msg.value, down);
    // Key codes up to OS_KEY_SHIFT double as bit numbers in the modifier mask. The mask changes
    // before the payload is built, so a modifier's own key-down already includes it.
    if (msg.value <= OS_KEY_SHIFT) {
        const uint32_t bit = 1u << msg.value;
        os.modifiers = down ? (os.modifiers | bit) : (os.modifiers & ~bit);
    }
    const EvtKeyPayload payload{msg.value, msg.flags, os.modifiers};
    Append(queue, down ? EVT_KEY_DOWN : EVT_KEY_UP, sizeof(payload), &payload);
}

void Character(EvtQueue * queue, const OsInputMsg & msg, uint32_t type) {
    // Only the low 16 bits are the character: 0x10041 is passed on as 0x41.
    const EvtCharPayload payload{msg.value & 0xFFFF, msg.flags, OsSide().modifiers};
    Append(queue, type, sizeof(payload), &payload);
}

void Ime(EvtQueue * queue, const OsInputMsg & msg, uint32_t type) {
    const EvtImePayload payload{msg.x, msg.value, msg.flags};
    Append(queue, type, sizeof(payload), &payload);
}

// The IME layer's block: its header and data are copied, then the block is freed.
void ImeBlock(EvtQueue * queue, const OsInputMsg & msg, uint32_t type) {
    const auto * block = static_cast<const uint8_t *>(msg.data);
    ASSERT(block);
    const uint32_t header = ImeHeaderSize(type);
    const size_t blockSize = MemSize(block);
    // The header must fit before ImeDataSize reads its length fields, and before the subtraction
    // below, which would otherwise wrap.
    ASSERT(blockSize >= header);
    const uint64_t data = ImeDataSize(type, block);
    // The block may be larger than header plus data; only the used part is queued.
    ASSERT(data <= blockSize - header && header + data <= EVT_RECORD_MAX_PAYLOAD);
    Append(queue, type, header + uint32_t(data), block);
    FREE(msg.data);
}

void MouseDown(EvtQueue * queue, const OsInputMsg & msg) {
    CEvtOsInputState & os = OsSide();
    ASSERT(msg.value < EVT_MOUSE_BUTTONS);
    const uint32_t bit = 1u << msg.value;
    // A repeated press of a held button is dropped, which keeps presses and releases paired.
    if (os.buttons & bit)
        return;
    float x, y;
    Normalise(msg.x, msg.y, &x, &y);
    os.lastX = x;
    os.lastY = y;
    // In relative mode the next absolute move must raise an event whatever its position.
    os.lastKnown = !Relative();
    os.buttons |= bit;
    AppendMouse(queue, EVT_MOUSE_DOWN, int32_t(msg.value), msg.flags & OS_INPUT_FLAG_DOUBLE_CLICK, x, y);
}

void MouseUp(EvtQueue * queue, const OsInputMsg & msg) {
    CEvtOsInputState & os = OsSide();
    ASSERT(msg.value < EVT_MOUSE_BUTTONS);
    const uint32_t bit = 1u << msg.value;
    // Drops a release whose press is not on record, such as one arriving after CaptureLost has
    // already released the button.
    if (!(os.buttons & bit))
        return;
    // A captured button's release keeps the last absolute position and ignores the one in the
    // message. With mask 3, releasing button 0 leaves 2 and relative mode goes on; releasing
    // button 1 as well ends it. The capture event is queued ahead of the mouse-up.
    if (os.captureMask & bit) {
        os.captureMask &= ~bit;
        if (!os.captureMask)
            ReleaseInput(queue);
        else
            AppendCaptureChanged(queue, 1);
    } else {
        Normalise(msg.x, msg.y, &os.lastX, &os.lastY);
        os.lastKnown = true;
    }
    os.buttons &= ~bit;
    AppendLastPosition(queue, EVT_MOUSE_UP, int32_t(msg.value));
}

void MouseMove(EvtQueue * queue, const OsInputMsg & msg) {
    CEvtOsInputState & os = OsSide();
    // Here the message holds a movement, scaled to fractions of the window: (8, 6) in 800 by 600
    // gives (0.01, -0.01), with y again pointing up. The last absolute position stays as it was.
    if (Relative()) {
        const float x = os.width ? float(msg.x) / float(os.width) : 0.0f;
        const float y = os.height ? -float(msg.y) / float(os.height) : 0.0f;
        AppendMouse(queue, EVT_MOUSE_RELATIVE, EVT_MOUSE_MOTION, 0, x, y);
        return;
    }
    float x, y;
    Normalise(msg.x, msg.y, &x, &y);
    // An exact comparison is enough, since the same pixel and window size give the same floats. An
    // unknown last position lets the move through.
    if (os.lastKnown && x == os.lastX && y == os.lastY)
        return;
    os.lastX = x;
    os.lastY = y;
    os.lastKnown = true;
    AppendMouse(queue, EVT_MOUSE_MOVE, EVT_MOUSE_MOTION, 0, x, y);
}

// Ends capture first, then releases the held buttons in ascending order. With buttons 0 and 2
// down, the first mouse-up still reports button 2 as held and the second reports none.
void CaptureLost(EvtQueue * queue) {
    CEvtOsInputState & os = OsSide();
    if (Relative())
        ReleaseInput(queue);
    for (uint32_t button = 0; button < EVT_MOUSE_BUTTONS; ++button) {
        const uint32_t bit = 1u << button;
        if (!(os.buttons & bit))
            continue;
        os.buttons &= ~bit;
        AppendLastPosition(queue, EVT_MOUSE_UP, int32_t(button));
    }
}

void Wheel(EvtQueue * queue, const OsInputMsg & msg) {
    CEvtOsInputState & os = OsSide();
    if (Relative())
        return;
    Normalise(msg.x, msg.y, &os.lastX, &os.lastY);
    os.lastKnown = true;
    // The wheel amount travels in the payload's button field, signed so that both directions
    // survive.
    AppendLastPosition(queue, EVT_MOUSE_WHEEL, int32_t(msg.value));
}

// Keys held when the window loses activation are released, in key order.
void Deactivated(EvtQueue * queue) {
    CEvtOsInputState & os = OsSide();
    for (uint32_t code = 0; code < OS_KEY_COUNT; ++code) {
        if (!os.keys.test(code))
            continue;
        // No OS message stands behind these releases, so flags and modifiers are sent as zero.
        // Mouse buttons are not touched here.
        const EvtKeyPayload payload{code, 0, 0};
        Append(queue, EVT_KEY_UP, sizeof(payload), &payload);
    }
    os.keys.reset();
    os.modifiers = 0;
}

// Kinds that go to ImeBlock hand over the ownership of msg.data, which is freed there.
void Translate(EvtQueue * queue, const OsInputMsg & msg) {
    CEvtOsInputState & os = OsSide();
    switch (msg.kind) {
    case OS_INPUT_CHAR:
        return Character(queue, msg, EVT_CHAR);
    case OS_INPUT_GR_NOTICE:
        return Append(queue, EVT_GR_NOTICE);
    case OS_INPUT_GR_RESTORED:
        return Append(queue, EVT_GR_RESTORED);
    case OS_INPUT_CAND_CHANGED:
        return ImeBlock(queue, msg, EVT_IME_CAND_CHANGED);
    case OS_INPUT_CAND_OPENED:
        return ImeBlock(queue, msg, EVT_IME_CAND_OPENED);
    case OS_INPUT_CAND_CLOSED:
        return Append(queue, EVT_IME_CAND_CLOSED);
    case OS_INPUT_IME_CHAR:
        return Character(queue, msg, EVT_IME_CHAR);
    case OS_INPUT_IME_STATUS:
        os.imeStatus = msg.value;
        os.imeLanguage = msg.flags;
        return Ime(queue, msg, EVT_IME_STATUS);
    case OS_INPUT_READING:
        return ImeBlock(queue, msg, EVT_IME_READING);
    case OS_INPUT_READING_CLOSED:
        return Append(queue, EVT_IME_READING_CLOSED);
    case OS_INPUT_TEXT_SERVICES:
        return Ime(queue, msg, EVT_TEXT_SERVICES);
    case OS_INPUT_COMPOSITION:
        return ImeBlock(queue, msg, EVT_IME_COMPOSITION);
    case OS_INPUT_KEY_DOWN:
        return Key(queue, msg, true);
    case OS_INPUT_KEY_UP:
        return Key(queue, msg, false);
    case OS_INPUT_FOCUS_LOST:
        return Append(queue, EVT_FOCUS_LOST);
    case OS_INPUT_MOUSE_DOWN:
        return MouseDown(queue, msg);
    case OS_INPUT_MOUSE_LEFT:
        return Append(queue, EVT_MOUSE_LEFT);
    case OS_INPUT_MOUSE_MOVE:
        return MouseMove(queue, msg);
    case OS_INPUT_MOUSE_UP:
        return MouseUp(queue, msg);
    case OS_INPUT_CAPTURE_LOST:
        return CaptureLost(queue);
    case OS_INPUT_WHEEL:
        return Wheel(queue, msg);
    case OS_INPUT_WINDOW_MOVED: {
        const EvtPairPayload payload{msg.x, msg.y};
        return Append(queue, EVT_WINDOW_MOVED, sizeof(payload), &payload);
    }
    case OS_INPUT_APP_ACTIVATION:
        return Append(queue, EVT_ACTIVATE, sizeof(msg.value), &msg.value);
    case OS_INPUT_WINDOW_ACTIVATION:
        // Window activation raises no event of its own; only its loss matters, because of the keys
        // still held.
        if (!msg.value)
            Deactivated(queue);
        return;
    case OS_INPUT_FOCUS_GAINED:
        return Append(queue, EVT_FOCUS_GAINED);
    case OS_INPUT_WINDOW_SIZE: {
        // Stored as well as queued, because Normalise scales every later mouse position by it.
        os.width = msg.x;
        os.height = msg.y;
        const EvtPairPayload payload{msg.x, msg.y};
        return Append(queue, EVT_WINDOW_SIZE, sizeof(payload), &payload);
    }
    default:
        // Device changes, timers and unknown kinds raise nothing.
        return;
    }
}

} // namespace

uint32_t ImeHeaderSize(uint32_t type) {
    switch (type) {
    case EVT_IME_CAND_CHANGED:
    case EVT_IME_CAND_OPENED:
        return OS_IME_CANDIDATE_HEADER;
    case EVT_IME_READING:
        return OS_IME_READING_HEADER;
    case EVT_IME_COMPOSITION:
        return OS_IME_COMPOSITION_HEADER;
    default:
        return 0;
    }
}

// The lengths are the last two 32-bit words of the header. For words {10, 4} a composition has 10
// + 4 = 14 bytes of data and the other types have 4. The 64-bit sum cannot wrap.
uint64_t ImeDataSize(uint32_t type, const uint8_t header[]) {
    const uint32_t size = ImeHeaderSize(type);
    ASSERT(size);
    uint32_t last[2];
    std::memcpy(last, header + size - sizeof(last), sizeof(last));
    // Candidates and reading strings give one length; a composition gives its text and clauses.
    return type == EVT_IME_COMPOSITION ? uint64_t(last[0]) + last[1] : last[1];
}

} // namespace IEvtInput

void EvtPumpOsInput(EvtQueue * queue, bool keepInput) {
    ASSERT(queue);
    uint32_t state[1] = {0};
    bool quit = false;
    while (!quit && OsPumpMessage(state))
        quit = state[0] != 0;
    // Records are still read after a quit message, so pending input is queued ahead of the quit
    // event.
    OsInputMsg msg{};
    while (OsInputGetEvent(&msg)) {
        if (keepInput)
            IEvtInput::Translate(queue, msg);
        else
            FREE(msg.data);
    }
    // Appended without regard to `keepInput`, so a playback's queue receives it too.
    if (quit)
        IEvtInput::Append(queue, EVT_QUIT);
}

// Meant for a moment when raised events show a button down. During playback it does nothing and
// leaves the real cursor alone.
void EvtCaptureInput(uint32_t button) {
    EvtContext * context = IEvt::Current();
    if (context->flags & EVT_CTX_PLAYBACK)
        return;
    ASSERT(button < EVT_MOUSE_BUTTONS);
    ASSERT(IEvtInput::EventSide().buttons);
    IEvtInput::CEvtOsInputState & os = IEvtInput::OsSide();
    const uint32_t bit = 1u << button;
    // The OS side can be ahead of the events being handled: the button may already be up while its
    // press is only now delivered. Capturing then would leave a mask bit that no release clears,
    // so the request is ignored. The bit is set only once the cursor is really captured.
    if (!(os.buttons & bit) || !OsInputCaptureCursor())
        return;
    os.captureMask |= bit;
    IEvtInput::AppendCaptureChanged(&context->input, 0);
}

// The change reaches handlers through the queue, not during this call.
void EvtOsReleaseInput() {
    IEvtInput::ReleaseInput(&IEvt::Current()->input);
}
