// The environment level that scripts fade, and each voice's send record: room sends from its
// category, occlusion from sight tests between the listener and the sound.
#include "Base/rtl/Rand.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndReverb.h"

#include <algorithm>
#include <cmath>

namespace ISnd {

// Works out how muffled each voice is and how much of it goes to the room. SndEnvFade starts a
// fade of one level shared by all voices, and SndReverbFrame moves it on and opens a new allowance
// of sight tests, so it has to run once a frame. SndVoiceEnvUpdate then tests the line from the
// listener to a voice at intervals, eases its occlusion toward the result, and takes the quieter
// of that and the shared level. Levels are faded as linear values and stored in hundredths of a
// decibel.
constexpr SndVoiceEnvProps VOICE_ENV_MIN = {-10000, -10000, -10000, -10000, 0.0f, -10000,
                                            0.0f,   0.0f,   -10000, 0.0f,   -10000, 0.0f};
constexpr SndVoiceEnvProps VOICE_ENV_MAX = {1000, 0, 1000, 0, 10.0f, 0, 10.0f, 1.0f, 0, 1.0f, 0, 1.0f};
constexpr SndVoiceEnvProps VOICE_ENV_DEFAULT = {0, 0, 0, 0, 0.0f, 0, 1.5f, 0.25f, 0, 0.25f, 0, 1.0f};
constexpr int32_t SILENT = -10000;

// The listener's ears for sight tests stand this far above its position (z points down).
constexpr float EAR_HEIGHT = 120.0f;
// Nearer voices (squared distance) are never occluded.
constexpr float NEAR_SQ = 240.0f * 240.0f;
// Below this quality setting no sight tests are made.
constexpr int32_t  MIN_QUALITY = 3;
constexpr uint32_t SIGHT_FLAGS = 0x1C;
// A hit at 0.5 of the way blocks the sound; one at 0.8 does not.
constexpr float    BLOCKING_FRACTION = 0.75f;
// Repeated tests per frame; a voice's first test is never held back.
constexpr uint32_t REPEATS_PER_FRAME = 3;
// A random extra of up to the spread is added, so voices that started together do not keep testing
// in the same frame.
constexpr int32_t  RETEST_MS = 1500;
constexpr int32_t  RETEST_SPREAD_MS = 500;
// A blocked sound is muffled to 0.4 near by, 0.2 from about 5995 units (squared distance scale).
constexpr float BLOCKED_NEAR = 0.4f;
constexpr float BLOCKED_FAR_DROP = 0.2f;
constexpr float BLOCKED_DISTANCE_SCALE = 2.7822294e-8f;
// At this rate going from clear (1.0) to blocked near by (0.4) takes 1.2 seconds.
constexpr float LEVEL_PER_SEC = 0.5f;

// Start and target are linear. The times matter only while fading is set.
struct EnvLevel {
    float    start = 1.0f;
    float    target = 1.0f;
    uint32_t startMs = 0;
    uint32_t endMs = 0;
    bool     fading = false;
    int32_t  level = 0;  // mB
};

struct VoiceEnvs {
    EnvLevel envLevel;
    uint32_t testsThisFrame = 0;
};

VoiceEnvs & VoiceEnvState() {
    static VoiceEnvs s_voiceEnvs;
    return s_voiceEnvs;
}

// The clamp keeps rounding in a fade from breaking the 0 to 1 range that the conversion asserts.
int32_t MilliBels(float level) {
    return SndMilliBelFromVolume(std::clamp(level, 0.0f, 1.0f));
}

// The occlusion a sight test finds: none, or more the farther the sound.
float OcclusionTarget(const Vec3 & ears, const Vec3 & position, float distanceSq, uint32_t * tests) {
    // Starts at 1 so that a query that leaves it alone counts as clear.
    float fraction = 1.0f;
    const bool blocked = MapQueryLineOfSight(ears, position, SIGHT_FLAGS, &fraction) && fraction < BLOCKING_FRACTION;
    ++*tests;
    if (!blocked)
        return 1.0f;
    const float x = distanceSq * BLOCKED_DISTANCE_SCALE;
    // At 3000 units x is about 0.25, which gives 0.4 - 0.2 * 0.25 = 0.35.
    return x <= 0.0f ? BLOCKED_NEAR : BLOCKED_NEAR - BLOCKED_FAR_DROP * std::min(x, 1.0f);
}

template <class T>
void Clamp(T & value, T low, T high) {
    value = std::clamp(value, low, high);
}

} // namespace ISnd

