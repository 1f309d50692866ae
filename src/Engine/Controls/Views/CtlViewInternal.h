// Inside the scrolling view: its children, the bars' states and the layout.
#pragma once
#include "Engine/Controls/Views/CtlView.h"

namespace ICtlView {

CtlViewState & State(const FrameMsg * msg);
FrameId           Viewport(FrameId view);
// 0 when there is none (or it is being destroyed).
FrameId           Content(FrameId view);
FrameId           Child(FrameId view, uint32_t childId);
CtlViewScrollInfo ScrollInfo(FrameId bar);
// The viewport's offset from the bars' positions (a missing bar counts as 0).
void              ApplyOffset(FrameId view);
void              SendChildDesc(FrameId view, uint32_t message, const CtlViewChildDesc & desc);
void              Layout(const FrameMsg * msg, const FrLayoutRecord & record);

} // namespace ICtlView
