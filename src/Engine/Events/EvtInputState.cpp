/*
 * Holds the two input states declared in the header and applies raised events to the event side.
 * OnRaise copies key, mouse and window-size payloads into it, and the key-down, button, position
 * and size queries answer from that copy, so an input counts there once its event has been raised.
 * The IME status and language sit on the OS side and are written directly by EvtSetImeStatus,
 * without an event.
 */
#include "Engine/Events/EvtInputState.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtInput.h"

#include <cstring>

namespace IEvtInput {

namespace {

CEvtOsInputState s_os;
CEvtEventInputState s_events;

template <typename T>
T Payload(uint32_t size, const void * data) {
    // The size must match the type exactly; memcpy lets data have any alignment.
    ASSERT(size == sizeof(T));
    T payload;
    std::memcpy(&payload, data, sizeof(payload));
    return payload;
}

} // namespace

CEvtOsInputState & OsSide() {
    return s_os;
}

CEvtEventInputState & EventSide() {
    return s_events;
}

void OnRaise(uint32_t type, uint32_t size, const void * data) {
    switch (type) {
    case EVT_KEY_DOWN:
    case EVT_KEY_UP: {
        const auto key = Payload<EvtKeyPayload>(size, data);
        ASSERT(key.code < OS_KEY_COUNT);
        // Down sets the bit and up clears it, so a repeated down changes nothing.
        s_events.keys.set(key.code, type == EVT_KEY_DOWN);
        s_events.modifiers = key.modifiers;
        break;
    }
    case EVT_MOUSE_DOWN:
    case EVT_MOUSE_MOVE:
    case EVT_MOUSE_UP:
    case EVT_MOUSE_WHEEL: {
        const auto mouse = Payload<EvtMousePayload>(size, data);
        s_events.x = mouse.x;
        s_events.y = mouse.y;
        // The payload carries the whole button mask, so it replaces the old one.
        s_events.buttons = mouse.buttons;
        break;
    }
    case EVT_WINDOW_SIZE: {
        const auto pair = Payload<EvtPairPayload>(size, data);
        s_events.width = pair.a;
        s_events.height = pair.b;
        break;
    }
    default:
        break;
    }
}

#ifdef OV_DEV
void DevResetState() {
    s_os = {};
    s_events = {};
}
#endif

} // namespace IEvtInput

bool EvtIsKeyDown(uint32_t code) {
    ASSERT(code < OS_KEY_COUNT);
    return IEvtInput::s_events.keys.test(code);
}

bool EvtGetKeyToggle(uint32_t code) {
    ASSERT(code < OS_KEY_COUNT);
    return OsInputIsCapsLock(code);
}

bool EvtIsMouseButtonDown(uint32_t button) {
    ASSERT(button < EVT_MOUSE_BUTTONS);
    // Bit n stands for button n: with buttons 4, button 2 gives (4 >> 2) & 1 = 1 and button 0
    // gives 0.
    return (IEvtInput::s_events.buttons >> button) & 1;
}

void EvtGetMousePosition(float * x, float * y) {
    ASSERT(x && y);
    *x = IEvtInput::s_events.x;
    *y = IEvtInput::s_events.y;
}

void EvtGetWindowSize(int32_t * width, int32_t * height) {
    ASSERT(width && height);
    *width = IEvtInput::s_events.width;
    *height = IEvtInput::s_events.height;
}

uint32_t EvtGetImeStatus() {
    return IEvtInput::s_os.imeStatus;
}

uint32_t EvtGetImeLanguage() {
    return IEvtInput::s_os.imeLanguage;
}

void EvtSetImeStatus(uint32_t status, uint32_t language) {
#ifdef OV_DEV
    LogPrintA(0, "EvtSetImeStatus: status %u language %u", status, language);
#endif
    IEvtInput::s_os.imeStatus = status;
    IEvtInput::s_os.imeLanguage = language;
}
