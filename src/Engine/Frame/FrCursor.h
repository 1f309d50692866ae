// Inside the framework: the mouse cursor (hardware or a drawn quad), the standard slots, the
// frames' own cursors and the drag image; and the non-client part's tracking and captions.
#pragma once
#include "Engine/Frame/FrFrame.h"

namespace IFrame {

constexpr uint32_t CURSOR_SLOTS = 6;
constexpr uint32_t CURSOR_SIZE = 32;  // texels on each side

// The built-in pointer: a 32 x 32 DXT1 texture (a new handle).
HandleRec * CursorArrowTexture();

// The first frame's cursor part starts the cursors; the last one's destruction frees them.
void CursorEnter(CFrame * frame);
void CursorLeave(CFrame * frame);
// The non-client part's choice for the state without a frame cursor.
void CursorSelect(uint32_t slot);
// Per drawn frame: before the render cache the hardware cursor, after it the drawn one.
void CursorHardwareUpdate();
void CursorDraw(HandleRec * device);
// The pointer as last moved (fractions of the window).
Vec2 CursorPointer();
// After the UI scale was computed again.
void CursorDisplayChanged();
// The show count goes back to 0 (framework shutdown).
void CursorResetShowCount();

// The drag image: follows the pointer; forgotten when its frame is destroyed.
void DragImageFollow(Vec2 pointer);
void DragImageLeave(CFrame * frame);

// Non-client: the codes of a frame that is the mouse target (else 0 and 0), its destruction
// step, and the captions decoded again after a language change.
void NonClientStateOf(const CFrame * frame, uint32_t * pressed, uint32_t * hover);
void NonClientLeave(CFrame * frame);
void CaptionRedecodeAll();

#ifdef OV_DEV
// Test seams: the drawn cursor's model (null in hardware mode), the current record's slot (-1 a
// frame's own record, -2 none), a slot's image.
HandleRec * CursorTestModel();
int32_t     CursorTestCurrentSlot();
HandleRec * CursorTestSlotImage(uint32_t slot);
#endif

} // namespace IFrame
