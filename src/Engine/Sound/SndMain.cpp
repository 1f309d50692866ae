// The engine's lifecycle: the device choice, start, re-start after an option change, shutdown
// and the per-frame update.
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/SndSound.h"
#include "Engine/Sound/Win32/DsDev.h"
#include "Engine/Sound/Win32/SndKitDev.h"
#include "Exe/ExeTime.h"
#include "Os/OsSysInfo.h"

#include <algorithm>

namespace ISnd {

// Opens, restarts, closes and drives the sound engine around one shared Engine state.
// SndInitialize picks a device, opens it and starts the decode thread, and SndUpdate then runs the
// subsystems in a fixed order once a frame. SndReinitialize swaps the device while keeping more of
// the state than a shutdown does. A failed start or a lost device ends in Shutdown, which leaves
// the null device in place so that the device pointer stays usable.
constexpr uint32_t MAX_FRAME_MS = 200;

// The state is built on the first call, so code running during static initialization can use it
// too.
Engine & State() {
    static Engine s_engine;
    return s_engine;
}

#ifdef OV_DEV
bool            s_trace;
CSndDevice *    s_kindDevice[SND_DEVICE_DSOUND + 1];
uint32_t (*s_clock)();
SndDevStartHook s_startHook;

bool TraceOn() {
    return s_trace;
}
#endif

uint32_t ReadClock() {
#ifdef OV_DEV
    if (s_clock)
        return s_clock();
#endif
    return ExeTimeGetMs();
}

// Unknown kinds get the null device, so the result can be called without a test. In development
// builds a device set by SndDevSetKindDevice goes first for the two real kinds.
CSndDevice * KindDevice(uint32_t kind) {
    switch (kind) {
    case SND_DEVICE_AUDIO_KIT:
    case SND_DEVICE_DSOUND:
#ifdef OV_DEV
        if (s_kindDevice[kind])
            return s_kindDevice[kind];
#endif
        return kind == SND_DEVICE_AUDIO_KIT ? SndKitDevice() : SndDsDevice();
    case SND_DEVICE_MUTE:
        return SndMuteDevice();
    default:
        return SndNullDevice();
    }
}

// What both starts do once the device is open.
void ConfigureDevice() {
    Engine & e = State();
    ApplyHardwareMode();
    e.voiceLimit = ComputeVoiceLimit();
    // Puts the 3D factors back to the same values the Engine struct starts with, dropping earlier
    // settings on every start.
    SndSet3DParams(1.0f, 0.3f, 100.0f, 1080.0f);
    ResetListener();
    // Asks for a voice selection at the next update instead of waiting for the interval.
    e.reselect = true;
}

// Everything is freed and the null device takes over.
void Shutdown() {
    // The order matters: sounds and music go before the decode thread stops, the cache is freed
    // after it, and the device closes once no sound is left playing. Failed starts come here too,
    // so the steps may meet a half-started engine.
    Engine & e = State();
    ScriptTableFree();
    SndSoundsDeleteAll(false);
    SndMusicFreeAll();
    e.device->ClearDeviceLost();
    SndDecodeThreadStop();
    SndCacheFree();
    ASSERT(SndSoundsPlayingEmpty());
    e.device->Shutdown();
    SndCategoryFreeAll();
    SndReverbFree();
    e.device = SndNullDevice();
    VarsFree();
}

void UpdateReselection() {
    Engine & e = State();
    // Unsigned subtraction survives the clock's wrap: from 4294967290 to 10 is 16 ms.
    const uint32_t since = e.nowMs - e.lastReselectMs;
    if (e.voiceMode == 2) {
        if (since >= uint32_t(e.preset.softwareReselectMs))
            e.reselect = true;
        else if (e.quality < 2)
            e.reselect = false;
    } else if (since >= uint32_t(e.preset.hardwareReselectMs)) {
        e.reselect = true;
    }
    // The null device is ruled out first, because KindDevice may itself answer with it.
    const bool kit = e.device != SndNullDevice() && e.device == KindDevice(SND_DEVICE_AUDIO_KIT);
    // The audio kit device is served on every update. Other devices need both a due selection and
    // a listener set since the last one, and a request without a listener stays pending.
    if (kit || (e.reselect && e.listenerSet)) {
        e.device->SetListener(e.listenerPosition, e.listenerFront);
        SndReverbMix();
        SndSoundsSelect3DVoices();
        e.reselect = false;
        e.listenerSet = false;
        e.lastReselectMs = e.nowMs;
    }
}

// Busy voices shrink the scale: it rises slowly and falls fast.
void UpdateVoiceScale() {
    Engine & e = State();
    // Streamed sounds do not count as busy, and the minimum stops the unsigned difference from
    // wrapping below zero.
    const float busy = float(SndSoundsVoiced() - std::min(SndSoundsStreamed(), SndSoundsVoiced()));
    // A voice limit of 0 counts as fully busy, which also avoids the division.
    const float ratio = std::clamp(e.voiceLimit ? busy / float(e.voiceLimit) : 1.0f, 0.0f, 1.0f);
    // With 8 of 32 voices busy the target is 0.75. A scale of 1.0 then falls at first by 0.25 a
    // second, while a scale of 0 rises by only 0.03 a second.
    const float target = 1.0f - ratio;
    const float seconds = SndGetFrameSec();
    // Within 0.1 of the target the scale stays put, so small changes in the voice count do not
    // make it waver.
    if (target > e.voiceScale + 0.1f)
        e.voiceScale += seconds * std::min(target - e.voiceScale, 0.03f);
    else if (target < e.voiceScale - 0.1f)
        e.voiceScale -= seconds * std::min(e.voiceScale - target, 0.5f);
    e.voiceScale = std::clamp(e.voiceScale, 0.0f, 1.0f);
}

} // namespace ISnd

