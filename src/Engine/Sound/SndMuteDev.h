// The mute device's test seam.
#pragma once
#include "Engine/Sound/SndDevice.h"

#include <cstddef>

#ifdef OV_DEV
// Bytes of the scratch buffer that locks hand out.
size_t SndMuteDevTestScratchSize();
#endif
