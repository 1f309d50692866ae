// A rectangle of a content layer filled with one colour.
#pragma once
#include "Engine/Frame/Frame.h"

// Modulated by the model colour, so that the frame's alpha shows.
void UiCtlFillRect(FrameId frame, const FrRect & rect, uint32_t argb, uint32_t layer, HandleRec ** model);
