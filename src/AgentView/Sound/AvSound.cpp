// Playing the agent sounds: the choice of a sound file (fixed tables, the agent's model, a random
// variant), the gate of the sound quality and the script values sent with a sound.
#include "AgentView/Sound/AvSound.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Rand.h"
#include "Const/ConstView.h"
#include "Engine/Model/MdlQuery.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace IAvSound {

constexpr uint32_t FLAGS_MODEL = 0x41;   // category 1, no handle
constexpr uint32_t FLAGS_PLAY = 0x1;    // category 1
constexpr uint32_t FLAG_OWN = 0x2000;
constexpr uint32_t COMMON_KEY = 0x371374D6;
constexpr float    HIT_WINDOW_SECONDS = 6.0f;
constexpr uint32_t CROWD_HITS = 16;
constexpr uint32_t CROWD_ODDS = 6;
constexpr uint32_t KEY_CRITICAL = 0xD2064289;
constexpr uint32_t KEY_FATAL = 0xD204D98E;
constexpr uint32_t KEY_SWING_LENGTH = 0xF604410C;
constexpr uint32_t KEY_PARAM_A = 0x590BA63D;
constexpr uint32_t KEY_PARAM_C = 0x590BC47E;
constexpr uint32_t KEY_PARAM_B_BIT = 0x590BC668;
constexpr uint32_t FOOTSTEP_QUALITY = 1;      // below: no footsteps at all
constexpr uint32_t OTHERS_FOOTSTEP_QUALITY = 2;  // below: only the own footsteps
constexpr float    SWING_POINT = 0.9f;
constexpr double   SWING_SHORTEST_MS = 100.0;

AvSoundRateWindow    s_window;
std::vector<std::wstring> s_scratch;

uint32_t Flags(uint32_t base, bool own) {
    return own ? base | FLAG_OWN : base;
}

bool Finite(const Vec3 & p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

struct ScriptValue {
    uint32_t key;
    uint32_t value;
};

// Plays and lets the sound finish on its own; the script values go with it.
void PlayAndRelease(const wchar_t name[], uint32_t flags, const Vec3 & point, float range,
                    const ScriptValue * values = nullptr, size_t count = 0) {
    HSound sound = SndPlayAt(name, flags, point, range);
    if (!sound)
        return;
    for (size_t i = 0; i < count; ++i)
        SndScriptSend(sound, values[i].key, values[i].value);
    SndRelease(sound);
    HandleClose(sound);
}

// One of the model's sounds under the key, at random among several; empty when none.
std::wstring AvSoundModelSound(HModel model, uint32_t key) {
    ASSERT(s_scratch.empty());
    if (!model || !ModelIsLoaded(model))
        return {};
    ModelGetSoundEvents(model, key, &s_scratch);
    std::wstring name;
    if (s_scratch.size() == 1)
        name = s_scratch[0];
    else if (s_scratch.size() > 1)
        name = s_scratch[RandUnsigned() % s_scratch.size()];
    s_scratch.clear();
    return name;
}

// The model sound of the key at the point with the model sound flags.
void PlayModelKey(HModel model, uint32_t key, const Vec3 & point, bool own) {
    if (!Finite(point))
        return;
    const std::wstring name = AvSoundModelSound(model, key);
    if (!name.empty())
        PlayAndRelease(name.c_str(), Flags(FLAGS_MODEL, own), point, 0.0f);
}

constexpr uint32_t VARIANT_BITS = (1u << CONST_SOUND_VARIANTS) - 1;

// Variant bit i's two keys and the common key, in the order they are tried.
std::wstring ModelHitSound(HModel model, uint32_t bit) {
    const ConstAgentSoundKeys & keys = *ConstGetAgentSoundKeys();
    const uint32_t i = uint32_t(std::countr_zero(bit));
    for (uint32_t key : {keys.variants[i][0], keys.variants[i][1], COMMON_KEY}) {
        std::wstring name = AvSoundModelSound(model, key);
        if (!name.empty())
            return name;
    }
    return {};
}

} // namespace IAvSound

void AvSoundInit() {
    AvSoundTableBuild();
    AvSoundRateInit(&IAvSound::s_window, IAvSound::HIT_WINDOW_SECONDS);
}

void AvSoundShutdown() {
    AvSoundTableFree();
    IAvSound::s_scratch = {};
}

void AvSoundPlayFootstep(uint32_t step, uint32_t ground, const Vec3 & point, bool own) {
    using namespace IAvSound;
    const int32_t quality = SndGetQuality();
    if (quality < int32_t(FOOTSTEP_QUALITY) || (quality < int32_t(OTHERS_FOOTSTEP_QUALITY) && !own))
        return;
    const wchar_t * name = AvSoundFootstepName(step, ground);
    if (name && Finite(point))
        PlayAndRelease(name, Flags(FLAGS_MODEL, own), point, 0.0f);
}

