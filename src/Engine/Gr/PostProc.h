// Post-processing passes: the render targets they draw into, one full-screen model per pass
// kind, and the pass routines. Target 0 is the back buffer, 1 and 2 quarter size, 3 and 4 full
// size. Only the thread that owns the graphics device calls these.
#pragma once
#include "Engine/Gr/GrTexture.h"

#include <cstdint>

// Wanted-target bits.
enum : uint32_t {
    POSTPROC_TARGET_1 = 0x2,
    POSTPROC_TARGET_2 = 0x4,
    POSTPROC_TARGET_3 = 0x8,
    POSTPROC_TARGET_4 = 0x10,
};

// Adds wanted targets, clears the failed state and prepares at once.
bool       PostProcRequestTargets(uint32_t bits);
// Makes the wanted targets exist at the client size and usable; false when they cannot be (then
// every later call fails until targets are requested again), or the client area is empty.
bool       PostProcPrepareTargets();
void       PostProcReleaseTargets();
void       PostProcReleasePasses();
// Both releases: the quit path runs them while the device still exists (any number of times).
void       PostProcReleaseAtExit();
HGrTexture PostProcGetTexture(uint32_t target);
void       PostProcSelectTarget(uint32_t target, bool withDepth);
void       PostProcSelectBackBuffer();
// Registers the passes' shader constants (the first call does).
void       PostProcRegisterConstants();
// Creates the quad geometry when it does not exist.
void       PostProcCreateQuad();

// Colour values of the composites: bloom output, colour-grade pair (tint amount, saturation),
// tint colour, and the distortion (blend x amplitude, frequency, phase).
struct PostProcGrade {
    float bloom;
    float tintAmount;
    float saturation;
    float tint[3];
    float distortion[3];
};

enum PostProcComposite : uint32_t {
    POSTPROC_ADDITIVE,
    POSTPROC_SATURATION,
    POSTPROC_TINTED,
    POSTPROC_DISTORTED,
    POSTPROC_SCREEN_BLEND,
};

// Each pass draws from source targets into a destination target and ends the scene.
void PostProcDrawMotionBlur(uint32_t source, uint32_t destination, float amount, float zoom);
// The back buffer into `destination`, which must have its size.
void PostProcCaptureBackBuffer(uint32_t destination);
void PostProcDrawCopy(uint32_t source, uint32_t destination);
void PostProcDrawDownsample(uint32_t source, uint32_t destination);
void PostProcDrawBlur(uint32_t source, uint32_t destination, bool vertical, float scale);
void PostProcDrawComposite(PostProcComposite kind, uint32_t scene, uint32_t blurred, uint32_t destination,
                           const PostProcGrade & grade);

// The constant encoding of an amount: every component 0.98 v + 0.008.
void PostProcEncodeAmount(float value, float out[4]);

#ifdef OV_DEV
// Test seams: the pass geometry's vertex and index counts (0 before it exists), and the model
// and material data of a cache slot.
void     PostProcTestGeometry(bool grid, uint32_t * vertices, uint32_t * indices);
HandleRec * PostProcTestSlotModel(uint32_t kind);
const void * PostProcTestSlotData(uint32_t kind);
#endif
