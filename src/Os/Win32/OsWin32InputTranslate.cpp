/*
 * Turns one queued window message into at most one input record. TranslateWith takes the block
 * attached to the message and passes it to Translate, which picks a helper by message number; a
 * helper fills the record and returns true, or returns false when there is nothing to report. The
 * helpers share the window's MouseState, which carries held buttons, leave tracking and relative
 * mode from one message to the next. A block that no helper hands on is freed at the end.
 */
#include "Os/OsInput.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/Win32/OsWin32Input.h"
#include "Os/Win32/OsWin32InputIme.h"

#include <utility>

namespace IOsInputTranslate {

// Windows sets this bit of a key message's lparam when the key was already down before the
// message.
constexpr intptr_t REPEAT_BIT = intptr_t(1) << 30;
constexpr uint32_t PROCESS_KEY = 0xE5;  // the IME is processing the key

// Client positions come as two signed 16-bit halves.
int32_t LowHalf(intptr_t value) {
    // The 16-bit cast keeps the sign: 0xFFFF becomes -1, as happens left of the client area while
    // the mouse is captured.
    return int16_t(value & 0xFFFF);
}

int32_t HighHalf(intptr_t value) {
    return int16_t((value >> 16) & 0xFFFF);
}

uint32_t RepeatFlag(intptr_t lparam) {
    return (lparam & REPEAT_BIT) ? OS_INPUT_FLAG_REPEAT : 0;
}

// Shared by key-down and key-up. Only WM_SYSKEYDOWN passes system as true, so the release of F4 or
// Enter is still reported after its press was left out.
bool Key(const OsInputEvent & record, OsInputMsg * msg, uint32_t kind, bool system) {
    if (record.wparam == PROCESS_KEY)
        return false;
    const uint32_t code = OsInputGetScanKey(uint32_t(record.wparam), record.lparam);
    // Alt+Enter and Alt+F4 belong to the system.
    if (system && (code == OS_KEY_ENTER || code == OS_KEY_F4))
        return false;
    msg->kind = kind;
    msg->value = code;
    msg->flags = RepeatFlag(record.lparam);
    return true;
}

bool Character(const OsInputEvent & record, OsInputMsg * msg, uint32_t kind) {
    // Control characters are dropped, such as Backspace (8), Enter (13) and DEL (127); those keys
    // still arrive as key-down records.
    if (record.wparam < 32 || record.wparam == 127)
        return false;
    msg->kind = kind;
    msg->value = uint32_t(record.wparam & 0xFFFF);
    msg->flags = RepeatFlag(record.lparam);
    return true;
}

// Buttons hold the mouse capture from the first press to the last release.
bool Button(const OsInputEvent & record, OsInputMsg * msg, IOsInput::MouseState & mouse, uint32_t button,
            uint32_t action) {
    // The held buttons form a mask: with buttons 0 and 2 down it is 5, and releasing button 0
    // leaves 4, so the capture stays.
    const uint32_t bit = 1u << button;
    msg->x = LowHalf(record.lparam);
    msg->y = HighHalf(record.lparam);
    msg->value = button;
    // The caller has already shifted right, middle and X button messages to their left-button
    // equivalents, so these comparisons serve every button.
    if (action == WM_LBUTTONUP) {
        msg->kind = OS_INPUT_MOUSE_UP;
        // The bit is cleared before ReleaseCapture, because the WM_CAPTURECHANGED this causes must
        // find an empty mask; otherwise an ordinary release would be reported as a lost capture.
        mouse.buttons &= ~bit;
        if (!mouse.buttons)
            ReleaseCapture();
        return true;
    }
    msg->kind = OS_INPUT_MOUSE_DOWN;
    msg->flags = action == WM_LBUTTONDBLCLK ? OS_INPUT_FLAG_DOUBLE_CLICK : 0;
    // Tested before the new bit is set, so just the first button pressed takes the capture.
    if (!mouse.buttons)
        SetCapture(record.window);
    mouse.buttons |= bit;
    return true;
}

bool MouseMove(const OsInputEvent & record, OsInputMsg * msg, IOsInput::MouseState & mouse) {
    // Windows ends a leave request once it has sent WM_MOUSELEAVE. That message clears the flag,
    // and the next move asks again; a failed request leaves the flag false and is also retried on
    // the next move.
    if (!mouse.tracking) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, record.window, 0};
        mouse.tracking = TrackMouseEvent(&track) != 0;
    }
    POINT point{LowHalf(record.lparam), HighHalf(record.lparam)};
    // In relative mode the record holds the distance from the centre, which is in screen
    // coordinates, hence the conversion first. With the centre at 960, 540 a cursor at 965, 538
    // gives 5, -2. The cursor then goes back to the centre so that it never runs into an edge.
    if (mouse.relative) {
        if (!ClientToScreen(record.window, &point))
            return false;
        point.x -= mouse.centre.x;
        point.y -= mouse.centre.y;
        OsPoint centre;
        // The centre is stored again because the clip rectangle may have changed since the last
        // move; if centring fails, the old one stays in use.
        if (OsInputCenterCursor(&centre))
            mouse.centre = {centre.x, centre.y};
    }
    msg->kind = OS_INPUT_MOUSE_MOVE;
    msg->x = point.x;
    msg->y = point.y;
    return true;
}