void AvSoundPlayHit(HModel model, uint32_t kind, uint32_t variants, const Vec3 & point, float range, bool critical,
                    bool fatal, bool own) {
    using namespace IAvSound;
    // Kinds and variants come from server effects and model content.
    if (kind >= AV_SOUND_KINDS) {
        AvLogPrintf(2, L"AvSoundPlayHit: kind %u refused", kind);
        return;
    }
    // Ten variant bits have sounds (the model's key rows and the table's columns); the armour
    // class of model content may carry others.
    variants &= VARIANT_BITS;
    if (!variants || !Finite(point) || !std::isfinite(range))
        return;
    AvSoundRateTick(&s_window, AvTriggersClock());
    if (s_window.total >= CROWD_HITS) {
        if (const wchar_t * crowd = AvSoundCrowdName(kind); crowd && RandUnsigned() % CROWD_ODDS == 0)
            PlayAndRelease(crowd, FLAGS_MODEL, point, range);
    }
    const uint32_t bit = AvSoundRandomBit(variants);
    std::wstring name;
    if (kind == 0) {
        name = ModelHitSound(model, bit);
        if (name.empty())
            kind = 3;
    }
    if (name.empty()) {
        const wchar_t * fixed = AvSoundTableName(kind, bit);
        if (!fixed)
            fixed = AvSoundFallbackName(kind);
        if (!fixed)
            return;
        name = fixed;
    }
    ScriptValue values[2];
    size_t count = 0;
    if (critical)
        values[count++] = {KEY_CRITICAL, 1};
    if (fatal)
        values[count++] = {KEY_FATAL, 1};
    PlayAndRelease(name.c_str(), Flags(FLAGS_PLAY, own), point, range, values, count);
}

void AvSoundPlayWhoosh(const Vec3 & from, const Vec3 & to, float length, bool own) {
    using namespace IAvSound;
    const Vec3 point = {from.x + SWING_POINT * (to.x - from.x), from.y + SWING_POINT * (to.y - from.y),
                        from.z + SWING_POINT * (to.z - from.z)};
    if (!Finite(point))
        return;
    // The length comes with an attack's timing from the server: anything odd is the shortest.
    const double ms = std::trunc((double(length) - 0.22) * 1000.0);
    const uint32_t value = ms >= SWING_SHORTEST_MS ? uint32_t(std::min(ms, 4294967295.0)) : uint32_t(SWING_SHORTEST_MS);
    const ScriptValue values[] = {{KEY_SWING_LENGTH, value}};
    PlayAndRelease(AV_SOUND_SWING, Flags(FLAGS_PLAY, own), point, 0.0f, values, std::size(values));
}

void AvSoundPlayKey(HModel model, uint32_t index, const Vec3 & point, bool own) {
    if (index >= AV_SOUND_IMPACT_KEYS) {
        AvLogPrintf(2, L"AvSoundPlayKey: index %u refused", index);
        return;
    }
    IAvSound::PlayModelKey(model, ConstGetAgentSoundKeys()->impact[index], point, own);
}

void AvSoundPlayTableKey(HModel model, uint32_t index, uint32_t a, uint32_t b, const Vec3 & point, bool own) {
    if (b == 0) {
        AvLogPrintf(2, L"AvSoundPlayTableKey: b 0 refused");
        return;
    }
    if (a == 0)
        a = 2;
    const uint64_t entry = uint64_t(index) + 2 * (uint64_t(a) - 1) + 20 * (uint64_t(b) - 1);
    if (entry >= AV_SOUND_ACTION_KEYS)
        return;
    IAvSound::PlayModelKey(model, ConstGetAgentSoundKeys()->actions[entry], point, own);
}

void AvSoundPlayFixed(uint32_t index, const Vec3 & point, bool own) {
    if (index != 0) {
        AvLogPrintf(2, L"AvSoundPlayFixed: index %u refused", index);
        return;
    }
    if (IAvSound::Finite(point))
        IAvSound::PlayAndRelease(AV_SOUND_FIXED, IAvSound::Flags(IAvSound::FLAGS_MODEL, own), point, 0.0f);
}

HSound AvSoundPlayNamed(const wchar_t name[], const Vec3 & point, bool own) {
    if (!name || !name[0] || !IAvSound::Finite(point))
        return nullptr;
    return SndPlayAt(name, IAvSound::Flags(IAvSound::FLAGS_PLAY, own), point, 0.0f);
}

void AvSoundPlayFile(uint32_t file, const Vec3 & point, bool own) {
    if (file < 1 || file > FILE_MAX_ID)
        return;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    if (HSound sound = AvSoundPlayNamed(name, point, own))
        HandleClose(sound);
}

void AvSoundPlayWithParams(uint32_t a, uint32_t b, uint32_t c, const Vec3 & point, bool own) {
    using namespace IAvSound;
    if (!Finite(point))
        return;
    // The index of b's highest set bit; none (b = 0) sends 0.
    const uint32_t high = b ? uint32_t(31 - std::countl_zero(b)) : 0;
    const ScriptValue values[] = {{KEY_PARAM_A, a}, {KEY_PARAM_C, c}, {KEY_PARAM_B_BIT, high}};
    PlayAndRelease(AV_SOUND_PARAMS, Flags(FLAGS_PLAY, own), point, 0.0f, values, std::size(values));
}

uint32_t AvSoundKindOfType(uint32_t type) {
    switch (type) {
    case 3: return 9;
    case 4: return 12;
    case 5: return 13;
    case 6: return 8;
    case 7:
    case 13: return 10;
    case 8: return 14;
    case 11: return 11;
    default: return 3;
    }
}

uint32_t AvSoundRandomBit(uint32_t mask) {
    ASSERT(mask);
    const uint32_t n = uint32_t(std::popcount(mask));
    uint32_t k = n < 2 ? 0 : RandUnsigned() % n;
    for (; k; --k)
        mask &= mask - 1;
    return mask & (~mask + 1);
}

#ifdef OV_DEV
uint32_t AvSoundDevWindowTotal() {
    return IAvSound::s_window.total;
}
#endif
