// The engine's state, shared by its files.
#pragma once
#include "Engine/Sound/Snd.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace ISnd {

struct Category {
    float    master = 1.0f;
    float    fadeStart = 1.0f;
    float    fadeTarget = 1.0f;
    uint32_t fadeStartMs = 0;
    uint32_t fadeEndMs = 0;
    int32_t  attenuation = 0;  // master times fade level, in mB
    int32_t  dirty = 0;
};

struct Engine {
    CSndDevice * device = SndNullDevice();
    uint32_t     deviceKind = SND_DEVICE_DEFAULT;
    HWND__ *     window = nullptr;

    uint32_t nowMs = 0;
    uint32_t lastMs = 0;
    uint32_t frameMs = 0;

    // The decode thread reads the quality (its decode steps, a device's buffer flags).
    std::atomic<int32_t> quality{2};
    SndQualityPreset preset{};
    uint32_t         voiceLimit = 32;
    uint32_t         voiceMode = 2;
    uint32_t         appActive = 1;
    float            voiceScale = 1.0f;

    Category categories[SND_VOLUME_CATEGORIES];
    int32_t  categoryVolume[SND_VOLUME_CATEGORIES] = {};
    uint32_t lastFadeMs = 0;

    Vec3     listenerPosition{0, 0, 0};
    Vec3     listenerFront{0, 1, 0};
    bool     listenerSet = false;
    bool     reselect = false;
    uint32_t lastReselectMs = 0;

    float rolloff = 1.0f;
    float minFactor = 0.3f;
    float maxFactor = 100.0f;
    float defaultScale = 1080.0f;
    float audibleRangeSq = 0;

    int32_t hardware = 0;
    int32_t eax = 0;
    int32_t background = 0;
    int32_t forceStereo = 0;

};

Engine & State();

uint32_t ReadClock();
void     Shutdown();
void     VarSet(uint32_t key, uint32_t value);
void     VarsFree();
void     ScriptTableFree();
void     ApplyHardwareMode();
uint32_t ComputeVoiceLimit();
void     ResetListener();
void     ApplyQuality(int32_t quality);
void     ResetCategoryFades();
// A request's effective attenuation: its volume category's, the handle's, its own and its
// category key's volume, silent while the program is inactive and not playing in the background.
int32_t  EffectiveAttenuation(const SndPlayParams & params, int32_t keyVolume);
void     UpdateCategoryFades();
// A file name for the log: the path, or an encoded archive name's number.
std::wstring FileNameText(const wchar_t name[]);
// The device that serves a kind: the audio kit, DirectSound, mute or null.
CSndDevice * KindDevice(uint32_t kind);

#ifdef OV_DEV
bool TraceOn();
// An encoded name's first two units as one word, as the trace shows it.
uint32_t NameWord(const wchar_t name[]);
#endif

} // namespace ISnd

// A line of the development call trace for one of the shell's calls.
#ifdef OV_DEV
#define SND_TRACE(...)                 \
    do {                               \
        if (ISnd::TraceOn())           \
            LogPrintA(0, __VA_ARGS__); \
    } while (0)
#else
#define SND_TRACE(...) ((void)0)
#endif
