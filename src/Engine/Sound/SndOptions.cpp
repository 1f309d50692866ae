// Quality presets, the hardware voice mode, volume categories with their fades, the listener,
// the 3-D distance model and the options the options window sets.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndSound.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ISnd {

// One row per quality level, picked by index 0 to 4.
constexpr SndQualityPreset PRESETS[SND_QUALITY_PRESETS] = {
    {6, 80, 200, 100, 4, 1296.0f, 0.970296f},
    {8, 60, 150, 50, 6, 900.0f, 0.97437f},
    {10, 40, 100, 0, 8, 576.0f, 0.978148f},
    {12, 30, 50, 0, 10, 324.0f, 0.981627f},
    {14, 20, 25, 0, 12, 144.0f, 0.984808f},
};
constexpr uint32_t VOICE_COUNTS[SND_QUALITY_PRESETS] = {28, 36, 44, 60, 92};
// Hardware mixing needs at least this many 2-D channels.
constexpr uint32_t MIN_HARDWARE_2D_CHANNELS = 28;
constexpr float DEFAULT_CATEGORY_VOLUME = 0.8f;
constexpr int32_t SILENT = -10000;

// Indexes the table unchecked, so the caller must pass 0 to 4. The voice limit is not touched;
// SndSetQuality works it out afterwards.
void ApplyQuality(int32_t quality) {
    Engine & e = State();
    e.quality = quality;
    e.preset = PRESETS[quality];
}

// The device and the engine start with the defaults.
struct Defaults {
    // Runs during static initialisation, so State() has to be usable before main starts.
    Defaults() {
        ApplyQuality(2);
        const int32_t volume = SndMilliBelFromVolume(DEFAULT_CATEGORY_VOLUME);
        std::fill(std::begin(State().categoryVolume), std::end(State().categoryVolume), volume);
    }
};
const Defaults s_defaults;

// Mode 0 is hardware with enough 2-D channels, 1 hardware with too few, 2 software. Software mode
// also turns EAX off.
void ApplyHardwareMode() {
    Engine & e = State();
    if (e.hardware) {
        e.voiceMode = e.device->Get2DChannelCount() >= MIN_HARDWARE_2D_CHANNELS ? 0 : 1;
    } else {
        e.voiceMode = 2;
        SndSetEax(0);
    }
}

// In mode 0 the device can lower the limit: quality 2 allows 44, but 32 3-D channels make it 32.
// Mode 1 takes the smallest count, 28, whatever the quality.
uint32_t ComputeVoiceLimit() {
    Engine & e = State();
    switch (e.voiceMode) {
    case 0:
        return std::min(VOICE_COUNTS[e.quality], e.device->Get3DChannelCount());
    case 1:
        return VOICE_COUNTS[0];
    default:
        return VOICE_COUNTS[e.quality];
    }
}

void ResetListener() {
    Engine & e = State();
    e.listenerPosition = {0, 0, 0};
    e.listenerFront = {0, 1, 0};
}

// Measured from the fade's start, so an empty fade, and one that ended before the clock moved
// half its range, count as ended.
bool FadeEnded(const Category & category, uint32_t now) {
    // Both differences are unsigned, so a fade may cross the clock's wrap. From 1000 to 1500, a
    // clock of 1250 gives 250 against 500, still running; 1500 gives 500, ended.
    return now - category.fadeStartMs >= category.fadeEndMs - category.fadeStartMs;
}

// Halfway through a fade from 1.0 to 0.2 this gives 0.6. A category that isn't dirty is at its
// target, whatever its old times say.
float CategoryLevel(const Category & category, uint32_t now) {
    if (!category.dirty || FadeEnded(category, now))
        return category.fadeTarget;
    const float t = float(now - category.fadeStartMs) / float(category.fadeEndMs - category.fadeStartMs);
    return std::clamp(category.fadeStart + (category.fadeTarget - category.fadeStart) * t, 0.0f, 1.0f);
}

void ResetCategoryFades() {
    for (uint32_t i = 0; i < SND_VOLUME_CATEGORIES; ++i)
        SndFadeCategory(i, 0, 1.0f);
}

