// The DirectSound device's reverb: detecting the extension's level through the property sets
// of a small hardware 3-D buffer, the listener environment and the per-voice sends.
#include "Engine/Sound/Win32/DsDevEax.h"
#include "Base/rtl/EdError.h"
#include "Engine/Sound/SndEnvProps.h"
#include "Engine/Sound/Win32/DsDevInt.h"

#include <cstring>

namespace IDsDev {
namespace {

// Reverb goes through driver property sets reached from a DirectSound buffer. DetectEax creates a
// tiny hardware buffer, finds the highest permitted level the driver supports and keeps the
// buffer, because SetReverb later writes the listener's environment through it. SetVoiceReverb
// writes each voice's sends through that voice's own property set. Both choose the record layout
// by State's reverbLevel, and a level without an entry in LEVELS, such as 0, turns them into
// no-ops.
constexpr ULONG ALL_PARAMETERS = 1;
constexpr DWORD PROBE_BYTES = 16;
constexpr uint32_t LISTENER_FLAGS = 0x20;
constexpr uint32_t BUFFER_FLAGS = 7;

// The property-set identifiers the drivers publish for levels 2 and 3.
// The identifiers of levels 4 and 5 could not be confirmed, so those levels are not offered.
const GUID EAX20_LISTENER = {0x0306a6a8, 0xb224, 0x11d2, {0x99, 0xe5, 0x00, 0x00, 0xe8, 0xd8, 0xc7, 0x22}};
const GUID EAX20_BUFFER   = {0x0306a6a7, 0xb224, 0x11d2, {0x99, 0xe5, 0x00, 0x00, 0xe8, 0xd8, 0xc7, 0x22}};
const GUID EAX30_LISTENER = {0xa8fa6882, 0xb476, 0x11d3, {0xbd, 0xb9, 0x00, 0xc0, 0xf0, 0x2d, 0xdf, 0x87}};
const GUID EAX30_BUFFER   = {0xa8fa6881, 0xb476, 0x11d3, {0xbd, 0xb9, 0x00, 0xc0, 0xf0, 0x2d, 0xdf, 0x87}};

// The order matters: DetectEax takes the first entry that fits, so higher levels must come first.
const DsEaxLevel LEVELS[] = {
    {3, &EAX30_LISTENER, &EAX30_BUFFER},
    {2, &EAX20_LISTENER, &EAX20_BUFFER},
};

const DsEaxLevel * LevelOf(uint32_t level) {
    for (const DsEaxLevel & entry : LEVELS)
        if (entry.level == level)
            return &entry;
    return nullptr;
}

// The driver must both read and write the property; support for only one of the two counts as
// none.
bool Supported(IKsPropertySet * set, const GUID & id) {
    ULONG support = 0;
    constexpr ULONG BOTH = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    return SUCCEEDED(Check(set->QuerySupport(id, ALL_PARAMETERS, &support))) && (support & BOTH) == BOTH;
}

// The values are matched to the record by position, so their order must follow DsEax2Listener
// exactly. Level 2 has no place for the low-frequency, pan, echo and modulation settings, which
// are dropped.
DsEax2Listener Eax2Listener(const SndReverbProps & p) {
    return {p.room, p.roomHF, p.roomRolloff, p.decayTime, p.decayHFRatio, p.reflections, p.reflectionsDelay,
            p.reverb, p.reverbDelay, 0, 7.5f, p.diffusion, p.airAbsorptionHF, LISTENER_FLAGS};
}

DsEax3Listener Eax3Listener(const SndReverbProps & p) {
    DsEax3Listener r{};
    r.environment = 0;
    r.environmentSize = 7.5f;
    r.diffusion = p.diffusion;
    r.room = p.room;
    r.roomHF = p.roomHF;
    r.roomLF = p.roomLF;
    r.decayTime = p.decayTime;
    r.decayHFRatio = p.decayHFRatio;
    r.decayLFRatio = p.decayLFRatio;
    r.reflections = p.reflections;
    r.reflectionsDelay = p.reflectionsDelay;
    std::memcpy(r.reflectionsPan, p.reflectionsPan, sizeof r.reflectionsPan);
    r.reverb = p.reverb;
    r.reverbDelay = p.reverbDelay;
    std::memcpy(r.reverbPan, p.reverbPan, sizeof r.reverbPan);
    r.echoTime = p.echoTime;
    r.echoDepth = p.echoDepth;
    r.modulationTime = p.modulationTime;
    r.modulationDepth = p.modulationDepth;
    r.airAbsorptionHF = p.airAbsorptionHF;
    r.hfReference = 250.0f;
    r.lfReference = 250.0f;
    r.roomRolloff = p.roomRolloff;
    r.flags = LISTENER_FLAGS;
    return r;
}

DsEax2Buffer Eax2Buffer(const SndVoiceEnvProps & p) {
    return {p.direct, p.directHF, p.room, p.roomHF, p.roomRolloff, p.obstruction, p.obstructionLFRatio,
            p.occlusion, p.occlusionLFRatio, 0.5f, 0, 0.0f, BUFFER_FLAGS};
}

// Also filled by position, but the order differs from level 2: roomRolloff moves from fifth place
// to near the end, and the exclusion pair is added.
DsEax3Buffer Eax3Buffer(const SndVoiceEnvProps & p) {
    return {p.direct, p.directHF, p.room, p.roomHF, p.obstruction, p.obstructionLFRatio, p.occlusion,
            p.occlusionLFRatio, 1.5f, 1.0f, p.exclusion, p.exclusionLFRatio, 0, 0.0f, 0.0f, p.roomRolloff,
            1.0f, BUFFER_FLAGS};
}

} // namespace

// Returns the level found, or 0. On success eaxBuffer and eaxSet stay open in State until
// ReleaseEax; on every failure both are null again.
uint32_t DetectEax() {
    State & d = Dev();
    WAVEFORMATEX format = PcmFormat(1, 44100);
    DSBUFFERDESC desc{};
    // The property sets are asked of a 3-D buffer in hardware, so where none can be created the
    // answer is simply no reverb.
    desc.dwFlags = DSBCAPS_LOCHARDWARE | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = PROBE_BYTES;
    desc.lpwfxFormat = &format;
    if (FAILED(CreateBuffer(&desc, &d.eaxBuffer)))
        return 0;
    if (FAILED(d.eaxBuffer->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void **>(&d.eaxSet))) || !d.eaxSet) {
        d.eaxSet = nullptr;
        ReleaseEax();
        return 0;
    }
    // The first test means the entry's level may not exceed maxEaxLevel. With a maximum of 2,
    // level 3 fails (2 > 2) and level 2 passes (2 > 1).
    for (const DsEaxLevel & entry : LEVELS)
        if (d.maxEaxLevel > entry.level - 1 && Supported(d.eaxSet, *entry.listener) &&
            Supported(d.eaxSet, *entry.buffer))
            return entry.level;
    // No level to use: the probe would only hold a hardware voice.
    ReleaseEax();
    return 0;
}

