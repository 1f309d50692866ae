// The measure of a dialog stacked as two rows over two buttons side by side.
#pragma once
#include "Engine/Frame/Frame.h"

// The rows measured 300 units wide and the buttons 120, one text line after each row: the
// width is the wider row's, at least 240, the height the rows', the lines' and the taller
// button's. `height` is the height the dialog has.
Vec2 UiStackMeasure(FrameId dialog, float height, uint32_t firstRow, uint32_t secondRow, uint32_t buttonA, uint32_t buttonB);
