// The sky's materials for the shown setups: programs where the device runs them (validated, the
// fixed stages when refused), the compiled forms on the program path without programs, and
// fixed texture stages elsewhere, which cross-fade two setups by the dome's colour.
#include "Engine/Map/EnvSkyInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/EnvShaders.h"

namespace IEnvSkyMaterial {
namespace {

constexpr uint32_t CAP_PROGRAMS = 0x200;
constexpr uint32_t FLAGS = GR_MATERIAL_DISABLE_CULLING;  // seen from inside
constexpr uint32_t BLEND_OPAQUE = 0, BLEND_ALPHA = 7, BLEND_PREMULTIPLIED = 11;
constexpr uint32_t OP_SELECT = 0, OP_BLEND_TEXTURE_ALPHA = 7, OP_KEEP = 16;
constexpr uint32_t ARG_TEXTURE = 0x1, ARG_ALPHA_TEXTURE = 0x2, ARG_ALPHA_DIFFUSE = 0x20;
constexpr uint32_t STAGE_TRANSFORM = 0x800;

// Keeps the program material when the device takes it.
HandleRec * Validated(HandleRec * material) {
    if (material && GrDeviceExists() && !GrDeviceValidateMaterial(nullptr, material))
        HandleCloseClear(&material);
    return material;
}

HandleRec * FromPrograms(HandleRec * pixel, HandleRec * vertex, uint32_t count, HandleRec * const textures[],
                         uint32_t blend) {
    const int32_t coords[4] = {0, 1, 2, 3};
    const uint32_t perPass[1] = {count}, blends[1] = {blend};
    HandleRec * const pixels[1] = {pixel};
    HandleRec * const vertices[1] = {vertex};
    return Validated(GrMaterialCreateFromPrograms(1, pixels, vertices, perPass, textures, nullptr, coords, nullptr,
                                                  blends, FLAGS, 0));
}

// Per setup a pass: the sky, then the cloud layer by its alpha, scrolled by texture transform 0;
// a second setup's pass goes over the first by the dome colour's alpha.
HandleRec * FixedStages(uint32_t setups, HandleRec * const textures[], bool clouds) {
    const uint32_t perPass = clouds ? 2 : 1;
    uint32_t blends[2], stagesPerPass[2], args[4], colourOps[4], alphaOps[4], stageFlags[4];
    int32_t coords[4], transforms[4];
    HandleRec * stageTextures[4];
    uint32_t n = 0;
    for (uint32_t pass = 0; pass < setups; ++pass) {
        blends[pass] = pass ? BLEND_ALPHA : BLEND_OPAQUE;
        stagesPerPass[pass] = perPass;
        for (uint32_t layer = 0; layer < perPass; ++layer, ++n) {
            const bool last = layer + 1 == perPass;
            stageTextures[n] = textures[pass * 2 + layer];
            colourOps[n] = layer ? OP_BLEND_TEXTURE_ALPHA : OP_SELECT;
            args[n] = ARG_TEXTURE | (layer ? 0 : ARG_ALPHA_TEXTURE);
            alphaOps[n] = layer ? OP_KEEP : OP_SELECT;
            if (pass && last) {
                args[n] = ARG_TEXTURE | ARG_ALPHA_DIFFUSE;
                alphaOps[n] = OP_SELECT;
            }
            stageFlags[n] = layer ? STAGE_TRANSFORM : 0;
            coords[n] = 0;
            transforms[n] = layer ? 0 : -1;
        }
    }
    return GrMaterialCreateStages(setups, blends, stagesPerPass, n, args, stageTextures, colourOps, alphaOps,
                                  stageFlags, coords, transforms, FLAGS, 0);
}

HandleRec * Compiled(bool cloudDome, uint32_t setups, HandleRec * const textures[]) {
    const uint8_t * image = cloudDome ? (setups == 1 ? g_envMatCloud1 : g_envMatCloud2)
                                      : (setups == 1 ? g_envMatSky1 : g_envMatSky2);
    const uint32_t size = cloudDome ? (setups == 1 ? g_envMatCloud1Size : g_envMatCloud2Size)
                                    : (setups == 1 ? g_envMatSky1Size : g_envMatSky2Size);
    const uint32_t count = cloudDome ? setups : setups * 2;
    return GrMaterialCreateFromData(size, image, count, textures, 0, nullptr, FLAGS);
}

// The layer's texture, held by the sky (the materials take their own references): every name is
// loaded once, through the cache.
HandleRec * LayerTexture(EnvSky * sky, const EnvSkySettings & setup, uint32_t layer) {
    const wchar_t * name = setup.layers[layer];
    return name ? EnvSkyPreloadTexture(sky, name) : sky->defaultTexture;
}

void Replace(HandleRec * model, HandleRec * material) {
    GrModelSetMaterial(model, material);
    HandleClose(material);
}

} // namespace
} // namespace IEnvSkyMaterial

void EnvSkyBuildMaterials(EnvSky * sky, uint32_t setups, const EnvSkySettings * const settings[]) {
    using namespace IEnvSkyMaterial;
    ASSERT(sky && sky->built && setups >= 1 && setups <= 2);
    HandleRec * dome[4] = {}, *upper[2] = {};
    bool clouds = false;
    sky->upperClouds = 0;
    for (uint32_t i = 0; i < setups; ++i) {
        dome[i * 2] = LayerTexture(sky, *settings[i], 0);
        dome[i * 2 + 1] = LayerTexture(sky, *settings[i], 1);
        upper[i] = LayerTexture(sky, *settings[i], 2);
        clouds = clouds || settings[i]->layers[1];
        if (settings[i]->layers[2])
            sky->upperClouds = 1;
    }
    const uint32_t caps = GrDeviceExists() ? GrDeviceGetOption(nullptr, GR_OPT_CAPS) : 0;
    HandleRec * material = nullptr;
    if (sky->shaderPath && (caps & CAP_PROGRAMS))
        material = FromPrograms(sky->pixel[setups - 1], sky->vertex[1], setups * 2, dome, BLEND_OPAQUE);
    else if (sky->shaderPath)
        material = Compiled(false, setups, dome);
    // Without cloud layers the fixed stages draw the skies alone.
    if (!material)
        material = FixedStages(setups, dome, clouds);
    Replace(sky->dome, material);
    if (sky->cloudDome) {
        HandleRec * cloud = nullptr;
        if (caps & CAP_PROGRAMS)
            cloud = FromPrograms(sky->pixel[2 + setups - 1], sky->vertex[0], setups, upper, BLEND_PREMULTIPLIED);
        if (!cloud)
            cloud = Compiled(true, setups, upper);
        Replace(sky->cloudDome, cloud);
    }
}
