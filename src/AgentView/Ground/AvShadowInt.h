// What the shadow module's files share: the shadow object, the texture pool and the module state.
#pragma once
#include "AgentView/Ground/AvShadow.h"

#include <vector>

namespace IAvShadow {

class CShadow : public CRefCounted {
public:
    ~CShadow() override;

    float       radius = 0.0f;  // half-width across the sun direction
    float       height = 0.0f;  // sets the length along it
    float       maxRadius = 0.0f;
    float       maxHeight = 0.0f;
    int32_t     frames = 0;     // since the rectangle was last resized
    float       fade = 1.0f;
    float       fadeRate = 0.0f;  // per second; positive fades out, 0 none
    HMapOverlay overlay = nullptr;
    Vec3        position = {};
    float       distanceKey = 0.0f;
    bool        reset = false;    // the next update measures from scratch
    int32_t     classIndex = -1;  // -1: a blob
    int32_t     textureIndex = -1;
    int32_t     pendingClass = -1;
    bool        switching = false;  // the fade-out of a pending switch runs
    bool        priority = false;   // the player's own agent
};

struct Pool {
    std::vector<AvShadowClass>        table;    // the level's, also while nothing is built
    std::vector<AvShadowClass>        classes;  // built from the table
    std::vector<std::vector<int32_t>> free;     // per class: texture indices, a stack
    std::vector<uint32_t>             reserved; // per class: free textures promised to pending switches
    std::vector<HandleRec *>          textures; // every render target, in class order; null once dropped
};

struct State {
    std::vector<CShadow *> ranked;
    std::vector<CShadow *> pending;
    std::vector<CShadow *> changed;
    ModelRenderList        models;  // scratch of the render entries
    HandleRec *            blob = nullptr;
    HandleRec *            target = nullptr;  // 256 x 256
    HandleRec *            copyModel = nullptr;
    float                  sinSun = 0.0f, cosSun = 1.0f, cotSun = 0.0f;
    bool                   initialised = false;
    int32_t                level = 3;
    Pool                   pool;
    uint32_t               checkedFlushes = 0;  // the device's flush count when the targets were last checked
    bool                   failureLogged = false;
};
extern State s_state;

constexpr float    SWITCH_RATE = 4.0f;  // 0.25 s fades
constexpr uint32_t TARGET_SIZE = 256;

// The pool (AvShadowPool).
void        PoolBuild();
void        PoolFree();
// A new shadow's texture: the first class with more free textures than promised ones.
void        PoolAcquire(CShadow * shadow);
void        PoolTake(CShadow * shadow, int32_t classIndex);
void        PoolReturn(CShadow * shadow);
uint32_t    PoolClassSize(size_t classIndex);
// The shadow's pool texture, or the blob texture without one.
HandleRec * LookTexture(const CShadow * shadow);

// Every projected shadow becomes a blob at once and the pool is built again.
void        PoolRebuild();

// Render targets the device cannot draw into (AvShadowCheck).
// False, and the first failure logged, when the device cannot draw into the target.
bool        TargetWorks(HandleRec * texture, uint32_t width, uint32_t height);
// The pool's textures that fail leave it for good, their holders becoming blobs; true when one did.
bool        PoolDropFailed();
// Once a frame: after a device reset the targets are checked again.
void        CheckAfterReset();

// Ranking (AvShadowRank).
void        CancelSwitches();
// Sorted by distance from the point, the priority shadow first.
void        SortRanked(const Vec3 & point);
void        RankImmediately(const Vec3 & point);

// The shadow's look (AvShadowLook).
void        SetUpBlob(CShadow * shadow, HModel model);
void        Measure(CShadow * shadow);

} // namespace IAvShadow