// Works from any half-open state and may be called repeatedly, since each pointer is tested first
// and cleared afterwards.
void ReleaseEax() {
    State & d = Dev();
    if (d.eaxBuffer)
        d.eaxBuffer->Release();
    if (d.eaxSet)
        d.eaxSet->Release();
    d.eaxBuffer = nullptr;
    d.eaxSet = nullptr;
}

} // namespace IDsDev

using namespace IDsDev;

const DsEaxLevel * DsEaxLevels(size_t * count) {
    *count = sizeof LEVELS / sizeof LEVELS[0];
    return LEVELS;
}

void CDsDev::SetReverb(const SndReverbProps * props) {
    State & d = Dev();
    // The layout follows reverbLevel, while eaxLevel is what the device reports; the two are
    // separate fields.
    const DsEaxLevel * level = LevelOf(d.reverbLevel);
    if (!props || !d.listener || !d.eaxSet || !level)
        return;
    HRESULT result;
    if (level->level == 2) {
        DsEax2Listener record = Eax2Listener(*props);
        result = d.eaxSet->Set(*level->listener, ALL_PARAMETERS, nullptr, 0, &record, sizeof record);
    } else {
        DsEax3Listener record = Eax3Listener(*props);
        result = d.eaxSet->Set(*level->listener, ALL_PARAMETERS, nullptr, 0, &record, sizeof record);
    }
    if (FAILED(Check(result))) {
        // One refused write ends reverb: with the set gone and the level at 0, later calls here
        // and in SetVoiceReverb return early.
        ReleaseEax();
        d.reverbLevel = 0;
    }
}

void CDsDev::SetVoiceReverb(SndVoice * object, const SndVoiceEnvProps * props) {
    ASSERT(object);
    const Buffer * voice = reinterpret_cast<const Buffer *>(object);
    const DsEaxLevel * level = LevelOf(Dev().reverbLevel);
    // Only hardware voices with a 3-D interface take sends; duplicates leave here because their
    // hardware mark is false.
    if (!props || !level || !voice->hardware || !voice->buffer3d)
        return;
    IKsPropertySet * set = nullptr;
    // The property set is fetched for each call and released at the end, so the voice keeps no
    // extra reference that would outlive its Release.
    if (FAILED(voice->buffer->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void **>(&set))) || !set)
        return;
    if (level->level == 2) {
        DsEax2Buffer record = Eax2Buffer(*props);
        // Unlike in SetReverb, a failure here leaves reverb on for the other voices.
        Check(set->Set(*level->buffer, ALL_PARAMETERS, nullptr, 0, &record, sizeof record));
    } else {
        DsEax3Buffer record = Eax3Buffer(*props);
        Check(set->Set(*level->buffer, ALL_PARAMETERS, nullptr, 0, &record, sizeof record));
    }
    set->Release();
}
