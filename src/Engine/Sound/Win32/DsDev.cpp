// The DirectSound device's start and end: the device, the primary buffer with its listener and
// format, the hardware channel counts and the reverb extension.
#include "Engine/Sound/Win32/DsDevInt.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Win32/SndDsLib.h"
#include "Os/OsGuard.h"

#include <algorithm>
#include <windows.h>

namespace IDsDev {

// Opens DirectSound for the game window and records in one shared state what the device can do.
// Initialize resets that state and runs the steps under an exception guard: device, cooperative
// level, primary buffer and listener, channel counts, then reverb support. A step that fails ends
// the sequence, and Shutdown releases whatever was made so far. Results passed through Check note
// a missing driver in the state, which makes the opening fail even if the steps went through.
constexpr uint32_t MAX_CHANNEL_PROBES = 256;
constexpr DWORD    PROBE_BYTES = 16;
// DirectSound takes metres per unit here, so one unit is an inch.
constexpr float    DISTANCE_FACTOR = 0.0254f;

#ifdef OV_DEV
const DsDevSystem * g_system;
#endif

State & Dev() {
    static State s_state;
    return s_state;
}

// Hands the result back unchanged, so it can wrap a call in place. The lost mark stays until
// Initialize clears it.
HRESULT Check(HRESULT result) {
    if (result == DSERR_NODRIVER)
        Dev().lost = true;
    return result;
}

// Tries the full description first and, on failure, the shorter one of older DirectSound versions.
// Once the shorter one has worked, its size is remembered and used directly; if both fail, the
// next call tries both again.
HRESULT CreateBuffer(DSBUFFERDESC * desc, IDirectSoundBuffer ** out) {
    State & d = Dev();
    *out = nullptr;
    desc->dwSize = d.descSize;
    HRESULT result = Check(d.dsound->CreateSoundBuffer(desc, out, nullptr));
    if (FAILED(result) && d.descSize == sizeof(DSBUFFERDESC)) {
        desc->dwSize = sizeof(DSBUFFERDESC1);
        result = Check(d.dsound->CreateSoundBuffer(desc, out, nullptr));
        if (SUCCEEDED(result))
            d.descSize = sizeof(DSBUFFERDESC1);
    }
    return result;
}

// For 16-bit samples: two channels at 44100 give blocks of 4 bytes and 176400 bytes a second.
WAVEFORMATEX PcmFormat(WORD channels, DWORD rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(channels * 2);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

namespace {

HRESULT Create8(IDirectSound8 ** out) {
#ifdef OV_DEV
    if (g_system && g_system->create8)
        return g_system->create8(nullptr, out, nullptr);
#endif
    return SndDsLibCreate8(nullptr, out, nullptr);
}

uint32_t SpeakerCode(DWORD config) {
    // The macro strips the geometry bits, which would otherwise keep the cases from matching.
    // Other layouts, such as mono or headphones, count as stereo.
    switch (DSSPEAKER_CONFIG(config)) {
    case DSSPEAKER_QUAD:     return SND_SPEAKER_QUAD;
    case DSSPEAKER_SURROUND: return SND_SPEAKER_SURROUND;
    case DSSPEAKER_5POINT1:  return SND_SPEAKER_5_1;
    case DSSPEAKER_7POINT1:  return SND_SPEAKER_7_1;
    default:                 return SND_SPEAKER_STEREO;
    }
}

// Hardware buffers of the given control flags that can exist at once, up to the probe limit.
uint32_t CountChannels(DWORD flags) {
    WAVEFORMATEX format = PcmFormat(1, 44100);
    IDirectSoundBuffer * probes[MAX_CHANNEL_PROBES];
    uint32_t count = 0;
    // The probes are all held until the count ends, since releasing one would free its channel for
    // the next. The first failure ends the count.
    while (count < MAX_CHANNEL_PROBES) {
        DSBUFFERDESC desc{};
        desc.dwFlags = DSBCAPS_LOCHARDWARE | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY |
                       DSBCAPS_GETCURRENTPOSITION2 | flags;
        desc.dwBufferBytes = PROBE_BYTES;
        desc.lpwfxFormat = &format;
        if (FAILED(CreateBuffer(&desc, &probes[count])))
            break;
        ++count;
    }
    for (uint32_t i = 0; i < count; ++i)
        probes[i]->Release();
    return count;
}

// Asks for a primary buffer with 3D control, which brings the listener, and settles for a plain
// one without it. A missing listener is no failure; only the lack of a primary buffer is.
bool CreatePrimary(bool priority) {
    State & d = Dev();
    DSBUFFERDESC desc{};
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    if (SUCCEEDED(CreateBuffer(&desc, &d.primary))) {
        IDirectSound3DListener8 * listener = nullptr;
        if (SUCCEEDED(Check(d.primary->QueryInterface(IID_IDirectSound3DListener8,
                                                      reinterpret_cast<void **>(&listener))))) {
            d.listener = listener;
            d.listener->SetDistanceFactor(DISTANCE_FACTOR, DS3D_IMMEDIATE);
            d.listener->SetRolloffFactor(d.rolloff, DS3D_IMMEDIATE);
        }
    } else {
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
        if (FAILED(CreateBuffer(&desc, &d.primary)))
            return false;
    }
    // DirectSound accepts a format for the primary buffer only at priority level.
    if (priority) {
        WAVEFORMATEX format = PcmFormat(2, 44100);
        d.primary->SetFormat(&format);
    }
    // A primary buffer has to be played looping. Keeping it running also keeps the mixer from
    // stopping between sounds.
    d.primary->Play(0, 0, DSBPLAY_LOOPING);
    return true;
}

// Sets the flag behind the argument only at the very end, so an early return reads as a failed
// opening.
void InitializeSteps(void * argument) {
    bool & opened = *static_cast<bool *>(argument);
    State & d = Dev();
    HWND window = reinterpret_cast<HWND>(SndGetWindow());
    if (!window)
        return;
    if (FAILED(Check(Create8(&d.dsound))) || !d.dsound) {
        d.dsound = nullptr;
        return;
    }
    DSCAPS caps{};
    caps.dwSize = sizeof caps;
    d.dsound->GetCaps(&caps);
    DWORD config = 0;
    // Read before stereo is forced below, so the state keeps the layout the system was set to.
    if (SUCCEEDED(d.dsound->GetSpeakerConfig(&config)))
        d.speaker = SpeakerCode(config);
    if (d.forceStereo)
        d.dsound->SetSpeakerConfig(DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE));
    // DirectSound needs a cooperative level before buffers can be played. Normal level is enough
    // to go on, but the primary format then stays as it is.
    const bool priority = SUCCEEDED(Check(d.dsound->SetCooperativeLevel(window, DSSCL_PRIORITY)));
    if (!priority && FAILED(Check(d.dsound->SetCooperativeLevel(window, DSSCL_NORMAL))))
        return;
    if (!CreatePrimary(priority))
        return;
    d.channels3d = CountChannels(DSBCAPS_CTRL3D);
    d.channels2d = CountChannels(DSBCAPS_CTRLPAN);
    d.eaxLevel = DetectEax();
    GatherInfo();
    // The level used is capped by the setting and by 3: a device with level 4 and a setting of 5
    // gives 3, a setting of 2 gives 2.
    d.reverbLevel = std::min(std::min(d.eaxLevel, d.maxEaxLevel), 3u);
    opened = !d.lost;
}

// Clearing the pointer lets Shutdown run again, or after a partial opening, without releasing
// anything twice.
template <typename T> void ReleaseOf(T *& object) {
    if (object)
        object->Release();
    object = nullptr;
}

} // namespace

} // namespace IDsDev

