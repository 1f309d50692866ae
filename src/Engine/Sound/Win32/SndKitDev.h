// The audio kit's sound device: the engine's sounds and voices over the kit's sounds and
// channels, every kit call under the device's lock.
#pragma once
#include "Engine/Sound/SndDevice.h"

#include <cstdint>

struct SndKitSystem;
class CSndKitPlatform;

CSndDevice * SndKitDevice();

#ifdef OV_DEV
// Development setting: the kit plays into this WAV file instead of the sound card (null or
// empty: the card).
void SndKitDevSetWavPath(const wchar_t path[]);
// Test seams: the platform the next Initialize hands the kit (null: the system's); an output
// that plays nothing, so that a test renders through SndKitMix on the open system; the number
// of times the device report was written; blocks the running output has played.
void           SndKitDevSetPlatform(CSndKitPlatform * platform);
void           SndKitDevSetNoOutput(bool on);
SndKitSystem * SndKitDevSystem();
uint32_t       SndKitDevReportCount();
uint32_t       SndKitDevOutputBlocks();
#endif
