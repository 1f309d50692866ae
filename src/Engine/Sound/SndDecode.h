// The decode thread and its tasks: MP3 data decoded whole or streamed into a device buffer, and
// voices faded out, off the application thread.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Sound/SndDevice.h"

#include <cstdint>
#include <memory>

class CSndFilter;
using HDecodeTask = HandleRec *;
using SndDecodeCallback = void (*)(void * argument);

// The optional header in front of MP3 data: trims of the decoded PCM, in sample frames.
#pragma pack(push, 1)
struct SndAmpHeader {
    char     tag[3];  // "AMP"
    uint32_t startTrim;
    uint32_t endTrim;
};
#pragma pack(pop)
static_assert(sizeof(SndAmpHeader) == 11);

constexpr uint32_t SND_STREAM_MIN_BYTES = 0x40000;
constexpr uint32_t SND_STREAM_CHUNKS = 152;

bool SndDecodeThreadStart();
void SndDecodeThreadStop();
bool SndDecodeShouldStream(const uint8_t * data, uint32_t size, uint32_t flags);
// A whole-file or (with SND_FLAG_STREAMED) a stream task over a file's data, which it shares with
// the cache entry; the name goes into the log when the data gives no sound. A filter (the task
// takes a reference) sees the decoded PCM.
HDecodeTask SndDecodeStartFile(std::shared_ptr<const uint8_t> data, uint32_t size, uint32_t flags,
                               const wchar_t name[], CSndFilter * filter = nullptr);
// A stream task filled from the music add-on's stream; it stops that stream when it ends.
HDecodeTask SndDecodeStartMusicAddOn(uint32_t stream);
// Fades the voice from the base attenuation to silence; the task holds a reference to it.
void SndDecodeStartFade(SndVoice * voice, uint32_t fadeMs, int32_t baseAttenuation);
// True once the task has ended (closing a non-stream handle) or its stream sound exists; the
// sound comes with a reference of its own.
bool SndDecodeFinish(HDecodeTask * task, SndSound ** sound, uint32_t * bytes, SndWaveFormat * format);
// Called when the task is deleted, or at once when it is gone already; null clears it.
void SndDecodeSetCallback(HDecodeTask task, SndDecodeCallback callback, void * argument);
// Deletes finished tasks nobody polls any more (at most every 166 ms).
void SndDecodeUpdate();
// Whole-file tasks alive now.
uint32_t SndDecodeRunningCount();

#ifdef OV_DEV
// Test seams: with manual on, the thread is not started and a test runs each pass itself
// (returning the delay the thread would sleep); the tasks queued, running or finished; passes run.
void     SndDevDecodeSetManual(bool manual);
uint32_t SndDevDecodeRunPass();
uint32_t SndDevDecodeTaskCount();
uint32_t SndDevDecodePasses();
#endif
