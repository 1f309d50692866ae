// The full-screen frame the UI draws its stand-in content in until its screens exist.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"

FrameId UiStandInFrameCreate(HGrDevice device);
