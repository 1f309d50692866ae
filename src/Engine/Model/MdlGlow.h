// The built-in glow materials: compiled material images made from the shader sources in
// Shaders/ at build time.
#pragma once
#include <cstdint>

enum MdlGlowKind : uint32_t { MDL_GLOW_A, MDL_GLOW_A1, MDL_GLOW_B, MDL_GLOW_B1, MDL_GLOW_C1, MDL_GLOW_COUNT };

struct MdlGlowImage {
    const uint8_t * data;
    uint32_t        size;
};

const MdlGlowImage & MdlGlowMaterial(MdlGlowKind kind);
