// The non-client part: a button-0 press on a frame's caption, border, corner or close button
// tracked until the release, moving or resizing the frame; the codes reported to the frame and
// the resize cursor chosen for the code under the pointer.
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace IFrame {
namespace {

enum : uint32_t {
    CODE_CLOSE = 2,
    CODE_UPPER_LEFT = 4,
    CODE_UPPER_RIGHT = 5,
    CODE_LOWER_RIGHT = 6,
    CODE_LOWER_LEFT = 7,
    CODE_UPPER = 8,
    CODE_RIGHT = 9,
    CODE_LOWER = 10,
    CODE_LEFT = 11,
    CODE_CAPTION = 12,
    CODE_COUNT = 13,
};

// The standard cursor slot of each code.
constexpr uint32_t CURSOR_OF[CODE_COUNT] = {0, 0, 0, 0, 5, 4, 5, 4, 3, 2, 3, 2, 0};

constexpr float START_DISTANCE_SQUARED = 16;  // 4 units
constexpr float SMALLEST = 10;

struct CTracking {
    uint32_t pressed = 0;
    uint32_t hover = 0;
    uint32_t slot = 0;
    Vec2     press{0, 0};
    bool     started = false;
    Vec2     start{0, 0};  // left offset, and top offset measured downwards
    float    width = 0;
    float    height = 0;
};

CTracking s_tracking;

bool Resizing(uint32_t code) {
    return code >= CODE_UPPER_LEFT && code <= CODE_LEFT;
}

bool Is(uint32_t code, std::initializer_list<uint32_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void SetState(CFrame * frame, uint32_t pressed, uint32_t hover, uint32_t flags) {
    CTracking & t = s_tracking;
    if (pressed == t.pressed && hover == t.hover)
        return;
    uint32_t mask = 0;
    if (pressed != t.pressed)
        mask |= (1u << t.pressed) | (1u << pressed);
    if (hover != t.hover)
        mask |= (1u << t.hover) | (1u << hover);
    t.pressed = pressed;
    t.hover = hover;
    const FrNonClientRecord record{flags, mask, pressed, hover};
    FrMsgSendInternal(frame, FR_MSG_NONCLIENT_STATE, reinterpret_cast<uintptr_t>(&record), 0);
}

void SelectFor(uint32_t code) {
    const uint32_t slot = code < CODE_COUNT ? CURSOR_OF[code] : 0;
    if (slot == s_tracking.slot)
        return;
    s_tracking.slot = slot;
    CursorSelect(slot);
}

// The frame's left offset and top offset (downwards) in its parent's client area.
Vec2 Offsets(const CFrame * frame) {
    const CFrame * parent = frame->Parent();
    if (!parent)
        return {0, 0};
    const FrRect & client = parent->rect.client;
    return {frame->rect.rect.x0 - client.x0, client.y1 - frame->rect.rect.y1};
}

// The bit is set before the start message and cleared before the end message; false when the
// frame died meanwhile.
bool Announce(CFrame * frame, uint32_t bit, bool set, uint32_t message) {
    const FrameId id = frame->msg.id;
    StateSwitch(frame, bit, set);
    if (!FrMsgIsAlive(id, frame))
        return false;
    FrMsgSendInternal(frame, message, 0, 0);
    return FrMsgIsAlive(id, frame);
}

// Ends a move or resize that started; false when the frame died meanwhile.
bool EndDrag(CFrame * frame) {
    CTracking & t = s_tracking;
    const bool started = std::exchange(t.started, false);
    if (!started)
        return true;
    if (Resizing(t.pressed))
        return Announce(frame, FR_STATE_SIZING, false, FR_MSG_SIZE_END);
    if (t.pressed == CODE_CAPTION)
        return Announce(frame, FR_STATE_MOVING, false, FR_MSG_MOVE_END);
    return true;
}

// The limit on one axis (0: none).
float Clamp(float value, float low, float high) {
    if (low > 0)
        value = std::max(value, low);
    if (high > 0)
        value = std::min(value, high);
    return value;
}

void Resize(CFrame * frame, Vec2 motion, const EvtMousePayload & event) {
    CTracking & t = s_tracking;
    const uint32_t code = t.pressed;
    const bool left = Is(code, {CODE_UPPER_LEFT, CODE_LOWER_LEFT, CODE_LEFT});
    const bool right = Is(code, {CODE_UPPER_RIGHT, CODE_LOWER_RIGHT, CODE_RIGHT});
    const bool upper = Is(code, {CODE_UPPER_LEFT, CODE_UPPER_RIGHT, CODE_UPPER});
    const bool lower = Is(code, {CODE_LOWER_RIGHT, CODE_LOWER_LEFT, CODE_LOWER});
    float width = t.width, height = t.height;
    const Vec2 minimum = FormMinSize(frame);
    const FrSize16 maximum = frame->rect.maxSize;
    if (left || right) {
        width = std::max(left ? t.width - motion.x : t.width + motion.x, SMALLEST);
        width = Clamp(width, minimum.x, float(maximum.width));
    }
    if (upper || lower) {
        height = std::max(upper ? t.height + motion.y : t.height - motion.y, SMALLEST);
        height = Clamp(height, minimum.y, float(maximum.height));
    }
    Vec2 position = t.start;
    if (left)
        position.x -= width - t.width;
    if (upper)
        position.y += t.height - height;
    const FrameId id = frame->msg.id;
    if (!t.started) {
        t.started = true;
        if (!Announce(frame, FR_STATE_SIZING, true, FR_MSG_SIZE_START))
            return;
    }
    MoveFromTop(frame, position);
    FrSetWidth(id, width);
    FrSetHeight(id, height);
    SetState(frame, code, code, event.flags);
}

} // namespace

void NonClientStateOf(const CFrame * frame, uint32_t * pressed, uint32_t * hover) {
    const bool target = frame && Mouse().target == frame;
    *pressed = target ? s_tracking.pressed : 0;
    *hover = target ? s_tracking.hover : 0;
}

void NonClientStart() {
    s_tracking = CTracking{};
}

void NonClientEndTracking(CFrame * frame) {
    const FrameId id = frame->msg.id;
    // A frame that stops being the target in the middle of a move still hears its end.
    if (!EndDrag(frame) || !FrMsgIsAlive(id, frame)) {
        s_tracking.pressed = s_tracking.hover = 0;
        return;
    }
    SetState(frame, 0, 0, 0);
}

void NonClientPress(CFrame * frame, uint32_t code, const EvtMousePayload & event) {
    if (event.button != 0 || event.buttons != 1)
        return;
    CTracking & t = s_tracking;
    t.press = {event.x, event.y};
    t.started = false;
    if (Resizing(code)) {
        t.start = Offsets(frame);
        const FrRect & r = frame->rect.rect;
        const float * v = frame->rect.placement.values;
        t.width = r.x1 - r.x0;
        t.height = r.y1 - r.y0;
        // A size of 0 is the measured one: an axis the resize leaves alone keeps it.
        if (code == CODE_UPPER || code == CODE_LOWER) {
            if (v[0] == v[2])
                t.width = 0;
        } else if (v[1] == v[3]) {
            t.height = 0;
        }
    } else if (code == CODE_CAPTION) {
        t.start = Offsets(frame);
    } else if (code != CODE_CLOSE) {
        return;
    }
    SelectFor(code);
    SetState(frame, code, code, event.flags);
}

void NonClientMove(CFrame * frame, uint32_t code, const EvtMousePayload & event) {
    CTracking & t = s_tracking;
    const FrRect screen = ScreenRect();
    const float x = std::clamp(event.x, 0.0f, 1.0f), y = std::clamp(event.y, 0.0f, 1.0f);
    const Vec2 motion{(x - t.press.x) * screen.x1, (y - t.press.y) * screen.y1};
    const bool far = motion.x * motion.x + motion.y * motion.y > START_DISTANCE_SQUARED;
    if (Resizing(t.pressed)) {
        if (t.started || far)
            Resize(frame, motion, event);
    } else if (t.pressed == CODE_CAPTION) {
        if (!t.started && !far)
            return;
        if (!t.started) {
            t.started = true;
            if (!Announce(frame, FR_STATE_MOVING, true, FR_MSG_MOVE_START))
                return;
        }
        MoveFromTop(frame, {t.start.x + motion.x, t.start.y - motion.y});
        SetState(frame, CODE_CAPTION, CODE_CAPTION, event.flags);
    } else if (t.pressed == CODE_CLOSE) {
        SetState(frame, CODE_CLOSE, code, event.flags);
    } else {
        SelectFor(code);
        SetState(frame, 0, code, event.flags);
    }
}

void NonClientRelease(CFrame * frame, uint32_t code, const EvtMousePayload & event) {
    // Only the tracking button ends the tracking.
    if (event.button != 0)
        return;
    const FrameId id = frame->msg.id;
    // A drag ends where the button came up, also when the system folded the last motion into the
    // release.
    if (s_tracking.started) {
        NonClientMove(frame, code, event);
        if (!FrMsgIsAlive(id, frame))
            return;
        // Motions since the last frame only placed the frame: the end's handlers see the rectangles
        // they give, and what followed them.
        CycleLayout();
        if (!FrMsgIsAlive(id, frame) || Mouse().target != frame)
            return;
    }
    if (!EndDrag(frame))
        return;
    if (s_tracking.pressed == CODE_CLOSE && code == CODE_CLOSE && FrClose(id))
        return;
    if (!FrMsgIsAlive(id, frame))
        return;
    SelectFor(code);
    SetState(frame, 0, code, event.flags);
}

} // namespace IFrame