void SndEnvFade(float level, uint32_t ms) {
    ISnd::EnvLevel & f = ISnd::VoiceEnvState().envLevel;
    // Starts from the level reached so far, so a fade that replaces a running one does not jump.
    f.start = SndVolumeFromMilliBel(f.level);
    f.target = std::clamp(level, 0.0f, 1.0f);
    f.startMs = SndGetTimeMs();
    f.endMs = f.startMs + ms;
    // A fade of no length is applied at once below, which also keeps SndReverbFrame from dividing
    // by zero.
    f.fading = ms != 0;
    if (!f.fading)
        f.level = ISnd::MilliBels(f.target);
}

void SndReverbFrame() {
    ISnd::VoiceEnvs & v = ISnd::VoiceEnvState();
    v.testsThisFrame = 0;
    ISnd::EnvLevel & f = v.envLevel;
    if (!f.fading)
        return;
    const uint32_t now = SndGetTimeMs();
    // The signed difference holds when the millisecond clock wraps.
    if (int32_t(now - f.endMs) >= 0) {
        f.level = ISnd::MilliBels(f.target);
        f.fading = false;
        return;
    }
    // A fade from 1.0 to 0.5 over 1000 ms has t = 0.25 after 250 ms, a linear level of 0.875 and a
    // stored one of -115.
    const float t = float(now - f.startMs) / float(f.endMs - f.startMs);
    f.level = ISnd::MilliBels(f.start + (f.target - f.start) * t);
}

void SndVoiceEnvDefaults(SndVoiceEnvProps * props) {
    *props = ISnd::VOICE_ENV_DEFAULT;
}

void SndVoiceEnvUpdate(const Vec3 & position, int32_t effects, SndVoiceEnvProps * props, float * nextTestSec,
                       float * target) {
    using namespace ISnd;
    VoiceEnvs & v = VoiceEnvState();
    const bool eax = SndGetEax() != 0;
    props->room = props->roomHF = eax ? effects : SILENT;
    // Last update's result, which already has the shared level in it.
    const float current = SndVolumeFromMilliBel(props->occlusion);
    // Zero means no sight test has been made. It stays zero while tests are skipped, so such a
    // voice takes its target directly instead of easing.
    const bool first = *nextTestSec == 0.0f;
    const float now = SndGetTimeSec();
    if (now >= *nextTestSec) {
        Vec3 ears = State().listenerPosition;
        ears.z -= EAR_HEIGHT;
        const float dx = position.x - ears.x, dy = position.y - ears.y, dz = position.z - ears.z;
        const float distanceSq = dx * dx + dy * dy + dz * dz;
        // The next test time is left alone on this path, so the conditions are looked at again on
        // the next update. A first test ignores the limit but is still counted against it.
        if (!MapIsOpen() || !eax || distanceSq <= NEAR_SQ || SndGetQuality() < MIN_QUALITY ||
            (v.testsThisFrame >= REPEATS_PER_FRAME && !first)) {
            *target = 1.0f;
        } else {
            *target = OcclusionTarget(ears, position, distanceSq, &v.testsThisFrame);
            *nextTestSec = now + float(RETEST_MS + RandRange(0, RETEST_SPREAD_MS)) * 0.001f;
        }
    }
    float level = *target;
    if (!first) {
        // With a frame of 0.05 seconds the level moves by at most 0.025.
        const float step = LEVEL_PER_SEC * SndGetFrameSec();
        level = std::clamp(*target, current - step, current + step);
    }
    props->occlusion = std::min(MilliBels(level), v.envLevel.level);
    const SndVoiceEnvProps & lo = VOICE_ENV_MIN;
    const SndVoiceEnvProps & hi = VOICE_ENV_MAX;
    Clamp(props->direct, lo.direct, hi.direct);
    Clamp(props->directHF, lo.directHF, hi.directHF);
    Clamp(props->room, lo.room, hi.room);
    Clamp(props->roomHF, lo.roomHF, hi.roomHF);
    Clamp(props->roomRolloff, lo.roomRolloff, hi.roomRolloff);
    Clamp(props->obstruction, lo.obstruction, hi.obstruction);
    // The occlusion room ratio is left as it is.
    Clamp(props->obstructionLFRatio, lo.obstructionLFRatio, hi.obstructionLFRatio);
    Clamp(props->occlusion, lo.occlusion, hi.occlusion);
    Clamp(props->occlusionLFRatio, lo.occlusionLFRatio, hi.occlusionLFRatio);
    Clamp(props->exclusion, lo.exclusion, hi.exclusion);
    Clamp(props->exclusionLFRatio, lo.exclusionLFRatio, hi.exclusionLFRatio);
}
