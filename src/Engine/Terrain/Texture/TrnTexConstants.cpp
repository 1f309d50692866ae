// The terrain programs' shader constants: the shine values whenever they are stored, and the
// environment's light every frame.
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMatConst.h"

#include <algorithm>

namespace {

void Set(const char * name, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    GrDeviceSetShaderConstant(nullptr, GrMatConstGetRegister(name), v);
}

} // namespace

void TrnTexSetShineConstants(const TrnTexSet * set) {
    const float scale = set->shinyScale != 0.0f ? 1.0f / set->shinyScale : 0.0f;
    Set("trnShinyScale", scale, scale, scale, scale);
    const float strength = set->shinyStrength;
    Set("trnShinyStrength", strength, strength, strength, strength);
    // No shiny height leaves the band at 0 rather than an infinite slope.
    Set("trnShinyHeight", set->shinyHeight != 0.0f ? -1.0f / (2.0f * set->shinyHeight) : 0.0f, 0, 0, 0);
    Set("trnNScale", set->normalScale, 0, 0, 0);
    Set("trnConst0", 1, 0, 0, 0);
    // The smooth step 1 - t^2 (3 - 2 t) from 0.944 h to 1.056 h.
    Set("trnShinyStep", -0.472f, 17.857141f, -2, 3);
}

void TrnTexSetLightConstants(const uint8_t ambient[3], float ambientIntensity, const uint8_t diffuse[3],
                             float diffuseIntensity, const Vec3 & direction) {
    static const uint32_t ambientRegister = GrMatConstGetRegister("lightAmbient");
    static const uint32_t sumRegister = GrMatConstGetRegister("lightDiffusePlusAmbient");
    const float m = diffuseIntensity * direction.z;
    float a[4] = {0, 0, 0, 1}, sum[4] = {0, 0, 0, 1};
    for (int c = 0; c < 3; ++c) {
        a[c] = float(ambient[c]) * ambientIntensity / 255.0f;
        sum[c] = std::min(1.0f, m * float(diffuse[c]) / 255.0f + a[c]);
    }
    GrDeviceSetShaderConstant(nullptr, ambientRegister, a);
    GrDeviceSetShaderConstant(nullptr, sumRegister, sum);
}

void TrnTexSetSectionLight(const ITerrain::CTerrain * terrain) {
    ASSERT(terrain);
    const TrnTexSet & set = terrain->texSet;
    const uint8_t white[3] = {255, 255, 255};
    TrnTexSetLightConstants(white, set.ambient, white, set.diffuse, {set.lightDir[0], set.lightDir[1], set.lightDir[2]});
}