void UpdateCategoryFades() {
    Engine & e = State();
    // Fades move in steps of the preset's interval, not each frame. Dirty marks stay set, so
    // nothing is lost by waiting.
    if (e.nowMs - e.lastFadeMs < uint32_t(e.preset.updateIntervalMs))
        return;
    e.lastFadeMs = e.nowMs;
    for (uint32_t index = 0; index < SND_VOLUME_CATEGORIES; ++index) {
        Category & category = e.categories[index];
        if (!category.dirty)
            continue;
        const float level = CategoryLevel(category, e.nowMs);
        // Master volume and fade level multiply before the conversion: 0.5 and 0.8 give the
        // attenuation of 0.4.
        category.attenuation = SndMilliBelFromVolume(std::clamp(category.master * level, 0.0f, 1.0f));
        if (FadeEnded(category, e.nowMs)) {
            // Emptied, so it stays ended when the clock comes round again.
            category.fadeStartMs = category.fadeEndMs;
            category.dirty = 0;
        }
        // After the new attenuation is stored, because sounds and music read it back when they
        // recompute.
        SndSoundsCategoryChanged(index);
        SndMusicOnCategory(index);
    }
}

// Adds up millibels: category -500, volume -300 and key -200 give -1000. An inactive application
// is silent unless background sound is on.
int32_t EffectiveAttenuation(const SndPlayParams & params, int32_t keyVolume) {
    const Engine & e = State();
    if (!e.appActive && !e.background)
        return SILENT;
    // The first term is widened, so the whole sum runs in 64 bits and cannot overflow before the
    // clamp.
    const int64_t level = int64_t(SndGetCategoryAttenuation(params.flags & SND_FLAG_CATEGORY_MASK)) +
                          params.handleVolume + params.volume + keyVolume;
    return int32_t(std::clamp<int64_t>(level, SILENT, 0));
}

bool SetOption(int32_t & option, int32_t flag) {
    const bool changed = option != flag;
    option = flag;
    return changed;
}

} // namespace ISnd

void SndSetQuality(int32_t quality) {
    // Keeps the table index in range: -1 becomes 0 and 7 becomes 4.
    quality = quality <= 0 ? 0 : quality > 3 ? 4 : quality;
    if (quality == ISnd::State().quality)
        return;
    ISnd::ApplyQuality(quality);
    ISnd::State().voiceLimit = ISnd::ComputeVoiceLimit();
}

int32_t SndGetQuality() {
    return ISnd::State().quality;
}

// Refers to the live copy, which the next quality change overwrites in place.
const SndQualityPreset & SndGetQualityPreset() {
    return ISnd::State().preset;
}

int32_t SndGetDecodeSteps() {
    return ISnd::PRESETS[ISnd::State().quality].decodeSteps;
}

uint32_t SndGetVoiceLimit() {
    return ISnd::State().voiceLimit;
}

uint32_t SndGetVoiceMode() {
    return ISnd::State().voiceMode;
}

void SndSetHardwareSound(int32_t flag) {
    const bool changed = ISnd::SetOption(ISnd::State().hardware, flag);
    // The mode comes first, as the voice limit depends on it. Both are redone even when the flag
    // is unchanged, but the device restarts only on a change.
    ISnd::ApplyHardwareMode();
    ISnd::State().voiceLimit = ISnd::ComputeVoiceLimit();
    if (changed && !SndIsNullDevice())
        SndReinitialize();
}

int32_t SndGetHardwareSound() {
    return ISnd::State().hardware;
}

void SndSetForceStereo(int32_t flag) {
    if (ISnd::SetOption(ISnd::State().forceStereo, flag) && !SndIsNullDevice())
        SndReinitialize();
}

int32_t SndGetForceStereo() {
    return ISnd::State().forceStereo;
}

// Reverb is reset only when EAX goes from on to off; turning it off twice does nothing more.
void SndSetEax(int32_t flag) {
    const int32_t was = std::exchange(ISnd::State().eax, flag);
    if (was && !flag)
        SndReverbReset();
}

int32_t SndGetEax() {
    return ISnd::State().eax;
}

void SndSetOptionFlag(int32_t flag) {
    ISnd::State().background = flag;
}

int32_t SndGetOptionFlag() {
    return ISnd::State().background;
}

void SndSetAppActive(uint32_t active) {
    SND_TRACE("SndSetAppActive(%u)", active);
    ISnd::State().appActive = active;
    // EffectiveAttenuation reads the active flag, so each level has to be worked out again for the
    // change to be heard.
    SndSoundsRecomputeAll();
    SndMusicOnCategory(SND_CATEGORY_MUSIC);
}

void SndResetOptions() {
    SndSetOptionFlag(0);
    SndSetHardwareSound(0);
    SndSetEax(0);
    SndSetQuality(2);
    SndSetForceStereo(0);
    for (uint32_t i = 0; i < SND_VOLUME_CATEGORIES; ++i)
        SndSetCategoryVolume(i, ISnd::DEFAULT_CATEGORY_VOLUME);
}

