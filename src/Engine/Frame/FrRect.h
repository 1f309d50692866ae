// Inside the framework: the layout queue, computing and applying rectangles, pixel snapping,
// the hit test and the drawing transforms.
#pragma once
#include "Engine/Frame/FrFrame.h"

namespace IFrame {

// A new frame joins the layout queue; a leaving one leaves it.
void RectEnter(CFrame * frame);
void RectLeave(CFrame * frame, CFrame * parent);
// A frame's content size changed, or it was created or destroyed: the parent lays out again by
// the frame's style bits 0x100 and 0x200.
void RectTellParent(const CFrame * frame, CFrame * parent);

// Queues the frame for the next layout pass (again at the end when it was queued).
void MarkDirty(CFrame * frame);
void MarkChildrenDirty(CFrame * frame);

// Lays out every queued frame, including those queued meanwhile.
void LayoutPass();
// Every frame forgets its rectangles and is laid out again by the next pass.
void RectResetAll();

// The screen in UI units, as a rectangle from the origin.
FrRect ScreenRect();
bool   RectIsEmpty(const FrRect & r);
FrRect RectIntersect(const FrRect & a, const FrRect & b);
// Where the frame can be seen: the parent's clip snapped outwards; the screen for the root,
// popups and overlays.
FrRect VisibleRegion(const CFrame * frame);

// Pixel snapping: lower or left edges down, upper or right edges up, with a 0.01-pixel tolerance;
// a rectangle outwards; a point to the nearest pixel (the offset to add).
float  SnapLow(float v);
float  SnapHigh(float v);
FrRect SnapOutwards(const FrRect & r);
float  SnapOffset(float v);

FrMargins Margins(CFrame * frame);
// FrMeasure without the id check; (0, 0) when the frame is destroyed meanwhile.
Vec2 Measure(CFrame * frame, Vec2 available);
// The placement's rectangle relative to the parent's client origin.
FrRect RelativeRect(const CFrame * frame);
// The move by the left and upper edges keeping the size (y measured down from the parent's
// upper edge), for the non-client move.
void MoveFromTop(CFrame * frame, Vec2 position);

uint32_t HitTest(CFrame * frame, Vec2 point);

// Stacks 0 and 1 for drawing: the children's clip snapped outwards, or the frame's visible
// region. False (stacks at identity) when that rectangle is empty.
enum class DrawArea { Children, Self };
bool DrawTransforms(const CFrame * frame, DrawArea area);

// Content layers after a rectangle change; counted until the layers exist.
void     ContentRedraw(CFrame * frame);
void     ContentReposition(CFrame * frame);
uint32_t ContentRedraws();
uint32_t ContentRepositions();

#ifdef OV_DEV
// Rectangle computations since the start.
uint32_t RectComputations();
// Test seam: the window-size event's handler.
void DisplayTestWindowSize(uint32_t width, uint32_t height);
#endif

} // namespace IFrame
