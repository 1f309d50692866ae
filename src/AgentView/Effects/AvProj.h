// Projectiles: models flown on a ballistic arc from one point to another in a given time, raised
// over the terrain between, with an impact sound at the end.
#pragma once
#include "AgentView/Ground/AvStreak.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/Model.h"

#include <cstdint>

struct AvProjectile;

constexpr uint32_t AV_PROJ_FACE_BACK = 0x1;  // the model faces against its flight
constexpr uint32_t AV_PROJ_STREAK_KINDS = 12;

// Null when it cannot fly: see the arc's rules; nothing is left behind then.
AvProjectile * AvProjLaunch(uint32_t modelFile, const Vec3 & start, const Vec3 & target, float duration,
                            uint32_t flags);
// Kind 1-11 (0 none), attached on the first frame.
void           AvProjSetStreak(AvProjectile * projectile, uint32_t streak);
void           AvProjDraw(ModelRenderList * models, float elapsed);
void           AvProjShutdown();
size_t         AvProjActive();

// The flight of a launched projectile: position start + (vx t, vy t, t (g t + vz)).
struct AvProjArc {
    Vec3  velocity;  // vx, vy and the vertical start term vz
    float gravity;
};
bool           AvProjGetArc(const AvProjectile * projectile, AvProjArc * out);

// The arrival's sound: the model's impact sound of the agent sounds (key 0).
void           AvProjPlayImpactSound(HModel model, const Vec3 & point);
// The impact sound and the streak of the flight; tests may set either to null (then none).
struct AvProjHooks {
    void (*impactSound)(HModel model, const Vec3 & point) = AvProjPlayImpactSound;
    void (*attachStreak)(HModel model, uint32_t streak, float seconds) = AvStreakAttach;
};
void           AvProjSetHooks(const AvProjHooks & hooks);
