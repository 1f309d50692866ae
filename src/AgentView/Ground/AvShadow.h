// Agent shadows: one per drawn character, a ground overlay that is either a projected silhouette
// rendered from the sun into a pooled texture or a round blob. The pool's textures go to the
// shadows nearest the player once per frame; a shadow that changes look fades out and in again.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/Model.h"

#include <cstdint>

using HShadow = HandleRec *;

// A row of a quality level's class table: how many textures of that size the pool holds.
struct AvShadowClass {
    uint32_t count;
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(AvShadowClass) == 12);

void     AvShadowInitialize();
void     AvShadowShutdown();
// The level applied now (1 while a cinematic turns projected shadows off).
int32_t  AvShadowGetLevel();
// Shadows are drawn closer to the camera than this: 2500 at quality 4, else 1500.
float    AvShadowFadeEnd();
// The pool takes a new class table; the ranked shadows become blobs at once.
void     AvShadowConfigurePool(uint32_t classCount, const AvShadowClass classes[]);
// The 256 x 256 target the silhouettes are first rendered into, with its copy model.
void     AvShadowCreateTexture();
void     AvShadowFreeTexture();

// `priority`: the player's own agent, ranked first and textured at once.
HShadow  AvShadowCreate(HModel model, const Vec3 & position, bool priority);
// The frame's update from the character view; true when the model was advanced by
// elapsed x speed and rendered into the shadow's texture (its own draw then advances by 0).
bool     AvShadowUpdate(HShadow shadow, HModel model, const Vec3 & position, uint32_t plane, float elapsed,
                        float speed, float distance);
// Full strength to nothing over `seconds`; 0 restores full strength at once.
void     AvShadowFadeOut(HShadow shadow, float seconds);
// Once a frame, around the player agent's view (the origin without one).
void     AvShadowRerank(uint32_t agent);
// Once a frame, after the views' updates: switches whose fade-out ended take their new look.
void     AvShadowApplySwitches();

#ifdef OV_DEV
// Test seams: a shadow's look and fade, and the pool's counts per class.
struct AvShadowDevState {
    int32_t     classIndex;
    int32_t     textureIndex;
    int32_t     pendingClass;
    bool        switching;
    float       fade;
    float       fadeRate;
    float       radius;
    float       height;
    HMapOverlay overlay;
    HandleRec * texture;  // the pool texture held, or null
};
AvShadowDevState AvShadowDevGet(HShadow shadow);
struct AvShadowDevPool {
    uint32_t    classes;
    uint32_t    textures;  // render targets in the pool
    uint32_t    free[4];
    uint32_t    reserved[4];
    uint32_t    ranked;
    uint32_t    pending;
    bool        target;    // the 256 x 256 target exists
    HandleRec * blob;      // the blob shadows' texture
};
AvShadowDevPool  AvShadowDevGetPool();
#endif
