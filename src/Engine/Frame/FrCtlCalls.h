// Framework calls in the forms the controls use: attaching a procedure with its creation
// parameter, a message passed on, fixed command sends, the end of a control's pop-up child, and
// the icon lists' image-list calls.
#pragma once
#include "Engine/Frame/Frame.h"

// FrAttachProc whose procedure's FR_MSG_CREATE points to `param`; the handler's flag word is
// `data` (bit 31 must stay clear). Returns the handler index.
uint32_t FrAttachProcData(FrameId frame, uint32_t data, FrameProc proc, uintptr_t param);
// Any message, the framework's own too, to the frame's chain: a control passing one on.
void FrForwardMessage(FrameId frame, uint32_t message, uintptr_t data, uintptr_t result);

// Command 72 with no data and no result.
void FrSendCmd72Zero(FrameId frame);
// Command 72 with one value (the auto-complete edit removes a row, the value its child id).
void FrSendCmd72(FrameId frame, uintptr_t value);
// Command 76 with one value (an edit's hint: an encoded text, or 0 to clear it).
void FrSendCmd76(FrameId frame, uintptr_t value);
// Destroys the frame's child 1 when it has one (a control's pop-up, such as the candidate list).
void UiCtlDestroyChild1(FrameId frame);
// Command 75 with its data and result.
void FrSendCmd75(FrameId frame, uintptr_t data, uintptr_t result);

// A second layer of cells (the list's frames): format, blend and flags as FrCreateImageList's.
void FrImageListAddFrame(HFrameImageList list, ImgFormat format, uint32_t blend, uint32_t flags);
// The pages' materials are made again with these settings (extra material flags, sort order)
// once frames were added.
void FrImageListUpdate(HFrameImageList list, uint32_t mode, uint32_t word);
// The page texture of the entry's layer 0 (a new handle, the caller closes it) with the cell's
// texture rectangle as FrImageListGetEntry gives it.
HandleRec * FrImageListGetEntryRect(HFrameImageList list, uint32_t entry, Vec2 * size, Vec2 * origin);
// A texture of the entry's cell with its layers composed (a new handle) and its rectangle.
HandleRec * FrImageListGetTexture(HFrameImageList list, uint32_t entry, Vec2 * size, Vec2 * origin);
