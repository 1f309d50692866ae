// The full-screen frame the UI draws its stand-in content in until its screens exist.
#pragma once
#include "Engine/Frame/Frame.h"

// Drawn on the default device; fills its parent.
FrameId UiStandInFrameCreate(FrameId parent, uint32_t childId);