bool IDsDev::CDsDev::Initialize() {
    State & d = Dev();
    d.hardwareInUse = 0;
    d.lost = false;
    d.listenerExceptions = 0;
    // Back to the full size, so a new device is tried with the full description again.
    d.descSize = sizeof(DSBUFFERDESC);
    d.channels2d = d.channels3d = 0;
    d.eaxLevel = d.reverbLevel = 0;
    d.speaker = SND_SPEAKER_STEREO;
    bool opened = false;
    if (!OsCallGuarded(InitializeSteps, &opened)) {
        LogPrintA(LOG_LEVEL_ERROR, "DirectSound initialization exception caught");
        // The fault may have left them half made: forget them, release nothing.
        d.eaxSet = nullptr;
        d.eaxBuffer = nullptr;
        d.listener = nullptr;
        d.primary = nullptr;
        d.dsound = nullptr;
        return false;
    }
    // Reached when a step gave up without a fault, so the pointers are sound and can be released.
    if (!opened)
        Shutdown();
    return opened;
}

void IDsDev::CDsDev::Shutdown() {
    State & d = Dev();
    // The reverb objects and the listener go before the primary buffer, and the device goes last,
    // as the others were made from it.
    ReleaseEax();
    ReleaseOf(d.listener);
    ReleaseOf(d.primary);
    ReleaseOf(d.dsound);
    d.eaxLevel = d.reverbLevel = 0;
}

CSndDevice * SndDsDevice() {
    static IDsDev::CDsDev s_device;
    return &s_device;
}

#ifdef OV_DEV
void DsDevSetSystem(const DsDevSystem * system) {
    IDsDev::g_system = system;
}

bool DsDevHasListener() {
    return IDsDev::Dev().listener != nullptr;
}
#endif