void SndSetDeviceKind(uint32_t kind) {
    SND_TRACE("SndSetDeviceKind(%u)", kind);
    ISnd::State().deviceKind = kind;
}

void SndSetWindow(HWND__ * window) {
    ISnd::State().window = window;
}

HWND__ * SndGetWindow() {
    return ISnd::State().window;
}

CSndDevice * SndGetDevice() {
    return ISnd::State().device;
}

// Also true before SndInitialize and after a shutdown, as the null device stands in at both times.
bool SndIsNullDevice() {
    return ISnd::State().device == SndNullDevice();
}

void SndInitialize(uint32_t seed) {
    SND_TRACE("SndInitialize(%u)", seed);
    using namespace ISnd;
    Engine & e = State();
    // Both times start equal, so the first update measures only the time since this call.
    e.nowMs = e.lastMs = ReadClock();
    e.frameMs = 0;
    VarSet(SND_VAR_ENGINE_RESET, 0);
    // A seed of 0 asks for a random one; any other value makes the script random numbers start the
    // same way each time.
    SndScriptSeedRandom(int32_t(seed ? seed : RandUnsigned()));
    SndCacheSetBudget();
    ResetCategoryFades();
    switch (e.deviceKind) {
    case SND_DEVICE_DEFAULT:
        // Voice mode 2 selects the audio kit, the other modes DirectSound.
        e.device = KindDevice(e.voiceMode == 2 ? SND_DEVICE_AUDIO_KIT : SND_DEVICE_DSOUND);
        break;
    case SND_DEVICE_AUDIO_KIT:
    case SND_DEVICE_DSOUND:
    case SND_DEVICE_MUTE:
        e.device = KindDevice(e.deviceKind);
        break;
    case SND_DEVICE_NULL:
        e.device = SndNullDevice();
        // The null device needs neither opening nor a decode thread, so the rest of the start is
        // skipped.
        return;
    default:
        break;
    }
    // Set ahead of Initialize, as in SndReinitialize, so the device knows the choice when it
    // opens.
    e.device->SetForceStereo(e.forceStereo != 0);
    if (!e.device->Initialize()) {
        LogPrintA(LOG_LEVEL_ERROR, "Sound failed to init");
        Shutdown();
        return;
    }
    if (!SndDecodeThreadStart()) {
        LogPrintA(LOG_LEVEL_ERROR, "Sound decode thread failed to init");
        Shutdown();
        return;
    }
    ConfigureDevice();
    OsSetSoundInfo(e.device->GetDeviceName(), e.device->GetVendorName(), e.device->Get2DChannelCount(),
                   e.device->Get3DChannelCount(), e.device->GetEaxLevel());
    VarSet(SND_VAR_MUSIC_STATE, 0);
    VarSet(SND_VAR_MUSIC_STATE2, 0);
    VarSet(SND_VAR_MUSIC_MODE, 0);
}

