// The mouse events: presses and releases with implicit capture, moves with the hover frame and
// the mouse target, relative motion, the wheel and the pointer leaving; the per-frame refresh.
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <cstring>
#include <utility>
#include <vector>

namespace IFrame {
namespace {

// Buttons 3 and 4 are keys 110 and 111.
constexpr uint32_t BUTTON_KEY_BASE = 107;
// Buttons 0 to 2 are routed to frames as presses; from 3 on they go to the keyboard part.
constexpr int32_t  FIRST_KEY_BUTTON = 3;

// Buttons 0, 1 and 2 give 1, 2 and 4. A mask of 0 would match any frame's flags in the hit test,
// but OnDown and OnUp return before that for other buttons.
uint32_t ButtonMask(int32_t button) {
    return button >= 0 && button < FIRST_KEY_BUTTON ? 1u << button : 0;
}

// A hit frame that died meanwhile is no hit.
struct CLiveHit {
    CHit    hit;
    FrameId id;
    explicit CLiveHit(CHit h) : hit(h), id(h.frame ? h.frame->msg.id : 0) {}
    // Checked again on each call, so the result can turn null between two steps of one event.
    // `hit.code` keeps its value even then.
    CFrame * Frame() const { return hit.frame && FrMsgIsAlive(id, hit.frame) ? hit.frame : nullptr; }
    // The code the mouse target's non-client part gets: only when the target is the hit frame.
    uint32_t TargetCode() const { return Mouse().target && Mouse().target == Frame() ? hit.code : FR_HIT_NONE; }
};

// Leaving frames end their non-client tracking first.
void SetTarget(CFrame * frame) {
    CMouseState & m = Mouse();
    if (m.target == frame)
        return;
    const FrameId id = frame ? frame->msg.id : 0;
    // The slot is emptied before the old target's tracking ends, and the new frame's id was taken
    // earlier to notice if it dies during that call.
    if (CFrame * leaving = std::exchange(m.target, nullptr))
        NonClientEndTracking(leaving);
    m.target = frame && FrMsgIsAlive(id, frame) ? frame : nullptr;
}

// Each frame holding a button still down gets the message once, by its first press.
void SendToHolders(uint32_t message, const EvtMousePayload & event, const CFrame * hit) {
    // Collected before sending, because handlers may add or remove press records. If A holds
    // button 0, B holds 1 and A also holds 1, buttons 3 gives the list A, B.
    std::vector<std::pair<FrameId, CFrame *>> holders;
    const TList<CPressRecord> & presses = Mouse().presses;
    for (CPressRecord * record = presses.Head(); record; record = presses.Next(record)) {
        CFrame * frame = record->frame;
        if (!(event.buttons & (1u << record->button)))
            continue;
        bool listed = false;
        for (const auto & holder : holders)
            listed = listed || holder.second == frame;
        if (!listed)
            holders.emplace_back(frame->msg.id, frame);
    }
    for (auto [id, frame] : holders) {
        // An earlier holder's handler may have ended this frame's presses, for example by
        // disabling it.
        if (FrMsgIsAlive(id, frame) && (frame->mouse.pressed & event.buttons))
            MouseSend(frame, message, event, frame == hit);
    }
}

// The press or release keeps the last move's buttons and modifiers current for the refresh.
void KeepButtons(const EvtMousePayload & event) {
    // The position is left alone: only moves set it.
    CMouseState & m = Mouse();
    m.last.buttons = event.buttons;
    m.last.modifiers = event.modifiers;
}

void OnDown(const EvtMousePayload & event) {
    CMouseState & m = Mouse();
    KeepButtons(event);
    if (event.button >= FIRST_KEY_BUTTON) {
        if (event.button < int32_t(EVT_MOUSE_BUTTONS))
            KeyRouteDown(BUTTON_KEY_BASE + uint32_t(event.button), 0, event.modifiers);
        return;
    }
    if (event.button < 0)
        return;
    // A press that ends the drag is used up and reaches no frame.
    if (m.drag.source && DragEndTest(event))
        return;
    const CLiveHit hit(MouseHitTest(event.x, event.y, ButtonMask(event.button)));
    if (hit.hit.code != FR_HIT_NONE)
        FrBringToFront(hit.id);
    PopupPress(hit.Frame());
    // Only the first button down picks a new target and hover frame. With button 0 held, pressing
    // 1 gives buttons 3, not 2, so both stay: this is the implicit capture.
    if (event.buttons == (1u << event.button)) {
        CFrame * frame = hit.Frame();
        SetTarget(frame && MouseEnabledInTree(frame) ? frame : nullptr);
        // Taken from the target, not the hit, so a disabled or dead frame gets no hover. A hit on
        // a non-client part keeps the target but clears the hover.
        MouseSetHover(hit.hit.code == FR_HIT_CLIENT ? m.target : nullptr);
    }
    // Hover and target are read again after each step, since the handlers before may have changed
    // them.
    if (m.hover)
        MouseSend(m.hover, FR_MSG_MOUSE_DOWN, event, true);
    if (m.target)
        NonClientPress(m.target, hit.TargetCode(), event);
}

void OnUp(const EvtMousePayload & event) {
    CMouseState & m = Mouse();
    KeepButtons(event);
    m.drag.accept = 0;
    if (event.button >= FIRST_KEY_BUTTON) {
        if (event.button < int32_t(EVT_MOUSE_BUTTONS))
            KeyRouteUp(BUTTON_KEY_BASE + uint32_t(event.button), event.modifiers);
        return;
    }
    if (event.button < 0)
        return;
    // Unlike a press, the release goes on after ending a drag, so that the press records still get
    // their up messages.
    if (m.drag.source)
        DragEndTest(event);
    const CLiveHit hit(MouseHitTest(event.x, event.y, ButtonMask(event.button)));
    if (m.target)
        NonClientRelease(m.target, hit.TargetCode(), event);
    // The search restarts at the head each time, because the handler may change the list. The
    // record is deleted before the message, so a frame destroyed or disabled by its handler does
    // not get the same release twice.
    for (;;) {
        CPressRecord * record = m.presses.Head();
        while (record && record->button != uint32_t(event.button))
            record = m.presses.Next(record);
        if (!record)
            break;
        CFrame * frame = record->frame;
        delete record;
        MouseSend(frame, FR_MSG_MOUSE_UP, event, frame == hit.Frame());
    }
}

void OnMove(const EvtMousePayload & event) {
    CursorMoved(event.x, event.y);
    // Kept first: a drag begun while the move is delivered starts from this position.
    Mouse().last = event;
    MouseMoveStep(event);
}

void OnRelative(const EvtMousePayload & event) {
    // The event system sends relative motion only while a captured button is held.
    ASSERT(event.buttons);
    const CFrame * root = Root();
    ASSERT(root);
    const FrRect & client = root->rect.client;
    // Scales the motion by the root's client size: 0.01 across a width of 1920 becomes 19.2.
    // MouseSend passes track values on without subtracting a frame's origin.
    EvtMousePayload motion = event;
    motion.x *= client.x1 - client.x0;
    motion.y *= client.y1 - client.y0;
    SendToHolders(FR_MSG_MOUSE_TRACK, motion, nullptr);
}

void OnWheel(const EvtMousePayload & event) {
    // The wheel ignores hover and held buttons. A disabled frame on top swallows it; nothing below
    // is tried.
    const CHit hit = MouseHitTest(event.x, event.y, FR_MOUSE_WHEEL);
    if (hit.frame && MouseEnabledInTree(hit.frame))
        MouseSend(hit.frame, FR_MSG_MOUSE_WHEEL, event, true);
}

} // namespace

void MouseMoveStep(const EvtMousePayload & event) {
    CMouseState & m = Mouse();
    // Cleared before any handler runs, so that a change made during this step asks for another
    // refresh.
    m.refresh = false;
    if (m.drag.source) {
        DragOver(event, MouseHitTest(event.x, event.y, FR_MOUSE_DROP).frame);
        return;
    }
    const CLiveHit hit(MouseHitTest(event.x, event.y, FR_MOUSE_HOVER));
    // Given the hit before the disabled test, so a disabled frame is passed on here as well.
    TipFollow(hit.Frame());
    CFrame * frame = hit.Frame();
    if (frame && !MouseEnabledInTree(frame))
        frame = nullptr;
    // While a button is held, hover and target stay fixed and the holders hear the move even with
    // the pointer outside them; `inside` tells them which case it is.
    if (event.buttons) {
        SendToHolders(FR_MSG_MOUSE_MOVE, event, frame);
    } else {
        SetTarget(frame);
        MouseSetHover(hit.hit.code == FR_HIT_CLIENT ? m.target : nullptr);
        if (m.hover)
            MouseSend(m.hover, FR_MSG_MOUSE_MOVE, event, true);
    }
    if (m.target)
        NonClientMove(m.target, hit.TargetCode(), event);
}

// Replays the last move with the current buttons, so hover follows frames that changed under a
// resting pointer.
void MouseRefresh() {
    if (Mouse().refresh)
        MouseMoveStep(Mouse().last);
}

void MouseEvent(const EvtDispatch * event, const void * data) {
    // Handled before the size check because it reads no payload. Only the hover ends; presses and
    // the target stay.
    if (event->type == EVT_MOUSE_LEFT) {
        if (Mouse().hover)
            MouseSetHover(nullptr);
        return;
    }
    EvtMousePayload payload;
    if (event->size != sizeof(payload))
        return;
    std::memcpy(&payload, data, sizeof(payload));
    switch (event->type) {
    case EVT_MOUSE_DOWN: OnDown(payload); break;
    case EVT_MOUSE_UP: OnUp(payload); break;
    case EVT_MOUSE_MOVE: OnMove(payload); break;
    case EVT_MOUSE_RELATIVE: OnRelative(payload); break;
    case EVT_MOUSE_WHEEL: OnWheel(payload); break;
    default: break;
    }
}

} // namespace IFrame

int FrIsMouseButtonDown(uint32_t button) {
    return EvtIsMouseButtonDown(button) ? 1 : 0;
}

// Does nothing unless the button is in range and down at this moment.
void FrCaptureInput(uint32_t button) {
    if (button < EVT_MOUSE_BUTTONS && EvtIsMouseButtonDown(button))
        EvtCaptureInput(button);
}
