// What the mouse hands to the cursor and non-client parts: nothing happens there until those
// parts are built.
#include "Engine/Frame/FrMouse.h"

namespace IFrame {

void CursorMoved(float, float) {}
void CursorApply(CFrame *) {}
void DragImageDestroy() {}
void NonClientEndTracking(CFrame *) {}
void NonClientPress(CFrame *, uint32_t, const EvtMousePayload &) {}
void NonClientRelease(CFrame *, uint32_t, const EvtMousePayload &) {}
void NonClientMove(CFrame *, uint32_t, const EvtMousePayload &) {}

} // namespace IFrame