bool Wheel(const OsInputEvent & record, OsInputMsg * msg) {
    // Unlike the other mouse messages, the wheel message carries screen coordinates, so they are
    // converted to client ones.
    POINT point{LowHalf(record.lparam), HighHalf(record.lparam)};
    if (!ScreenToClient(record.window, &point))
        return false;
    msg->kind = OS_INPUT_WHEEL;
    msg->x = point.x;
    msg->y = point.y;
    // The signed wheel amount is stored in an unsigned field: -120 becomes 0xFFFFFF88, and a
    // reader has to cast it back to a signed type.
    msg->value = uint32_t(HighHalf(intptr_t(record.wparam)));
    return true;
}

// Kinds that carry an IME block: nothing without one.
bool WithBlock(void *& data, OsInputMsg * msg, uint32_t kind) {
    if (!data)
        return false;
    msg->kind = kind;
    // Ownership moves to the record. The caller's pointer becomes null, so the FREE in
    // TranslateWith cannot release a block that the record now holds.
    msg->data = std::exchange(data, nullptr);
    return true;
}

bool Simple(OsInputMsg * msg, uint32_t kind) {
    msg->kind = kind;
    return true;
}

// For closing notices: value and flags are zeroed so that nothing left in the caller's record is
// taken for data.
bool Cleared(OsInputMsg * msg, uint32_t kind) {
    msg->kind = kind;
    msg->value = 0;
    msg->flags = 0;
    return true;
}

bool Status(OsInputMsg * msg) {
    ImeGetStatus(msg);
    msg->kind = OS_INPUT_IME_STATUS;
    return true;
}

// Handles IMM32 notifications only. An opened or changed candidate list needs its block, while
// closing needs none, and both mode changes send the whole current status.
bool ImeNotify(const OsInputEvent & record, void *& data, OsInputMsg * msg) {
    if (!ImeIsImmMode())
        return false;
    switch (record.wparam) {
    case IMN_CHANGECANDIDATE:
        return WithBlock(data, msg, OS_INPUT_CAND_CHANGED);
    case IMN_CLOSECANDIDATE:
        return Cleared(msg, OS_INPUT_CAND_CLOSED);
    case IMN_OPENCANDIDATE:
        return WithBlock(data, msg, OS_INPUT_CAND_OPENED);
    case IMN_SETCONVERSIONMODE:
    case IMN_SETOPENSTATUS:
        return Status(msg);
    case IMN_PRIVATE:
        return WithBlock(data, msg, OS_INPUT_READING);
    default:
        return false;
    }
}

