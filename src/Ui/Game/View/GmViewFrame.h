// The in-game view's per-frame work: the update (periodic services, camera, view set-up), the
// tick (walking, agent views), the render (the world's draw lists), the cache draw (the
// post-processed scene) and the layout.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>

void GmViewUpdate(FrameId frame, const FrUpdateRecord & update);
void GmViewTick(const FrTickRecord & tick);
void GmViewRender(FrameId frame, float renderTime);
void GmViewCacheDraw(FrameId frame);
void GmViewLayout(FrameId frame, const Vec2 & size);
// The look-at view, the frame's projection and the frustum's check (an invalid one is logged and
// leaves the identity view). The field of view must not be 0.
void GmViewSetupView(FrameId frame, const Vec3 & eye, const Vec3 & target, float fieldOfView);
// Before every message: the stored camera again, unless its eye is its target.
void GmViewApplyStoredView(FrameId frame);
void GmViewUpdateHoverCursor(FrameId frame);
// The draw lists' view handles released (the view's destruction).
void GmViewFrameRelease();

#ifdef OV_DEV
// Test seam: the names of the per-frame steps as they run.
using GmViewDevTraceProc = void (*)(const char step[]);
void GmViewDevSetTrace(GmViewDevTraceProc proc);
#endif
