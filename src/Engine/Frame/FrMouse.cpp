// Mouse routing's shared pieces: the global state, the hit test in draw order, mouse messages
// with their press records, the hover frame and the drag target, and each frame's mouse part
// from creation to destruction.
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <limits>
#include <utility>
#include <vector>

namespace IFrame {
namespace {

// The position of a captured pointer, and of one not seen yet: no frame is hit there.
constexpr float NOWHERE = std::numeric_limits<float>::infinity();

bool IsAncestorOrSelf(const CFrame * ancestor, const CFrame * frame) {
    for (; frame; frame = frame->Parent()) {
        if (frame == ancestor)
            return true;
    }
    return false;
}

FrameId IdOf(const CFrame * frame) {
    return frame ? frame->msg.id : 0;
}

// Presses, drag, drag target, hover and mouse target of the frame end, while it lives.
void ReleaseState(CFrame * frame) {
    CMouseState & m = Mouse();
    const FrameId id = frame->msg.id;
    while (CPressRecord * record = frame->mouse.presses.Head()) {
        EvtMousePayload event = m.last;
        event.button = int32_t(record->button);
        delete record;
        MouseSend(frame, FR_MSG_MOUSE_UP, event, false);
        if (!FrMsgIsAlive(id, frame))
            return;
    }
    if (m.drag.source == frame) {
        DragCancel();
        if (!FrMsgIsAlive(id, frame))
            return;
    }
    if (m.drag.target == frame) {
        MouseSetDragTarget(nullptr);
        if (!FrMsgIsAlive(id, frame))
            return;
    }
    if (m.hover == frame) {
        MouseSetHover(nullptr);
        if (!FrMsgIsAlive(id, frame))
            return;
    }
    if (m.target == frame) {
        m.target = nullptr;
        NonClientEndTracking(frame);
    }
}

// The hover frame's and the drag target's change: the old frame loses `bit` and hears 0; the
// new one gets `bit` and hears 1, unless a handler filled the slot meanwhile, the new frame
// died or `allowed` says no.
void Reassign(CFrame *& slot, CFrame * frame, uint32_t bit, uint32_t message, bool (*allowed)()) {
    const FrameId newId = IdOf(frame);
    if (CFrame * old = std::exchange(slot, nullptr)) {
        const FrameId oldId = old->msg.id;
        StateSwitch(old, bit, false);
        if (FrMsgIsAlive(oldId, old))
            FrMsgSendInternal(old, message, 0, 0);
    }
    if (!frame || slot || !FrMsgIsAlive(newId, frame) || frame->mouse.released || !allowed())
        return;
    slot = frame;
    StateSwitch(frame, bit, true);
    if (FrMsgIsAlive(newId, frame))
        FrMsgSendInternal(frame, message, 1, 0);
}

} // namespace

CMouseState & Mouse() {
    static CMouseState s_mouse;
    return s_mouse;
}

void MouseStart() {
    CMouseState & m = Mouse();
    ASSERT(m.presses.Empty() && !m.hover && !m.target && !m.popup && !m.drag.source);
    m.drag = CDragState{};
    m.last = {EVT_MOUSE_MOTION, 0, NOWHERE, NOWHERE, 0, 0};
    m.refresh = false;
    NonClientStart();
}

void MouseInvalidate() {
    Mouse().refresh = true;
}

CHit MouseHitTest(float x, float y, uint32_t mask) {
    if (!(x < NOWHERE) || !(y < NOWHERE))
        return {nullptr, FR_HIT_NONE};
    const FrRect screen = ScreenRect();
    const Vec2 point{x * screen.x1, y * screen.y1};
    // Hit-test handlers may change the tree: walk a copy and skip the frames that died.
    std::vector<std::pair<FrameId, CFrame *>> order;
    for (CFrame * frame : DrawList())
        order.emplace_back(frame->msg.id, frame);
    for (size_t i = order.size(); i-- > 0;) {
        auto [id, frame] = order[i];
        if (!FrMsgIsAlive(id, frame))
            continue;
        if ((frame->mouse.flags & mask) == mask && !frame->mouse.released) {
            const uint32_t code = HitTest(frame, point);
            if (!FrMsgIsAlive(id, frame))
                continue;
            if (code != FR_HIT_NONE)
                return {frame, code};
        }
        if (frame->style & FR_STYLE_MODAL)
            break;
    }
    return {nullptr, FR_HIT_NONE};
}

bool MouseEnabledInTree(const CFrame * frame) {
    for (; frame; frame = frame->Parent()) {
        if (frame->state & FR_STATE_DISABLED)
            return false;
        if (frame->style & (FR_STYLE_POPUP | FR_STYLE_OVERLAY))
            break;
    }
    return true;
}

Vec2 MouseClientPoint(const CFrame * frame, float x, float y) {
    const FrRect screen = ScreenRect();
    const FrRect & client = frame->rect.client;
    Vec2 point{x * screen.x1 - client.x0, y * screen.y1 - client.y0};
    if (frame->style & FR_STYLE_CLIP)
        point = {point.x / (client.x1 - client.x0) * 2 - 1, point.y / (client.y1 - client.y0) * 2 - 1};
    return point;
}

void MouseSend(CFrame * frame, uint32_t message, const EvtMousePayload & event, bool inside) {
    CMousePart & part = frame->mouse;
    if (message == FR_MSG_MOUSE_DOWN) {
        auto * record = new CPressRecord;
        record->button = uint32_t(event.button);
        record->frame = frame;
        ListLinkTail(&Mouse().presses, record);
        ListLinkTail(&part.presses, record);
        part.pressed |= 1u << event.button;
    } else if (message == FR_MSG_MOUSE_UP) {
        ASSERT(part.pressed & (1u << event.button));
        part.pressed &= ~(1u << event.button);
    }
    const Vec2 point = message == FR_MSG_MOUSE_TRACK ? Vec2{event.x, event.y} : MouseClientPoint(frame, event.x, event.y);
    FrMouseRecord record{event.button, event.flags ? 1u : 0u, point.x, point.y, inside ? 1u : 0u, part.pressed,
                         event.modifiers};
    const FrameId id = frame->msg.id;
    FrMsgSendInternal(frame, message, reinterpret_cast<uintptr_t>(&record), 0);
    if (message == FR_MSG_MOUSE_DOWN && FrMsgIsAlive(id, frame))
        FrMsgNotify(frame, FR_NOTIFY_MOUSE, uint32_t(event.button), reinterpret_cast<uintptr_t>(&record));
}

void MouseSetHover(CFrame * frame) {
    CMouseState & m = Mouse();
    // A press on the hovered frame asks for it again: that changes nothing.
    if (frame == m.hover)
        return;
    const CFrame * old = m.hover;
    const FrameId oldId = IdOf(old);
    Reassign(m.hover, frame, FR_STATE_HOVER, FR_MSG_HOVER, [] { return true; });
    const FrHoverChangedRecord record{IdOf(m.hover), FrMsgIsAlive(oldId, old) ? oldId : 0};
    FrMsgBroadcast(FR_MSG_HOVER_CHANGED, reinterpret_cast<uintptr_t>(&record), 0);
    CursorApply(m.hover);
}

void MouseSetDragTarget(CFrame * frame) {
    CDragState & drag = Mouse().drag;
    if (frame == drag.target)
        return;
    // Only a running drag has a target.
    Reassign(drag.target, frame, FR_STATE_DRAG_TARGET, FR_MSG_DRAG_ENTER, [] { return Mouse().drag.source != nullptr; });
}

void CMousePart::StateChanged(CFrame & frame, CStateChange change) {
    if (VisibilityChanged(&frame, change))
        MouseInvalidate();
    if ((change.changed & change.state & FR_STATE_DISABLED) && !released)
        ReleaseState(&frame);
}

void MouseCreated(CFrame * frame) {
    CMouseState & m = Mouse();
    m.refresh = true;
    if (!(frame->style & FR_STYLE_DISMISSABLE))
        return;
    const FrameId id = frame->msg.id;
    while (m.popup && !IsAncestorOrSelf(m.popup, frame)) {
        CFrame * open = m.popup;
        Destroy(open);
        if (!FrMsgIsAlive(id, frame))
            return;
        // A popup already being torn down leaves by itself.
        if (m.popup == open)
            break;
    }
    m.popup = frame;
}

void MouseRelease(CFrame * frame) {
    CMouseState & m = Mouse();
    frame->mouse.released = true;
    if (m.popup == frame) {
        m.popup = frame->Parent();
        while (m.popup && !(m.popup->style & FR_STYLE_DISMISSABLE))
            m.popup = m.popup->Parent();
    }
    ReleaseState(frame);
}

void MouseLeave(CFrame * frame) {
    const CMouseState & m = Mouse();
    ASSERT(m.drag.source != frame && m.drag.target != frame && m.popup != frame);
    ASSERT(m.hover != frame && m.target != frame);
    ASSERT(!frame->mouse.pressed && frame->mouse.presses.Empty());
    MouseInvalidate();
}

} // namespace IFrame

void FrSetMouseFlags(FrameId frame, uint32_t set, uint32_t clear) {
    IFrame::CMousePart & part = FrMsgGetFrame(frame)->mouse;
    part.flags = set | (part.flags & ~clear);
}

FrameId FrGetHoverFrame() {
    return IFrame::IdOf(IFrame::Mouse().hover);
}
