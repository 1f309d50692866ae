// Inside the framework: what the form tables give the rectangle computation.
#pragma once
#include "Engine/Frame/FrFrame.h"

namespace IFrame {

struct FormControl;

// The frame's form control, or null when the frame has none.
const FormControl * FormControlOf(const CFrame * frame);
// The control's size for the parent's client size; a 0 component is measured. Screen controls
// take the screen size instead of the parent's.
Vec2 FormControlSize(const FormControl & control, Vec2 parentSize);
// The frame's position for its size, top-down from the parent client's upper-left corner.
// `corner`: the parent client's left edge and its upper edge's distance from the screen's top.
Vec2 FormControlPosition(const FormControl & control, Vec2 size, Vec2 parentSize, Vec2 corner);
// The frame's minimum size: the stored pair when both are set, else each 0 from its control.
Vec2 FormMinSize(const CFrame * frame);
// The default size of the form applied to the frame itself, (0, 0) when none is.
Vec2 FormDefaultSize(const CFrame * frame);

#ifdef OV_DEV
// Test seam: forgets every form.
void FormTestReset();
#endif

} // namespace IFrame
