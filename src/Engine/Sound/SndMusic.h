// Music: a queue of music streams that sound scripts open. One plays at a time; a newer one
// fades the current one out unless that one asks to play on. A music streams its file through
// the decode thread, or endless PCM from the music add-on when it is installed.
#pragma once
#include "Engine/Sound/SndDevice.h"

#include <cstdint>

struct HandleRec;
using HMusic = HandleRec *;

// Not with SND_FLAG_NO_HANDLE. Closing the handle stops the music.
HMusic SndMusicOpen(const wchar_t name[], const SndPlayParams & params);
// True while the handle's music exists (until it has ended and been deleted).
bool   SndMusicIsPlaying(HMusic music);
void   SndMusicSetVolume(HMusic music, float volume);
// Once a frame.
void   SndMusicUpdate();
void   SndMusicStopAll();
// Stops the current music over the fade (at most 3500 ms); queued ones go at once.
void   SndMusicFadeOutAll(uint32_t fadeMs);
// A volume category's level changed.
void   SndMusicOnCategory(uint32_t volumeCategory);
void   SndMusicFreeAll();

#ifdef OV_DEV
// Test seams: music objects alive now, music opens so far, and the current music's state
// (0 opening, 1 loading, 2 playing, 3 stopping, 4 done; -1 when there is none).
uint32_t SndDevMusicAlive();
uint32_t SndDevMusicStarts();
int32_t  SndDevMusicState();
#endif
