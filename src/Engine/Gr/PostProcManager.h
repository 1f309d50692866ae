// Screen effects after the 3-D scene: bloom, a saturation and tint grade, a wave distortion and
// a zooming motion blur, each eased towards its target by springs and mixed in by a blend
// weight. One instance for the process, used only by the thread that owns the graphics device.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

#include <cstdint>

// Switches post-processing on; the passes run when the default device can draw them.
void       PostProcDetectSupport();
void       PostProcShutdown();
bool       PostProcIsEnabled();
// Advances every spring by `dt` seconds and decides which passes the next frame needs.
void       PostProcUpdate(float dt);
void       PostProcBlendIn(float smoothingTime);
// A smoothing time of 0 removes the effects at once.
void       PostProcBlendOut(float smoothingTime);
void       PostProcSetScalarTarget(float bloom);
void       PostProcSetVectorTarget(float amplitude, float frequency, float speed);
void       PostProcSetPairTarget(float amount, float zoom);
// Colours are ARGB words; alpha is ignored.
void       PostProcSetColorTarget(uint32_t argb, float tintAmount, float saturation);
void       PostProcSetEnvironmentScalar(bool alternateComposite, float restingBloom);
void       PostProcSetEnvironmentColor(uint32_t argb, float tintAmount, float saturation);
void       PostProcReset();
// One frame of the scene: `models` through the passes (or straight into the back buffer), then
// `overlay` (optional) on top. A non-zero clearColour clears colour and depth, else depth only.
void       PostProcRenderScene(TArray<HGrModel> * models, const TArray<HGrModel> * overlay, bool clearColour,
                               const uint32_t & argb);

#ifdef OV_DEV
// Test seams: the outputs the passes read, and the flag sets.
struct PostProcTestOutputs {
    float    bloom;
    float    motion[2];
    float    grade[2];
    float    tint[3];
    float    phase;
    float    blend;
    uint32_t active;
    uint32_t requests;
};
PostProcTestOutputs PostProcTestGetOutputs();
// The targets the setters left and the blend's.
struct PostProcTestTargets {
    float    blend;
    float    blendSmoothing;
    float    bloom;
    float    motion[2];
    float    grade[2];
    float    tint[3];
    uint32_t active;
    float    distortion[3];
};
PostProcTestTargets PostProcTestGetTargets();
HGrModel            PostProcTestOverlayModel();
#endif
