// The framework's single drag: its start, the target under the pointer, the drop at its end,
// owned or borrowed data; key 9 and the dismissable popup.
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

namespace IFrame {
namespace {

// Each drag gets a new serial: handlers may end one and begin another while a step runs.
uint32_t s_serial;

// Steps that send messages call this afterwards. Comparing the serial as well as the source tells
// the same drag from a new one begun by the same frame.
bool Running(uint32_t serial) {
    const CDragState & drag = Mouse().drag;
    return drag.source && drag.serial == serial;
}

void SendSource(uint32_t message, const EvtMousePayload & event) {
    const CDragState & drag = Mouse().drag;
    const Vec2 point = MouseClientPoint(drag.source, event.x, event.y);
    const FrDragSourceRecord record{point.x,         point.y,         drag.value, drag.data,
                                    drag.accept,     event.modifiers, event.flags ? 1u : 0u};
    FrMsgSendInternal(drag.source, message, reinterpret_cast<uintptr_t>(&record), 0);
}

// Unlike the source, the target gets a pointer to accept, and its answer is what it writes there
// during the message.
void SendTarget(CFrame * target, uint32_t message, const EvtMousePayload & event) {
    CDragState & drag = Mouse().drag;
    const Vec2 point = MouseClientPoint(target, event.x, event.y);
    const FrDragTargetRecord record{point.x,      point.y,         drag.value, drag.data,
                                    &drag.accept, event.modifiers, event.flags ? 1u : 0u};
    FrMsgSendInternal(target, message, reinterpret_cast<uintptr_t>(&record), 0);
}

// The drag stops running before the source hears of its end, so that the source may begin
// another one from there; a new drag's own step has then chosen the target.
void EndDrag(const EvtMousePayload & event) {
    CMouseState & m = Mouse();
    // The copy keeps the old drag's data reachable after the state is cleared, and lets it be
    // freed even if the source has begun another drag meanwhile. Owned data is freed only after
    // FR_MSG_DRAG_END, so the source may still read it in that handler.
    const CDragState ended = m.drag;
    const Vec2 point = MouseClientPoint(ended.source, event.x, event.y);
    const FrDragSourceRecord record{point.x,      point.y,         ended.value,          ended.data,
                                    ended.accept, event.modifiers, event.flags ? 1u : 0u};
    m.drag.source = nullptr;
    m.drag.data = nullptr;
    m.drag.owned = 0;
    FrMsgSendInternal(ended.source, FR_MSG_DRAG_END, reinterpret_cast<uintptr_t>(&record), 0);
    if (ended.owned)
        FREE(ended.data);
    DragImageDestroy();
    if (!m.drag.source)
        MouseSetDragTarget(nullptr);
    MouseInvalidate();
}

} // namespace

void DragCancel() {
    CMouseState & m = Mouse();
    if (!m.drag.source)
        return;
    // Cleared so that the source sees an end nobody accepted. No drop is sent on this path.
    m.drag.accept = 0;
    EndDrag(m.last);
}

bool DragEndTest(const EvtMousePayload & event) {
    CDragState & drag = Mouse().drag;
    const bool held = (event.buttons >> drag.button) & 1;
    // Normally the drag ends once its button is up; with FR_DRAG_END_ON_PRESS it ends once the
    // button is down.
    if (held != bool(drag.flags & FR_DRAG_END_ON_PRESS))
        return false;
    const uint32_t serial = drag.serial;
    drag.accept = 0;
    // The target is asked once more at the final position and gets the drop only if it accepts
    // now. Its id is read first because the handler may destroy the frame, and the drag itself may
    // end or be replaced there too.
    if (CFrame * target = drag.target) {
        const FrameId id = target->msg.id;
        SendTarget(target, FR_MSG_DRAG_OVER, event);
        if (Running(serial) && drag.accept && FrMsgIsAlive(id, target))
            SendTarget(target, FR_MSG_DROP, event);
    }
    if (Running(serial))
        EndDrag(event);
    return true;
}

void DragOver(const EvtMousePayload & event, CFrame * hit) {
    CDragState & drag = Mouse().drag;
    const uint32_t serial = drag.serial;
    const FrameId id = hit ? hit->msg.id : 0;
    TipFollow(hit);
    // The frame under the pointer is checked only after TipFollow, with the id taken before it,
    // because it may be gone by then.
    if (hit && (!FrMsgIsAlive(id, hit) || !MouseEnabledInTree(hit)))
        hit = nullptr;
    MouseSetDragTarget(hit);
    if (!Running(serial))
        return;
    // Each step starts unaccepted, so a target must answer every FR_MSG_DRAG_OVER. The source is
    // told second and thus sees the fresh answer.
    drag.accept = 0;
    if (drag.target)
        SendTarget(drag.target, FR_MSG_DRAG_OVER, event);
    if (Running(serial))
        SendSource(FR_MSG_DRAG_MOVE, event);
}

// One press undoes one thing, a drag before a popup. The result tells whether there was anything
// to undo.
bool MouseCancelKey() {
    CMouseState & m = Mouse();
    if (m.drag.source) {
        DragCancel();
        return true;
    }
    if (m.popup) {
        Destroy(m.popup);
        return true;
    }
    return false;
}

// A press within the popup or on its direct parent leaves it open; any other press, including one
// that hits no frame, destroys it. Other children of the parent do not count as the parent.
void PopupPress(CFrame * hit) {
    CFrame * popup = Mouse().popup;
    if (!popup || (hit && hit == popup->Parent()))
        return;
    for (const CFrame * frame = hit; frame; frame = frame->Parent()) {
        if (frame == popup)
            return;
    }
    Destroy(popup);
}

} // namespace IFrame

void FrBeginDrag(FrameId id, uint32_t button, uint32_t flags, uint32_t value, void * data, uint32_t size) {
    ASSERTMSG(id, "A drag needs a frame.");
    IFrame::CFrame * frame = FrMsgGetFrame(id);
    ASSERT(!frame->mouse.released);
    ASSERT(button < EVT_MOUSE_BUTTONS);
    ASSERT(data || !size);
    IFrame::CMouseState & m = IFrame::Mouse();
    // A loop, because the cancelled drag's source may begin another from its end message. Those
    // handlers may also destroy this frame, and then there is nothing left to drag.
    while (m.drag.source) {
        IFrame::DragCancel();
        if (!FrMsgIsAlive(id, frame))
            return;
    }
    IFrame::CDragState & drag = m.drag;
    drag.serial = ++IFrame::s_serial;
    drag.source = frame;
    drag.button = button;
    drag.flags = flags;
    drag.value = value;
    drag.accept = 0xFFFFFFFFu;
    drag.owned = size;
    // With a size the drag owns a copy and frees it at the end. With size 0 it borrows the
    // pointer, which the caller must keep valid until the drag is over.
    drag.data = size ? MEMDUP(data, size, 0) : data;
    const uint32_t serial = drag.serial;
    if (m.hover != frame)
        IFrame::MouseSetHover(frame);
    // Takes the first step at once from the last mouse event, so a target is found before the
    // pointer moves, unless the hover change has already ended this drag.
    if (IFrame::Running(serial))
        IFrame::MouseMoveStep(m.last);
}

void FrEndDrag() {
    IFrame::DragCancel();
}
