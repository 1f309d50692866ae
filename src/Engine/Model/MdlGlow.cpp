/*
 * Looks up a glow material's image by its kind in a constant table that points at linked-in byte
 * arrays, so nothing is copied or freed.
 */
#include "Engine/Model/MdlGlow.h"
#include "Base/rtl/EdError.h"

extern const uint8_t g_mdlMatGlowA[], g_mdlMatGlowA1[], g_mdlMatGlowB[], g_mdlMatGlowB1[], g_mdlMatGlowC1[];
extern const uint32_t g_mdlMatGlowASize, g_mdlMatGlowA1Size, g_mdlMatGlowBSize, g_mdlMatGlowB1Size,
    g_mdlMatGlowC1Size;

const MdlGlowImage & MdlGlowMaterial(MdlGlowKind kind) {
    // The rows follow the order of MdlGlowKind, which indexes them.
    static const MdlGlowImage s_images[MDL_GLOW_COUNT] = {
        {g_mdlMatGlowA, g_mdlMatGlowASize},   {g_mdlMatGlowA1, g_mdlMatGlowA1Size},
        {g_mdlMatGlowB, g_mdlMatGlowBSize},   {g_mdlMatGlowB1, g_mdlMatGlowB1Size},
        {g_mdlMatGlowC1, g_mdlMatGlowC1Size},
    };
    ASSERT(kind < MDL_GLOW_COUNT);
    return s_images[kind];
}