// Returns true when msg holds a record to deliver. On return, data is null if its block was handed
// on; otherwise it still belongs to the caller.
bool Translate(const OsInputEvent & record, void *& data, OsInputMsg * msg, IOsInput::MouseState & mouse) {
    switch (record.message) {
    case WM_MOVE:
        msg->kind = OS_INPUT_WINDOW_MOVED;
        msg->x = LowHalf(record.lparam);
        msg->y = HighHalf(record.lparam);
        return true;
    case WM_SIZE:
        msg->kind = OS_INPUT_WINDOW_SIZE;
        // Sizes are unsigned, so these halves are not sign-extended as positions are.
        msg->x = int32_t(record.lparam & 0xFFFF);
        msg->y = int32_t((record.lparam >> 16) & 0xFFFF);
        return true;
    case WM_ACTIVATE:
        msg->kind = OS_INPUT_WINDOW_ACTIVATION;
        // The low half is the activation state, 0 meaning deactivated; the high half tells whether
        // the window is minimised and is masked off.
        msg->value = (record.wparam & 0xFFFF) ? 1 : 0;
        return true;
    case WM_SETFOCUS:
        ImeOnSetFocus(record.window);
        return Simple(msg, OS_INPUT_FOCUS_GAINED);
    case WM_KILLFOCUS:
        ImeOnKillFocus(record.window);
        return Simple(msg, OS_INPUT_FOCUS_LOST);
    case WM_CLOSE:
        // Closing yields no record of its own; the window is destroyed at once.
        OsDestroyWindow(record.window);
        return false;
    case WM_ACTIVATEAPP:
        msg->kind = OS_INPUT_APP_ACTIVATION;
        msg->value = uint32_t(record.wparam);
        return true;
    case WM_INPUTLANGCHANGE:
        if (!ImeOnLayoutChange(reinterpret_cast<HKL>(record.lparam), msg))
            return false;
        msg->kind = OS_INPUT_IME_STATUS;
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return Key(record, msg, OS_INPUT_KEY_DOWN, record.message == WM_SYSKEYDOWN);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return Key(record, msg, OS_INPUT_KEY_UP, false);
    case WM_CHAR:
        return Character(record, msg, OS_INPUT_CHAR);
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION: {
        if (!ImeIsImmMode())
            return false;
        // The snapshot is a block of its own, separate from the one that came with the message.
        // WithBlock hands it on, or yields nothing when it is null.
        void * snapshot = ImeTakeSnapshot(record.message == WM_IME_ENDCOMPOSITION);
        return WithBlock(snapshot, msg, OS_INPUT_COMPOSITION);
    }
    case WM_TIMER:
        return Simple(msg, OS_INPUT_TIMER);
    case WM_MOUSEMOVE:
        return MouseMove(record, msg, mouse);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return Button(record, msg, mouse, 0, record.message);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        // Each button's down, up and double-click messages are consecutive and in the same order,
        // so the difference carries over: WM_RBUTTONUP is WM_RBUTTONDOWN + 1 and becomes
        // WM_LBUTTONUP.
        return Button(record, msg, mouse, 2, record.message - WM_RBUTTONDOWN + WM_LBUTTONDOWN);
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return Button(record, msg, mouse, 1, record.message - WM_MBUTTONDOWN + WM_LBUTTONDOWN);
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
        // The high half of wparam names the X button: 1 becomes button 3, anything else button 4.
        return Button(record, msg, mouse, ((record.wparam >> 16) & 0xFFFF) == 1 ? 3 : 4,
                      record.message - WM_XBUTTONDOWN + WM_LBUTTONDOWN);
    case WM_MOUSEWHEEL:
        return Wheel(record, msg);
    case WM_CAPTURECHANGED:
        // With no button held this is the echo of our own ReleaseCapture. Otherwise the capture
        // was taken away and the button-up messages may never come, so all buttons are forgotten.
        if (!mouse.buttons)
            return false;
        mouse.buttons = 0;
        return Simple(msg, OS_INPUT_CAPTURE_LOST);
    case WM_DEVICECHANGE:
        if (record.wparam != 0x8000 && record.wparam != 0x8004)
            return false;
        msg->kind = OS_INPUT_DEVICE_CHANGE;
        msg->value = record.wparam == 0x8000 ? 1 : 0;
        return true;
    case WM_IME_SETCONTEXT:
        // A zero wparam means the window is losing its input context, which needs no status.
        if (!ImeIsImmMode() || !record.wparam)
            return false;
        msg->x = 0;
        return Status(msg);
    case WM_IME_NOTIFY:
        return ImeNotify(record, data, msg);
    case WM_MOUSELEAVE:
        *msg = {};
        msg->kind = OS_INPUT_MOUSE_LEFT;
        mouse.tracking = false;
        return true;
    case OS_INPUT_APP_GR_NOTICE:
        return Simple(msg, OS_INPUT_GR_NOTICE);
    case OS_INPUT_APP_GR_RESTORED:
        return Simple(msg, OS_INPUT_GR_RESTORED);
    case OS_INPUT_APP_IME_READING:
        // Outside IMM32 mode WithBlock is not reached, so the block stays in data and is freed by
        // TranslateWith.
        return ImeIsImmMode() && WithBlock(data, msg, OS_INPUT_READING);
    case OS_INPUT_APP_IME_CHAR:
        return Character(record, msg, OS_INPUT_IME_CHAR);
    case OS_INPUT_APP_WHOLE_MSG:
        if (!data)
            return false;
        // The block is itself a finished record and must hold at least sizeof(*msg) bytes. It is
        // copied, not handed on, so data stays set and the block is freed afterwards.
        MemCopy(msg, data, sizeof(*msg));
        return true;
    case OS_INPUT_APP_COMPOSITION:
        return WithBlock(data, msg, OS_INPUT_COMPOSITION);
    case OS_INPUT_APP_CAND_OPENED:
        return WithBlock(data, msg, OS_INPUT_CAND_OPENED);
    case OS_INPUT_APP_CAND_CHANGED:
        return WithBlock(data, msg, OS_INPUT_CAND_CHANGED);
    case OS_INPUT_APP_READING:
        return WithBlock(data, msg, OS_INPUT_READING);
    case OS_INPUT_APP_CAND_CLOSED:
        return Cleared(msg, OS_INPUT_CAND_CLOSED);
    case OS_INPUT_APP_READING_CLOSED:
        return Cleared(msg, OS_INPUT_READING_CLOSED);
    default:
        return false;
    }
}

} // namespace IOsInputTranslate

bool IOsInput::TranslateWith(MouseState & mouse, OsInputEvent * record, OsInputMsg * msg) {
    // The record's block is ours now: handed on with the translated record or freed here.
    void * data = std::exchange(record->data, nullptr);
    const bool yielded = IOsInputTranslate::Translate(*record, data, msg, mouse);
    // Null by now if the block was handed on or none came.
    FREE(data);
    return yielded;
}
