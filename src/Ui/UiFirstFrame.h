// The frame the UI draws until its frames draw themselves.
#pragma once
#include "Engine/Gr/GrDevice.h"

// Clears to `clearArgb`, draws a textured quad and a line of text, and presents.
void UiFirstFrameDraw(HGrDevice device, uint32_t clearArgb);
void UiFirstFrameRelease();
