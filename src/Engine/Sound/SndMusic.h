// Music streams as sound scripts start them. Until music playback exists a stream never starts:
// a music handle lives until it is closed, and it never has a stream.
#pragma once
#include "Engine/Sound/SndDevice.h"

#include <cstdint>

struct HandleRec;
using HMusic = HandleRec *;

HMusic SndMusicStart(const wchar_t name[], const SndPlayParams & params);
bool   SndMusicHasStream(HMusic music);
void   SndMusicSetVolume(HMusic music, float volume);
void   SndMusicStopAll();
void   SndMusicFadeOutAll(uint32_t fadeMs);

#ifdef OV_DEV
// Test seams: music objects alive now and music starts so far.
uint32_t SndDevMusicAlive();
uint32_t SndDevMusicStarts();
#endif
