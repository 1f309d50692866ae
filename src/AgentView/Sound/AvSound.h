// The agent view's sounds: footsteps, hits with their crowd, swings, the sounds named in an
// agent's model and a few fixed ones, each played at a world point through the sound engine.
// `own` marks a sound of an agent the caller plays for the player (flag 0x2000).
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Const/ConstView.h"
#include "Engine/Model/Model.h"
#include "Engine/Sound/Snd.h"

#include <cstdint>

// Hit kinds 0-14: 0 takes the model's own sounds first, 1-7 have a row of the agent sound table,
// 8-14 only a fallback.
constexpr uint32_t AV_SOUND_KINDS = 15;
constexpr uint32_t AV_SOUND_VARIANTS = CONST_SOUND_VARIANTS;  // variant bits 0x1 ... 0x200
// Model sound keys: the impact and damage table and the action table.
constexpr uint32_t AV_SOUND_IMPACT_KEYS = CONST_SOUND_IMPACT_KEYS;
constexpr uint32_t AV_SOUND_ACTION_KEYS = CONST_SOUND_ACTION_KEYS;

void     AvSoundInit();
void     AvSoundShutdown();

// Step 0 or 1 on the ground bits 0x20, 0x2, 0x200 or 0x40 (the first set decides).
void     AvSoundPlayFootstep(uint32_t step, uint32_t ground, const Vec3 & point, bool own);
void     AvSoundPlayHit(HModel model, uint32_t kind, uint32_t variants, const Vec3 & point, float range,
                        bool critical, bool fatal, bool own);
// The swing of a blow from `from` to `to` lasting `length` seconds.
void     AvSoundPlayWhoosh(const Vec3 & from, const Vec3 & to, float length, bool own);
// The model's sound of impact key `index` (0 projectiles, 2-4 damage).
void     AvSoundPlayKey(HModel model, uint32_t index, const Vec3 & point, bool own);
// The model's action sound of entry index + 2 (a - 1) + 20 (b - 1); a = 0 counts as 2.
void     AvSoundPlayTableKey(HModel model, uint32_t index, uint32_t a, uint32_t b, const Vec3 & point, bool own);
void     AvSoundPlayFixed(uint32_t index, const Vec3 & point, bool own);
// The caller closes the handle (null when nothing plays).
HSound   AvSoundPlayNamed(const wchar_t name[], const Vec3 & point, bool own);
// The sound of an archive file.
void     AvSoundPlayFile(uint32_t file, const Vec3 & point, bool own);
void     AvSoundPlayWithParams(uint32_t a, uint32_t b, uint32_t c, const Vec3 & point, bool own);
// The hit kind of a damage type.
uint32_t AvSoundKindOfType(uint32_t type);
// One of the mask's set bits at random; the mask must not be empty.
uint32_t AvSoundRandomBit(uint32_t mask);

// Hits counted within the last window on the agent-view clock, in four buckets.
struct AvSoundRateWindow {
    uint32_t counts[4];
    float    bucket;    // seconds
    float    inverse;   // 1 / bucket
    double   start;     // of the oldest bucket
    uint32_t oldest;
    uint32_t total;
};
void     AvSoundRateInit(AvSoundRateWindow * window, float seconds);
void     AvSoundRateTick(AvSoundRateWindow * window, double now);

// The names of the agent sound table and the fixed sounds: two units and a terminating 0; null
// where the table has none.
const wchar_t * AvSoundTableName(uint32_t kind, uint32_t bit);
const wchar_t * AvSoundCrowdName(uint32_t kind);
const wchar_t * AvSoundFallbackName(uint32_t kind);
const wchar_t * AvSoundFootstepName(uint32_t step, uint32_t ground);
extern const wchar_t AV_SOUND_SWING[3];
extern const wchar_t AV_SOUND_FIXED[3];
extern const wchar_t AV_SOUND_PARAMS[3];
void     AvSoundTableBuild();
void     AvSoundTableFree();

#ifdef OV_DEV
// Test seam: the hits the window holds.
uint32_t AvSoundDevWindowTotal();
#endif
