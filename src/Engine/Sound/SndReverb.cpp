// Listener environments: the environments file, the sounds whose scripts chose one and the
// blend of their environments for the listener.
#include "Engine/Sound/SndReverb.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/SndSound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace ISnd {

// Reads listener environments from a profile file and blends those of the playing sounds into one
// reverb record for the device. Loading appends one record per file section, and sounds join or
// leave a list of sources. SndReverbMix looks up each source's environment through the index held
// by its script context, weights it by the sound's attenuation and sends the result on when it
// differs from the last one. All of this shares one static state. Records are handled as rows of
// 32-bit words, so reading, blending and clamping are plain loops over word numbers.
constexpr SndReverbProps REVERB_MIN = {-10000, -10000, -10000, 0.0f,    0.1f,  0.1f,    0.1f, -10000,
                                       0.0f,   {-1.0f, -1.0f, -1.0f},   0.075f, 0.0f,   0.04f, 0.0f,
                                       -10000, 0.0f,   {-1.0f, -1.0f, -1.0f},   0.0f,   -100.0f};
constexpr SndReverbProps REVERB_MAX = {0,    0,    0,    10.0f, 20.1f, 2.0f, 2.0f, 1000, 0.3f, {1.0f, 1.0f, 1.0f},
                                       0.25f, 1.0f, 4.0f, 1.0f, 2000, 1.0f, {1.0f, 1.0f, 1.0f}, 1.0f, 0.0f};
constexpr SndReverbProps REVERB_DEFAULT = {-1000,  -100,   0,     0.0f,  1.49f, 0.83f, 1.0f,
                                           -2602,  0.007f, {0.0f, 0.0f, 0.0f},  0.25f, 0.0f,  0.25f,
                                           0.0f,   200,    0.011f, {1.0f, 0.0f, 0.0f}, 0.0f,  -5.0f};

// The record as 23 words; these are millibels, the rest floats.
constexpr uint32_t REVERB_WORDS = sizeof(SndReverbProps) / 4;
// One bit per word number. A wrong bit makes Word and SetWord take a float's bits for an integer
// or the reverse, so this mask must follow any change to the record's layout.
constexpr uint32_t REVERB_INTEGERS = 1u << 0 | 1u << 1 | 1u << 2 | 1u << 7 | 1u << 16;
constexpr size_t   MIXED_SOURCES = 4;

// `values` above 1 means consecutive words read from one key: ReverbPan starts at word 18 with 3
// values and so fills words 18, 19 and 20.
struct ReverbKey {
    const wchar_t * name;
    uint32_t        word;
    uint32_t        values;
};
constexpr ReverbKey REVERB_KEYS[] = {
    {L"RoomEffect", 0, 1},       {L"RoomEffectHF", 1, 1},     {L"RoomEffectLF", 2, 1},
    {L"RoomRolloffFactor", 3, 1}, {L"DecayTime", 4, 1},        {L"DecayHFRatio", 5, 1},
    {L"DecayLFRatio", 6, 1},     {L"Reflections", 7, 1},      {L"ReflectionsDelay", 8, 1},
    {L"ReflectionsPan", 9, 3},   {L"EchoTime", 12, 1},        {L"EchoDepth", 13, 1},
    {L"ModulationTime", 14, 1},  {L"ModulationDepth", 15, 1}, {L"Reverb", 16, 1},
    {L"ReverbDelay", 17, 1},     {L"ReverbPan", 18, 3},       {L"EnvironmentDiffusion", 21, 1},
    {L"AirAbsorptionHF", 22, 1},
};

bool IsInteger(uint32_t word) {
    return (REVERB_INTEGERS >> word) & 1;
}

// Double holds both an int32 and a float exactly, so a word that goes through Word and SetWord
// unchanged keeps its value.
double Word(const SndReverbProps & props, uint32_t word) {
    uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<const char *>(&props) + word * 4, 4);
    return IsInteger(word) ? double(int32_t(bits)) : double(std::bit_cast<float>(bits));
}

void SetWord(SndReverbProps * props, uint32_t word, double value) {
    // The integer cast drops the fraction and needs a value within int32 range; SndReverbMix
    // clamps before it calls this.
    const uint32_t bits = IsInteger(word) ? uint32_t(int32_t(value)) : std::bit_cast<uint32_t>(float(value));
    std::memcpy(reinterpret_cast<char *>(props) + word * 4, &bits, 4);
}

struct Reverbs {
    std::vector<SndReverbProps> environments;
    SndReverbProps              current{};
    std::vector<CSoundImp *>    sources;  // oldest first
};

Reverbs & ReverbState() {
    static Reverbs s_reverbs;
    return s_reverbs;
}

