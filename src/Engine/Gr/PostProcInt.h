// What the post-processing targets and passes share.
#pragma once
#include "Engine/Gr/PostProc.h"

#include <cstdint>

// The pass materials, built from Shaders/PostProc.json.
#define IPOSTPROC_MATERIAL(name)   \
    extern const uint8_t name[];   \
    extern const uint32_t name##Size;
IPOSTPROC_MATERIAL(g_postMotionBlur)
IPOSTPROC_MATERIAL(g_postCopy)
IPOSTPROC_MATERIAL(g_postDownsample)
IPOSTPROC_MATERIAL(g_postBlurH)
IPOSTPROC_MATERIAL(g_postBlurV)
IPOSTPROC_MATERIAL(g_postAdd)
IPOSTPROC_MATERIAL(g_postSaturate)
IPOSTPROC_MATERIAL(g_postTint)
IPOSTPROC_MATERIAL(g_postDistort)
IPOSTPROC_MATERIAL(g_postScreenBlend)
#undef IPOSTPROC_MATERIAL

namespace IPostProc {

constexpr const char SOURCE[] = "PostProc";
constexpr uint32_t TARGETS = 5;

struct Targets {
    bool       failed = false;
    uint32_t   width = 0;
    uint32_t   height = 0;
    HGrTexture textures[TARGETS] = {};
    uint32_t   stamp = 0xFFFFFFFFu;
    uint32_t   wanted = 0;
    int32_t    selected = -1;  // none: the back buffer as the device left it
};
extern Targets s_targets;

// Width and height of a target (the client size for the back buffer).
void TargetSize(uint32_t target, uint32_t * width, uint32_t * height);

} // namespace IPostProc
