// Inside the framework: mouse routing, the hover frame, implicit capture, the single drag and
// the dismissable popup, and the entries of the parts the mouse hands input to.
#pragma once
#include "Engine/Frame/FrFrame.h"
#include "Engine/Events/Evt.h"

#include <cstddef>

namespace IFrame {

struct CDragState {
    CFrame * source = nullptr;  // null: no drag
    uint32_t button = 0;
    uint32_t flags = 0;         // bit 0: ends at the next press instead of the release
    uint32_t value = 0;
    void *   data = nullptr;
    size_t   owned = 0;         // 0: the data stays the caller's
    uint32_t accept = 0;
    CFrame * target = nullptr;  // carries state 0x80
    uint32_t serial = 0;        // tells one drag from the next
};

struct CMouseState {
    TList<CPressRecord> presses{&CPressRecord::globalLink};  // in press order
    CFrame *            hover = nullptr;   // carries state 0x40
    CFrame *            target = nullptr;  // whose non-client part tracks the pointer
    CFrame *            popup = nullptr;   // the innermost open dismissable popup
    CDragState          drag;
    EvtMousePayload     last{};            // the last move, with the buttons kept current
    bool                refresh = false;
};

CMouseState & Mouse();

struct CHit {
    CFrame * frame;
    uint32_t code;
};

// Fresh global state (no press may be left) with no pointer position known yet.
void MouseStart();
// A frame got its first procedure: it may become the dismissable popup.
void MouseCreated(CFrame * frame);
// Destruction: presses, drag and hover of the frame end; later the part is checked and left.
void MouseRelease(CFrame * frame);
void MouseLeave(CFrame * frame);
// What lies under the pointer may have changed: the next frame runs the move step again.
void MouseInvalidate();
void MouseRefresh();
// The framework's handler of the mouse events.
void MouseEvent(const EvtDispatch * event, const void * data);

// Topmost frame in draw order taking every bit of `mask`, not below a modal frame.
CHit MouseHitTest(float x, float y, uint32_t mask);
// No disabled frame from this one up to the first popup or overlay.
bool MouseEnabledInTree(const CFrame * frame);
// The event's position in the frame's client space (-1..1 with style 0x40).
Vec2 MouseClientPoint(const CFrame * frame, float x, float y);
// Messages 34, 42, 43, 44 and 45; 34 adds a press record, 44 needs the button held.
void MouseSend(CFrame * frame, uint32_t message, const EvtMousePayload & event, bool inside);
void MouseSetHover(CFrame * frame);
void MouseSetDragTarget(CFrame * frame);
void MouseMoveStep(const EvtMousePayload & event);

// Drag steps of the handlers: the drag-over step and the drag-end test (true: it ended).
void DragOver(const EvtMousePayload & event, CFrame * hit);
bool DragEndTest(const EvtMousePayload & event);
// Ends the running drag without a drop.
void DragCancel();
// Key code 9: cancels the drag, else closes the dismissable popup; true when consumed.
bool MouseCancelKey();
// The dismissable popup goes when a press lands outside it and its parent.
void PopupPress(CFrame * hit);

// Entries of the keyboard, tooltip, cursor and non-client parts.
void KeyRouteDown(uint32_t code, uint32_t flags, uint32_t modifiers);
void KeyRouteUp(uint32_t code, uint32_t modifiers);
void TipFollow(CFrame * frame);
void CursorMoved(float x, float y);
void CursorApply(CFrame * frame);
void DragImageDestroy();
void NonClientStart();
void NonClientEndTracking(CFrame * frame);
void NonClientPress(CFrame * frame, uint32_t code, const EvtMousePayload & event);
void NonClientRelease(CFrame * frame, uint32_t code, const EvtMousePayload & event);
void NonClientMove(CFrame * frame, uint32_t code, const EvtMousePayload & event);

} // namespace IFrame