bool SndHasManyChannels() {
    return SndGetDevice()->Get3DChannelCount() > 15;
}

bool SndHasEax() {
    return SndGetDevice()->GetEaxLevel() != 0;
}

uint32_t SndGetSpeakerMode() {
    return SndGetDevice()->GetSpeakerMode();
}

void SndSet3DParams(float rolloff, float minFactor, float maxFactor, float defaultScale) {
    ASSERT(rolloff >= 0.0f && rolloff <= 10.0f);
    ISnd::Engine & e = ISnd::State();
    e.reselect = true;
    e.rolloff = rolloff;
    e.minFactor = minFactor;
    e.maxFactor = maxFactor;
    e.defaultScale = defaultScale;
    // Kept squared, in the form a squared distance can be compared with: a factor of 10 and a
    // scale of 5 give 2500.
    const float range = maxFactor * defaultScale;
    e.audibleRangeSq = range * range;
    e.device->SetRolloffFactor(rolloff, minFactor, maxFactor, defaultScale);
}

// Measured against the last stored listener, not the last one passed in, so slow drift adds up
// until it counts. The move threshold is a squared distance, and the dot product is the cosine of
// the turn only for unit vectors.
void SndSetListener(const Vec3 & position, const Vec3 & front) {
    ISnd::Engine & e = ISnd::State();
    e.listenerSet = true;
    const float dx = position.x - e.listenerPosition.x;
    const float dy = position.y - e.listenerPosition.y;
    const float dz = position.z - e.listenerPosition.z;
    const float dot = front.x * e.listenerFront.x + front.y * e.listenerFront.y + front.z * e.listenerFront.z;
    // A reversal counts as no turn.
    if (dx * dx + dy * dy + dz * dz > e.preset.moveThreshold || std::abs(dot) < e.preset.turnThreshold) {
        e.listenerPosition = position;
        e.listenerFront = front;
    }
}

// Only marks the categories; the next UpdateCategoryFades applies it. A category with no fade
// running keeps its target level, since its emptied fade counts as ended.
void SndSetMasterVolume(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    for (ISnd::Category & category : ISnd::State().categories) {
        category.master = volume;
        category.dirty = 1;
    }
}

void SndSetCategoryVolume(uint32_t index, float volume) {
    ASSERT(index < SND_VOLUME_CATEGORIES);
    const int32_t level = SndMilliBelFromVolume(std::clamp(volume, 0.0f, 1.0f));
    // Compared in millibels, so a volume that converts to the same level triggers no recomputing.
    if (level == ISnd::State().categoryVolume[index])
        return;
    ISnd::State().categoryVolume[index] = level;
    SndSoundsCategoryChanged(index);
    SndMusicOnCategory(index);
}

float SndGetCategoryVolume(uint32_t index) {
    ASSERT(index < SND_VOLUME_CATEGORIES);
    return std::clamp(SndVolumeFromMilliBel(ISnd::State().categoryVolume[index]), 0.0f, 1.0f);
}

// The fade and master part plus the option's volume. The sum is not clamped here;
// EffectiveAttenuation does that.
int32_t SndGetCategoryAttenuation(uint32_t index) {
    ASSERT(index < SND_VOLUME_CATEGORIES);
    return ISnd::State().categories[index].attenuation + ISnd::State().categoryVolume[index];
}

void SndFadeCategory(uint32_t index, uint32_t durationMs, float level) {
    ASSERT(index < SND_VOLUME_CATEGORIES);
    ASSERT(level >= 0.0f && level <= 1.0f);
    ISnd::Engine & e = ISnd::State();
    ISnd::Category & category = e.categories[index];
    // Read before the fields below are overwritten, so a new fade takes over from the level the
    // old one had reached, without a jump.
    category.fadeStart = ISnd::CategoryLevel(category, e.nowMs);
    category.fadeTarget = level;
    category.fadeStartMs = e.nowMs;
    category.fadeEndMs = e.nowMs + durationMs;
    category.dirty = 1;
}

void SndResetCategoryFades() {
    ISnd::ResetCategoryFades();
}

#ifdef OV_DEV
namespace ISnd {
// Packs the first two characters, the first in the low half: "ab" gives 0x00620061. The second is
// read only when the first isn't the terminator, so an empty name gives 0.
uint32_t NameWord(const wchar_t name[]) {
    return name[0] ? uint32_t(name[0]) | uint32_t(name[1]) << 16 : 0;
}
} // namespace ISnd
#endif
