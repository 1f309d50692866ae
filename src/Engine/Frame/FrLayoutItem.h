// Inside the framework: running a frame's layout items.
#pragma once
#include "Engine/Frame/FrFrame.h"

namespace IFrame {

// Places the frame's children by its items for its client size, or (measuring) only gives the
// size their regions need. Stops early when the frame is destroyed meanwhile.
Vec2 LayoutItemsRun(CFrame * frame, Vec2 client, bool measuring);
// The last item first.
void LayoutItemsDestroy(CFrame * frame);

} // namespace IFrame