// Values are kept as the file gives them; one that is not a finite number counts as missing.
SndReverbProps ReadEnvironment(HProfile profile, const wchar_t section[]) {
    SndReverbProps props = REVERB_DEFAULT;
    for (const ReverbKey & key : REVERB_KEYS) {
        for (uint32_t i = 0; i < key.values; ++i) {
            const uint32_t word = key.word + i;
            const double fallback = Word(REVERB_DEFAULT, word);
            double value = IsInteger(word) ? ProfileGetInt(profile, section, key.name, int32_t(fallback), i)
                                           : ProfileGetFloat(profile, section, key.name, float(fallback), i);
            // A NaN would pass through std::clamp in SndReverbMix and spoil the sum of every
            // source blended with it.
            if (!std::isfinite(value))
                value = fallback;
            SetWord(&props, word, value);
        }
    }
    return props;
}

} // namespace ISnd

bool SndLoadReverbs(const wchar_t name[]) {
    using namespace ISnd;
    SND_TRACE("SndLoadReverbs(%#x)", name ? NameWord(name) : 0);
    // The environment level goes back to full at once, even when there is no name or the file then
    // fails to load.
    SndEnvFade(1.0f, 0);
    if (!name)
        return false;
    Reverbs & r = ReverbState();
    HProfile profile = ProfileCreate();
    if (!ProfileLoadFile(profile, name)) {
        LogPrintW(LOG_LEVEL_ERROR, L"Sound: Failed to load eax init file %ls", FileNameText(name).c_str());
        HandleClose(profile);
        return false;
    }
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    // Sections are appended in file order, and that position is the index a script selects.
    // Records already in the list stay in front; SndReverbFree is what empties it.
    while (const wchar_t * section = ProfileSectionEnumNext(sections))
        r.environments.push_back(ReadEnvironment(profile, section));
    HandleClose(sections);
    HandleClose(profile);
    return !r.environments.empty();
}

void SndReverbFree() {
    ISnd::ReverbState().environments.clear();
}

void SndReverbReset() {
    SndReverbProps & current = ISnd::ReverbState().current;
    // The result is also stored as the current record, so the next SndReverbMix compares against
    // what the device was given here.
    current = ISnd::REVERB_DEFAULT;
    current.room = -10000;
    current.roomHF = 0;
    current.roomLF = 0;
    SndGetDevice()->SetReverb(&current);
}

void SndReverbAddSource(CSoundImp * sound) {
    ASSERT(sound);
    std::vector<CSoundImp *> & sources = ISnd::ReverbState().sources;
    // Removing the sound first keeps it in the list once, so its environment is not weighted
    // twice; adding it again makes it the newest source.
    std::erase(sources, sound);
    sources.push_back(sound);
}

void SndReverbRemoveSource(CSoundImp * sound) {
    // The list holds plain pointers that SndReverbMix dereferences, so a sound has to be taken out
    // before it is destroyed.
    std::erase(ISnd::ReverbState().sources, sound);
}

void SndReverbMix() {
    using namespace ISnd;
    Reverbs & r = ReverbState();
    // With nothing to blend, the device keeps the last environment it received.
    if (r.environments.empty() || r.sources.empty())
        return;
    double sum[REVERB_WORDS];
    // The sum starts at the minimum and each source adds its distance above it. A room of -1000 at
    // weight 0.5 adds 9000 * 0.5 = 4500, giving -5500.
    for (uint32_t word = 0; word < REVERB_WORDS; ++word)
        sum[word] = Word(REVERB_MIN, word);
    // The oldest sources win. One without a context or with an unknown index still takes up one of
    // the four places.
    const size_t count = std::min(r.sources.size(), MIXED_SOURCES);
    for (size_t i = 0; i < count; ++i) {
        const HSndScriptContext context = r.sources[i]->GetScriptContext();
        const int32_t index = context ? SndScriptGetEnvIndex(context) : -1;
        // A script may name an environment the file does not have: that source adds nothing.
        if (index < 0 || size_t(index) >= r.environments.size())
            continue;
        const double weight = SndVolumeFromMilliBel(r.sources[i]->GetAttenuation());
        const SndReverbProps & environment = r.environments[size_t(index)];
        for (uint32_t word = 0; word < REVERB_WORDS; ++word) {
            const double part = (Word(environment, word) - Word(REVERB_MIN, word)) * weight;
            sum[word] += IsInteger(word) ? std::trunc(part) : part;
        }
    }
    SndReverbProps mixed;
    // Several loud sources can exceed the range: two rooms of -1000 at full weight sum to -10000 +
    // 9000 + 9000 = 8000, which is cut to 0.
    for (uint32_t word = 0; word < REVERB_WORDS; ++word)
        SetWord(&mixed, word, std::clamp(sum[word], Word(REVERB_MIN, word), Word(REVERB_MAX, word)));
    // A bytewise comparison works because SetWord has filled every word of the record.
    if (std::memcmp(&mixed, &r.current, sizeof mixed) == 0)
        return;
    r.current = mixed;
    if (SndGetEax())
        SndGetDevice()->SetReverb(&r.current);
}
