/*
 * Flies projectile models along arcs that are worked out once, at launch. AvProjLaunch checks the
 * request, creates the model and has SolveArc find a velocity and a gravity that reach the target
 * on time and try to clear the terrain. AvProjDraw then computes each position directly from the
 * elapsed time, so frame length adds no drift, and on landing reports the impact through a hook.
 * Landed records go to a free list for later launches, and AvProjShutdown deletes them.
 */
#include "AgentView/Effects/AvProj.h"
#include "AgentView/Sound/AvSound.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/List.h"
#include "Engine/Map/Map.h"

#include <cmath>
#include <vector>

// The flight is z(t) = start.z + velocity.z * t + gravity * t * t. There is no factor of one half,
// so gravity is half the downward acceleration.
struct AvProjectile {
    HModel    model = nullptr;
    Vec3      start = {};
    Vec3      target = {};
    float     duration = 0.0f;
    Vec3      velocity = {};
    uint32_t  flags = 0;
    float     elapsed = 0.0f;
    float     gravity = 0.0f;
    // 0 means no streak.
    uint32_t  streak = 0;
    CListLink link;
};

namespace IAvProj {

constexpr float    GRAVITY = 720.0f;
constexpr float    GRAVITY_MAX = 7200.0f;
constexpr float    VZ_MAX = 5000.0f;
// Squares of 5000 and 12, the limits of the horizontal distance.
constexpr float    RANGE_MAX_SQ = 25000000.0f;
constexpr float    RANGE_MIN_SQ = 144.0f;
constexpr float    RAISE_AFTER = 0.25f;
constexpr uint32_t FLIGHT_SEQUENCE = 0xF60D3909;
constexpr uint32_t CREATE_MODE = 2;
constexpr uint32_t PLAY_MODE = 6;

TList<AvProjectile> s_active{&AvProjectile::link};
TList<AvProjectile> s_free{&AvProjectile::link};
// Scratch for SolveArc, kept between launches so that its memory is reused. Its contents last only
// for one call.
std::vector<Vec3>   s_profile;
AvProjHooks         s_hooks;

bool Finite(const Vec3 & v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Length(const Vec3 & v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3 Scaled(const Vec3 & v, float f) {
    return {v.x * f, v.y * f, v.z * f};
}

bool SolveArc(AvProjectile * p) {
    const Vec3 & a = p->start;
    const Vec3 & b = p->target;
    const float T = p->duration;
    // Holds for calls from AvProjLaunch, which has already refused targets less than 12 away
    // horizontally.
    ASSERT(a.x != b.x || a.y != b.y || a.z != b.z);
    if (!MapQueryTerrainLine({a.x, a.y}, {b.x, b.y}, &s_profile) || s_profile.empty())
        return false;
    // Each sample is rewritten in place as x = horizontal distance from the start and z = height
    // relative to it, which reduces the problem to two dimensions.
    for (Vec3 & sample : s_profile) {
        const float dx = sample.x - a.x, dy = sample.y - a.y;
        sample = {std::sqrt(dx * dx + dy * dy), 0.0f, sample.z - a.z};
    }
    const Vec3 & last = s_profile.back();
    // The higher of target and ground (z grows downwards).
    const float h = std::min(b.z - a.z, last.z);
    const float s = last.x / T;
    if (!(s != 0.0f) || !std::isfinite(s))
        return false;
    float g = GRAVITY;
    // Follows from requiring height h at time T. With h = 0 and T = 1, vz is -720 and the arc
    // peaks at t = 0.5, 180 units up.
    float vz = h / T - T * g;
    if (T > RAISE_AFTER) {
        // The end samples are skipped, being the start and the landing point. Where the arc lies
        // below the ground, gravity is raised until it just touches that sample. With s = 100, T =
        // 1, h = 0 and ground at -200 after 50 units, the arc is at -180; f is -2500, so g becomes
        // 800 and the arc passes through -200. More gravity lifts the whole arc between its ends,
        // so samples already cleared stay clear.
        for (size_t i = 1; i + 1 < s_profile.size(); ++i) {
            const float distance = s_profile[i].x, zb = s_profile[i].z;
            const float t = distance / s;
            const float f = T * distance * (distance - s * T);
            if (t * (t * g + vz) > zb && f != 0.0f) {
                g = std::min(s * (T * s * zb - distance * h) / f, GRAVITY_MAX);
                vz = h / T - T * g;
            }
        }
    }
    const float angle = std::atan2(b.y - a.y, b.x - a.x);
    p->velocity = {std::cos(angle) * s, std::sin(angle) * s, vz};
    p->gravity = g;
    // Long flights fail on the speed limit: level ground with T = 8 needs vz = -5760, beyond 5000.
    return (p->velocity.x != 0.0f || p->velocity.y != 0.0f) && std::fabs(g) <= GRAVITY_MAX &&
           std::fabs(vz) <= VZ_MAX;
}

Vec3 PositionAt(const AvProjectile * p, float t) {
    return {p->start.x + p->velocity.x * t, p->start.y + p->velocity.y * t,
            p->start.z + t * (p->gravity * t + p->velocity.z)};
}

// The record must be in no other list when it gets here; AvProjDraw and AvProjShutdown unlink it
// first.
void Retire(AvProjectile * p) {
    if (p->model)
        HandleClose(p->model);
    p->model = nullptr;
    ListLinkTail(&IAvProj::s_free, p);
}

// A unit vector, or the diagonal with a level-2 line when it has no length.
Vec3 Unit(const Vec3 & v) {
    const float length = Length(v);
    if (length == 0.0f || !std::isfinite(length)) {
        AvLogPrintf(2, L"Projectile forward: (%g,%g,%g)", double(v.x), double(v.y), double(v.z));
        return {0.57735f, 0.57735f, 0.57735f};
    }
    return Scaled(v, 1.0f / length);
}

void Orient(AvProjectile * p) {
    const float t = p->elapsed;
    // The direction of flight is the derivative of the position, hence the factor 2 on gravity.
    Vec3 forward = Unit({p->velocity.x, p->velocity.y, 2.0f * p->gravity * t + p->velocity.z});
    if (p->flags & AV_PROJ_FACE_BACK)
        forward = Scaled(forward, -1.0f);
    ASSERT(Finite(forward));
    // Perpendicular to forward, as their dot product cancels to 0, with z at or below 0, which is
    // upwards. It would vanish only in vertical flight, and SolveArc refuses an arc without
    // horizontal speed.
    const Vec3 up = Unit({forward.x * forward.z, forward.y * forward.z,
                          -(forward.x * forward.x + forward.y * forward.y)});
    ModelSetPosition(p->model, PositionAt(p, t), forward, up);
}

} // namespace IAvProj

AvProjectile * AvProjLaunch(uint32_t modelFile, const Vec3 & start, const Vec3 & target, float duration,
                            uint32_t flags) {
    using namespace IAvProj;
    if (!Finite(start) || !Finite(target) || !std::isfinite(duration) || !(duration > 0.0f)) {
        AvLogPrintf(2, L"Projectile refused: start, target or flight time out of range");
        return nullptr;
    }
    const float dx = target.x - start.x, dy = target.y - start.y;
    const float squared = dx * dx + dy * dy;
    if (squared > RANGE_MAX_SQ || squared < RANGE_MIN_SQ)
        return nullptr;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(modelFile, name);
    HModel model = ModelCreate(name, start, CREATE_MODE, nullptr);
    if (!model)
        return nullptr;
    // A model that isn't loaded yet is not waited for; the launch is dropped.
    if (!ModelIsLoaded(model)) {
        HandleClose(model);
        return nullptr;
    }
    AvProjectile * p = s_free.Head();
    if (p)
        ListUnlink(&p->link);
    else
        p = new AvProjectile;
    // A reused record is reset here except for velocity and gravity, which SolveArc writes on
    // success.
    p->model = model;
    p->start = start;
    p->target = target;
    p->duration = duration;
    p->flags = flags;
    p->elapsed = 0.0f;
    p->streak = 0;
    if (!SolveArc(p)) {
        // Also closes the model, and the record stays available for the next launch.
        Retire(p);
        return nullptr;
    }
    ModelPlaySequence(model, FLIGHT_SEQUENCE, PLAY_MODE);
    ListLinkTail(&s_active, p);
    // The pointer is good until the projectile lands; AvProjDraw then retires the record, and a
    // later launch may reuse it.
    return p;
}

void AvProjSetStreak(AvProjectile * projectile, uint32_t streak) {
    ASSERT(projectile);
    ASSERT(streak < AV_PROJ_STREAK_KINDS);
    projectile->streak = streak;
}

void AvProjDraw(ModelRenderList * models, float elapsed) {
    using namespace IAvProj;
    if (!std::isfinite(elapsed) || elapsed < 0.0f)
        elapsed = 0.0f;
    AvProjectile * next = nullptr;
    for (AvProjectile * p = s_active.Head(); p; p = next) {
        // Fetched early because Retire moves p into the free list.
        next = s_active.Next(p);
        const float previous = p->elapsed;
        p->elapsed += elapsed;
        if (p->elapsed <= p->duration) {
            Orient(p);
            ModelAnimate(p->model, models, elapsed, 0);
            // Only a projectile whose clock still stood at 0 gets its streak, so AvProjSetStreak
            // has to be called before the first draw that advances it. The hook is given the
            // flight time left.
            if (previous == 0.0f && p->streak && s_hooks.attachStreak)
                s_hooks.attachStreak(p->model, p->streak, std::max(p->duration - p->elapsed, 0.0f));
            continue;
        }
        // A landing noticed 1.0 or more too late, after a long frame, makes no sound. The point is
        // taken at the duration, not at the elapsed time, which would lie beyond the target. The
        // hook runs before Retire closes the model.
        if (p->elapsed - p->duration < 1.0f) {
            const Vec3 at = PositionAt(p, p->duration);
            if (s_hooks.impactSound)
                s_hooks.impactSound(p->model, at);
        }
        ListUnlink(&p->link);
        Retire(p);
    }
}

void AvProjShutdown() {
    using namespace IAvProj;
    // Projectiles still in flight are retired without an impact sound, then deleted with the rest
    // below.
    while (AvProjectile * p = s_active.Head()) {
        ListUnlink(&p->link);
        Retire(p);
    }
    // Relies on the record's link leaving the list when it is destroyed, which is what brings up
    // the next head.
    while (AvProjectile * p = s_free.Head())
        delete p;
    s_profile.clear();
    s_profile.shrink_to_fit();
}

size_t AvProjActive() {
    size_t count = 0;
    for (AvProjectile * p = IAvProj::s_active.Head(); p; p = IAvProj::s_active.Next(p))
        ++count;
    return count;
}

bool AvProjGetArc(const AvProjectile * projectile, AvProjArc * out) {
    ASSERT(projectile && out);
    *out = {projectile->velocity, projectile->gravity};
    return true;
}

void AvProjPlayImpactSound(HModel model, const Vec3 & point) {
    AvSoundPlayKey(model, 0, point, false);
}

// Replaces the whole set. AvProjDraw tests each hook before calling it, so a null one turns that
// effect off.
void AvProjSetHooks(const AvProjHooks & hooks) {
    IAvProj::s_hooks = hooks;
}