// Closes the old device much as Shutdown does, but leaves the script table, categories, reverb and
// variables alone and drops only unscripted cache entries. If the new device or the decode thread
// fails, the full Shutdown follows and the null device remains.
void SndReinitialize() {
    using namespace ISnd;
    Engine & e = State();
    SndSoundsDeleteAll(true);
    SndMusicFreeAll();
    e.device->ClearDeviceLost();
    SndDecodeThreadStop();
    SndCacheDropUnscripted();
    e.device->Shutdown();
    // A muted run stays muted whatever the options say.
    if (e.device != SndMuteDevice())
        e.device = KindDevice(e.deviceKind == SND_DEVICE_DSOUND || e.voiceMode != 2 ? SND_DEVICE_DSOUND
                                                                                     : SND_DEVICE_AUDIO_KIT);
    e.device->SetForceStereo(e.forceStereo != 0);
    if (!e.device->Initialize()) {
        LogPrintA(LOG_LEVEL_ERROR, "Sound failed to re-initialize");
        Shutdown();
        return;
    }
    if (!SndDecodeThreadStart()) {
        LogPrintA(LOG_LEVEL_ERROR, "Sound decode thread failed to re-initialize");
        Shutdown();
        return;
    }
    ConfigureDevice();
}

void SndShutdown() {
    SND_TRACE("SndShutdown()");
    ISnd::Shutdown();
}

// Returns 1 when a lost device has just shut the engine down, otherwise 0. Shutdown puts the null
// device in place, so later updates can still be called.
int SndUpdate() {
    using namespace ISnd;
    Engine & e = State();
    e.lastMs = e.nowMs;
    e.nowMs = ReadClock();
    // Only the frame length is capped: after a stall of 3000 ms frameMs is 200, while nowMs moves
    // on by the full 3000.
    e.frameMs = std::min(e.nowMs - e.lastMs, MAX_FRAME_MS);
    SndDecodeUpdate();
    SndSoundsCheckPlaying();
    SndCacheLoadPending();
    SndSoundsRunScripts();
    UpdateReselection();
    SndSoundsUpdate();
    SndReverbFrame();
    SndSoundsUpdateVoiceEnvs();
    SndMusicUpdate();
    UpdateCategoryFades();
    SndCacheEvict();
    // Uses this frame's voice counts, after the sounds have been updated and new voices selected.
    UpdateVoiceScale();
    SndCategoryUpdateLimits();
    // The device's own update runs last, and the loss test after it catches a failure from any
    // step of this frame.
    e.device->Update();
    if (!e.device->IsDeviceLost())
        return 0;
    LogPrintA(LOG_LEVEL_ERROR, "A serious sound error occurred, turning off sound.");
    Shutdown();
    return 1;
}

// The clock as read by the last SndUpdate or SndInitialize, so every caller within a frame sees
// the same time.
uint32_t SndGetTimeMs() {
    return ISnd::State().nowMs;
}

float SndGetTimeSec() {
    return float(ISnd::State().nowMs) * 0.001f;
}

uint32_t SndGetFrameMs() {
    return ISnd::State().frameMs;
}

// Inherits the cap on frameMs, so it is at most 0.2.
float SndGetFrameSec() {
    return float(ISnd::State().frameMs) * 0.001f;
}

#ifdef OV_DEV
void SndDevSetCallTrace(bool on) {
    ISnd::s_trace = on;
}

void SndDevSetKindDevice(uint32_t kind, CSndDevice * device) {
    // Only these two kinds are looked up in the table, whose size ends at SND_DEVICE_DSOUND.
    ASSERT(kind == SND_DEVICE_AUDIO_KIT || kind == SND_DEVICE_DSOUND);
    ISnd::s_kindDevice[kind] = device;
}

// Passing null returns ReadClock to the program's own clock.
void SndDevSetClock(uint32_t (*clock)()) {
    ISnd::s_clock = clock;
}

float SndDevGetVoiceScale() {
    return ISnd::State().voiceScale;
}

void SndDevSetStartHook(SndDevStartHook hook) {
    ISnd::s_startHook = hook;
}

void SndDevReportStart(SndDevStart what, const wchar_t name[]) {
    if (ISnd::s_startHook)
        ISnd::s_startHook(what, name);
}
#endif
