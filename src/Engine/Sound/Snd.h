// Sound: the engine that the rest of the client calls to play sound.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Sound/SndDevice.h"

#include <cstdint>

struct HandleRec;
struct HWND__;
using HSound = HandleRec *;

enum : uint32_t {
    SND_DEVICE_DEFAULT   = 0,  // the audio kit in software voice mode, else DirectSound
    SND_DEVICE_AUDIO_KIT = 1,
    SND_DEVICE_DSOUND    = 2,
    SND_DEVICE_MUTE      = 3,
    SND_DEVICE_NULL      = 4,
};

// Sound variables set from the command line (read by the audio kit device).
enum : uint32_t {
    SND_VAR_ASIO_OUTPUT   = 0x30027BEA,
    SND_VAR_WINMM_OUTPUT  = 0x30311CD0,
    SND_VAR_SMALL_BUFFERS = 0x636FFF0F,
};

// Sound variables the engine keeps itself.
enum : uint32_t {
    SND_VAR_ENGINE_RESET = 0x30001F5E,
    SND_VAR_MUSIC_STATE  = 0x4DD95B92,
    SND_VAR_MUSIC_STATE2 = 0x9735747C,
    SND_VAR_MUSIC_MODE   = 0x9F0460BA,
};

constexpr uint32_t SND_VOLUME_CATEGORIES = 5;
constexpr uint32_t SND_CATEGORY_MUSIC = 3;
constexpr uint32_t SND_QUALITY_PRESETS = 5;

struct SndQualityPreset {
    int32_t maxOptionalDecodes;
    int32_t updateIntervalMs;      // volume-category fades and envelopes
    int32_t softwareReselectMs;    // 3D voice reselection in voice mode 2
    int32_t hardwareReselectMs;    // 3D voice reselection in voice modes 0 and 1
    int32_t decodeSteps;
    float   moveThreshold;         // squared distance
    float   turnThreshold;         // cosine of the angle
};

// Volume conversions: linear 0..1 and attenuations in mB (0 full, -10000 silent).
int32_t SndMilliBelFromVolume(float volume);
float   SndVolumeFromMilliBel(int32_t level);

// Lifecycle and per frame.
void         SndSetDeviceKind(uint32_t kind);
void         SndSetWindow(HWND__ * window);
HWND__ *     SndGetWindow();
// Chooses and initialises the device; a seed of 0 draws one; reports its own failure.
void         SndInitialize(uint32_t seed);
void         SndReinitialize();
void         SndShutdown();
// Non-zero only when the sound was turned off.
int          SndUpdate();

// The sound clock, read at each update.
uint32_t     SndGetTimeMs();
float        SndGetTimeSec();
uint32_t     SndGetFrameMs();
float        SndGetFrameSec();

// Playing and controlling sounds.
HSound SndPlay(const wchar_t name[], uint32_t flags);
HSound SndPlayAt(const wchar_t name[], uint32_t flags, const Vec3 & position, float range);
HSound SndCreateHandle(const wchar_t name[], SndPlayParams * params);
bool   SndIsPlaying(HSound sound);
int    SndSetPosition(HSound sound, const Vec3 & position);
void   SndSetVolume(HSound sound, float volume);
void   SndStop(HSound sound, uint32_t fadeMs);
void   SndRelease(HSound sound);
float  SndGetLevel(HSound sound);
void   SndScriptSend(HSound sound, uint32_t key, uint32_t value);
void   SndSetListener(const Vec3 & position, const Vec3 & front);
// Deletes every sound.
void   SndStopAllSounds();
void   SndFadeOutAll(uint32_t fadeMs);
// 0 voiced sounds minus streamed ones, 1 streamed sounds, 2 sounds run by scripts, 4 running
// decode tasks; other types 0.
uint32_t SndGetStatistic(uint32_t type);

// Volumes, volume categories and options.
void    SndSetMasterVolume(float volume);
void    SndSetCategoryVolume(uint32_t index, float volume);
float   SndGetCategoryVolume(uint32_t index);
// What a volume category takes off its sounds: its fade and master level plus its volume, in mB.
int32_t SndGetCategoryAttenuation(uint32_t index);
void    SndFadeCategory(uint32_t index, uint32_t durationMs, float level);
void    SndResetCategoryFades();
void    SndSetQuality(int32_t quality);
int32_t SndGetQuality();
const SndQualityPreset & SndGetQualityPreset();
// The preset's decode steps, for the decode thread.
int32_t SndGetDecodeSteps();
uint32_t SndGetVoiceLimit();
uint32_t SndGetVoiceMode();
void    SndSetHardwareSound(int32_t flag);
int32_t SndGetHardwareSound();
void    SndSetForceStereo(int32_t flag);
int32_t SndGetForceStereo();
void    SndSetEax(int32_t flag);
int32_t SndGetEax();
// Background sound: sounds stay audible while the application is inactive.
void    SndSetOptionFlag(int32_t flag);
int32_t SndGetOptionFlag();
void    SndSetAppActive(uint32_t active);
void    SndResetOptions();
bool    SndHasManyChannels();
bool    SndHasEax();
uint32_t SndGetSpeakerMode();
void    SndSet3DParams(float rolloff, float minFactor, float maxFactor, float defaultScale);
// The profile files of the named categories and the reverb environments (encoded archive names);
// true when some environment is loaded (a second file adds its environments).
void    SndLoadCategories(const wchar_t name[]);
bool    SndLoadReverbs(const wchar_t name[]);

// Sound variables, read by sound scripts.
void     SndVarSet(uint32_t key, uint32_t value);
uint32_t SndVarGet(uint32_t key, uint32_t defaultValue);
void     SndSetMusicMode(uint32_t value);
void     SndSetMusicState(uint32_t first, uint32_t second);
uint32_t SndGetMusicState();
uint32_t SndGetMusicState2(uint32_t defaultValue);

// Callbacks that sound scripts call by key.
using SndScriptCallback = void (*)(uint32_t userValue);
void SndScriptTableAdd(SndScriptCallback callback, uint32_t key, uint32_t userValue);
void SndScriptTableRemove(uint32_t key);
void SndScriptTableCall(uint32_t key);

#ifdef OV_DEV
// Test seams: level-0 log lines for the calls the shell makes; the device that serves the audio
// kit or DirectSound kind (null restores the built-in one); the clock the engine reads (null
// restores the platform's); the voice scale.
void  SndDevSetCallTrace(bool on);
void  SndDevSetKindDevice(uint32_t kind, CSndDevice * device);
void  SndDevSetClock(uint32_t (*clock)());
float SndDevGetVoiceScale();
// Development trace of when sound starts, so that a recording can be lined up with the run:
// the hook hears of the kit's WAV output starting its clock (no name, on the output's thread),
// of every sound asked for by file name and of every voice a sound starts on the device (on
// the application thread). Null removes it.
enum SndDevStart : uint32_t {
    SND_DEV_START_OUTPUT,
    SND_DEV_START_REQUEST,
    SND_DEV_START_VOICE,
};
using SndDevStartHook = void (*)(SndDevStart what, const wchar_t name[]);
void SndDevSetStartHook(SndDevStartHook hook);
void SndDevReportStart(SndDevStart what, const wchar_t name[]);
#endif
