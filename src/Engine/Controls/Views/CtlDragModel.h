// The drag model: the drawing of a drag image, a ready model shown as the frame's content. It
// takes no mouse input, so the frame under the pointer stays the drop target.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Command: data a pointer to a model handle, or to null (empty); the frame is redrawn.
constexpr uint32_t CTL_DRAG_MODEL_SET = 70;
// The content layer that holds the model.
constexpr uint32_t CTL_DRAG_MODEL_LAYER = 4;

struct CtlDragModelState {
    HandleRec * model = nullptr;  // a handle of its own
};

// FrCreate (parent, style, child id, CtlDragModelProc, pointer to a model handle or null, name);
// no base procedure.
void CtlDragModelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
