// The water's tier materials (fixed stages for tiers 0-2, programs or their compiled form for 3
// and 4, each kept only when the device takes it), its programs and the disc model.
#include "Engine/Map/Water/MapWaterInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/Water/WaterShaders.h"

#include <cmath>

namespace IMapWaterMaterial {
namespace {

constexpr uint32_t LAYER = 7;
constexpr uint32_t FORMAT = GR_FVF_POSITION | GR_FVF_NORMAL;
static_assert(FORMAT == 5);
constexpr uint32_t RINGS = 16, RING_VERTICES = 24;
// The centre and 16 rings of 24 give 385 vertices. The fan's 24 triangles take 72 indices and the
// 15 bands of 23 quads take 2070, together 2142.
constexpr uint32_t VERTICES = 1 + RINGS * RING_VERTICES, INDICES = 24 * 3 + (RINGS - 1) * 23 * 6;
static_assert(VERTICES == 385 && INDICES == 2142);
constexpr float    TWO_PI = 6.2831855f;
constexpr uint32_t FLAGS = GR_MATERIAL_DISABLE_CULLING;  // seen from below too, through the reflection
constexpr uint32_t BLEND_ALPHA = 7, BLEND_ADD = 3;
constexpr uint32_t OP_SELECT = 0, OP_ADD = 3, OP_BLEND_TEXTURE_ALPHA = 7, OP_MODULATE = 13, OP_BUMP = 23;
constexpr uint32_t ALPHA_KEEP = 16;
constexpr uint32_t ARG_TEXTURE = 0x1, ARG_ALPHA_DIFFUSE = 0x20;
constexpr uint32_t STAGE_PROJECTED = 0x1001000;  // three coordinates divided by the third
constexpr int32_t  VIEW_POSITION = -1;           // coordinates from the view-space position
constexpr uint32_t PIXEL = 0, VERTEX = 1;

// The programs address their constants by place in this list.
const char * const CONSTANT_NAMES[] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3", "grWorldViewT0",
    "grWorldViewT1",     "grWorldViewT2",     "grZhot",            "grTexTrans0T0",     "grTexTrans0T1",
    "grTexTrans1T0",     "grTexTrans1T1",     "grTexTrans1T2",     "grTexTrans3T0",     "grTexTrans3T1",
    "grWorldT0",         "grWorldT1",         "grWorldT2",         "grCamera",          "waterFresnel",
    "waterPattern",      "waterAbsorption",   "grFogColor",        "grOne",             "waterSpecularColor"};
constexpr uint32_t CONSTANT_COUNT = sizeof(CONSTANT_NAMES) / sizeof(CONSTANT_NAMES[0]);
// A name inserted in the middle would move all later ones, such as waterFresnel at place 19, away
// from where the programs look.
static_assert(CONSTANT_COUNT == 25);

// One texture stage. transform is the number of the model's texture transform that
// SetTextureTransforms fills, so the two must agree.
struct Stage {
    HandleRec * texture;
    uint32_t    colourOp;
    uint32_t    flags;
    int32_t     transform;
};

// Keeps the material when the device takes it.
HandleRec * Validated(HandleRec * material) {
    // A refused material is closed and comes back as null, which sends Build on to the next lower
    // tier. Without a device it is kept unchecked.
    if (material && GrDeviceExists() && !GrDeviceValidateMaterial(nullptr, material))
        HandleCloseClear(&material);
    return material;
}

// One blended pass; the first stage also takes the part colour's alpha.
HandleRec * Stages(uint32_t count, const Stage stages[]) {
    // Room for four stages, the most a caller passes.
    uint32_t args[4], colourOps[4], alphaOps[4], stageFlags[4];
    int32_t coords[4], transforms[4];
    HandleRec * textures[4];
    for (uint32_t i = 0; i < count; ++i) {
        textures[i] = stages[i].texture;
        colourOps[i] = stages[i].colourOp;
        args[i] = ARG_TEXTURE | (i ? 0 : ARG_ALPHA_DIFFUSE);
        // The pass's alpha is settled in the first stage and kept by the later ones, so their
        // textures change the colour alone.
        alphaOps[i] = i ? ALPHA_KEEP : OP_SELECT;
        stageFlags[i] = stages[i].flags;
        // The disc's vertices carry only position and normal, so no stage can take coordinates
        // from them.
        coords[i] = VIEW_POSITION;
        transforms[i] = stages[i].transform;
    }
    const uint32_t blends[1] = {BLEND_ALPHA}, perPass[1] = {count};
    return Validated(GrMaterialCreateStages(1, blends, perPass, count, args, textures, colourOps, alphaOps,
                                            stageFlags, coords, transforms, FLAGS, 0));
}

// Starts from the reflection, blends the water colour over it by that texture's alpha, multiplies
// by the base texture and adds the animation frame. The frame materials differ in this last
// texture only.
HandleRec * FrameMaterial(const MapWater & w, uint32_t frame) {
    const Stage stages[4] = {{w.target, OP_SELECT, STAGE_PROJECTED, 1},
                             {w.colour, OP_BLEND_TEXTURE_ALPHA, 0, 2},
                             {w.base, OP_MODULATE, 0, 0},
                             {w.frames[frame], OP_ADD, 0, 2}};
    return Stages(4, stages);
}

// Tiers 3 and 4 on the program path: the surface's pass (bump, reflection, fresnel ramp) and
// tier 4's glint added over it.
HandleRec * Programs(const MapWater & w, uint32_t tier) {
    const uint32_t passes = tier == WATER_TIER_GLINT ? 2 : 1;
    HandleRec * const pixels[2] = {w.pixel[0], w.pixel[1]};
    HandleRec * const vertices[2] = {w.vertex[0], w.vertex[1]};
    // The surface's pass takes the first three textures and the glint's pass the fourth. With one
    // pass the second entries go unused.
    const uint32_t perPass[2] = {3, 1}, blends[2] = {BLEND_ALPHA, BLEND_ADD};
    HandleRec * const textures[4] = {w.bump, w.target, w.fresnel, w.glint};
    const int32_t coords[4] = {0, 1, 2, 0};
    return Validated(GrMaterialCreateFromPrograms(passes, pixels, vertices, perPass, textures, nullptr, coords,
                                                  nullptr, blends, FLAGS, 0));
}

// Devices without program materials: the compiled material of the tier, one pass.
HandleRec * Compiled(const MapWater & w, uint32_t tier) {
    HandleRec * const textures[4] = {w.bump, w.target, w.fresnel, w.glint};
    const bool glint = tier == WATER_TIER_GLINT;
    // The list's last texture, the glint, is counted for tier 4 only.
    return Validated(GrMaterialCreateFromData(glint ? g_waterMatGlintSize : g_waterMatFresnelSize,
                                              glint ? g_waterMatGlint : g_waterMatFresnel, glint ? 4 : 3, textures,
                                              0, nullptr, FLAGS));
}

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(Vertex) == 24);

// Builds a flat disc around the origin at z 0; RenderState lifts it to the surface. The arrays are
// static and refilled by each call, so two calls must not overlap.
HandleRec * Disc(float radius) {
    static Vertex vertices[VERTICES];
    static uint16_t indices[INDICES];
    vertices[0] = {0, 0, 0, 0, 0, -1};
    for (uint32_t i = 0; i < RINGS; ++i) {
        // Squared spacing puts the rings close together near the camera: ring 1 lies at 1/225 of
        // the radius, about 151 of 33941, and ring 15 at the full radius. Ring 0 has radius 0 and
        // falls on the centre.
        const float r = float(i) / 15.0f * (float(i) / 15.0f) * radius;
        for (uint32_t k = 0; k < RING_VERTICES; ++k) {
            // Dividing by 23 puts the last vertex of a ring at the same angle as its first, so 23
            // quads close the circle.
            const float t = float(k) / 23.0f * TWO_PI;
            vertices[1 + i * RING_VERTICES + k] = {std::cos(t) * r, std::sin(t) * r, 0, 0, 0, -1};
        }
    }
    uint32_t n = 0;
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        indices[n++] = uint16_t(a), indices[n++] = uint16_t(b), indices[n++] = uint16_t(c);
    };
    // The fan joins the centre to ring 0, which is vertices 1 to 24; the extra triangle after the
    // loop closes it from 24 back to 1.
    for (uint32_t k = 0; k < 23; ++k)
        triangle(0, k + 2, k + 1);
    triangle(0, 1, 24);
    for (uint32_t e = 0; e + 1 < RINGS; ++e)
        for (uint32_t k = 0; k < 23; ++k) {
            // l runs from 1 to 23, so l % 24 is l itself. The first quad of band 0 becomes
            // triangles 1, 2, 26 and 1, 26, 25, joining ring 0 to ring 1.
            const uint32_t l = k + 1, base = 24 * e;
            triangle(base + l, base + l % 24 + 1, base + l % 24 + 25);
            triangle(base + l, base + l % 24 + 25, base + k + 25);
        }
    ASSERT(n == INDICES);
    return GrGeosetCreate(VERTICES, GrFvfCode(FORMAT), vertices, INDICES, indices, 0);
}

} // namespace
} // namespace IMapWaterMaterial

// Uses the texture, target and program handles as they are now, so it must run after they are
// built and again whenever the target is replaced. The caller stores the result and closes it.
HandleRec * WaterBuildMaterial(MapWater * water, uint32_t tier) {
    using namespace IMapWaterMaterial;
    const MapWater & w = *water;
    switch (tier) {
    case WATER_TIER_BASE: {
        const Stage stages[1] = {{w.base, OP_MODULATE, 0, 0}};
        return Stages(1, stages);
    }
    case WATER_TIER_FRAMES:
        return FrameMaterial(w, 0);
    case WATER_TIER_BUMP: {
        // The bump stage comes first because it shifts the coordinates of the stage after it, here
        // the reflection.
        const Stage stages[4] = {{w.bump, OP_BUMP, 0, 2},
                                 {w.target, OP_SELECT, STAGE_PROJECTED, 1},
                                 {w.colour, OP_BLEND_TEXTURE_ALPHA, 0, 2},
                                 {w.base, OP_MODULATE, 0, 0}};
        return Stages(4, stages);
    }
    default: {
        ASSERT(tier == WATER_TIER_FRESNEL || tier == WATER_TIER_GLINT);
        const uint32_t caps = GrDeviceExists() ? GrDeviceGetOption(nullptr, GR_OPT_CAPS) : 0;
        // Both ways draw the same tiers from the same textures; the device's capability bit
        // decides between them.
        return (caps & WATER_CAP_PROGRAM_MATERIALS) ? Programs(w, tier) : Compiled(w, tier);
    }
    }
}

// Frame 0 is left to WaterBuildMaterial. A refused frame stays null, and RenderState skips it.
void WaterBuildFrameMaterials(MapWater * water) {
    for (uint32_t frame = 1; frame < MAP_WATER_FRAMES; ++frame)
        water->materials[frame] = IMapWaterMaterial::FrameMaterial(*water, frame);
}

void WaterReleaseMaterials(MapWater * water) {
    // Goes over all 32 slots, though the tiers other than 1 fill only the first.
    for (HandleRec *& material : water->materials)
        if (material)
            HandleCloseClear(&material);
}

void WaterBuildModel(MapWater * water) {
    using namespace IMapWaterMaterial;
    // The old model must be closed first, or its handle would be overwritten and lost.
    ASSERT(!water->model && water->materials[0]);
    HandleRec * geoset = Disc(water->radius);
    water->model = GrModelCreate(1, &geoset, &water->materials[0], nullptr, nullptr);
    // The water keeps no handle to the geoset, only to the model made from it.
    HandleClose(geoset);
    GrModelObjectResetTransform(water->model, 0);
    GrModelSetLayer(water->model, LAYER);
    // The new model shows material 0. With an older number left here, RenderState would take that
    // frame as already shown and not set it.
    water->frame = 0;
}

void WaterReleaseModel(MapWater * water) {
    if (water->model)
        HandleCloseClear(&water->model);
    WaterReleaseMaterials(water);
    // Without a model no tier is in force. Rebuild closes the model itself to avoid this reset.
    water->tier = MAP_WATER_NO_TIER;
}

void WaterBuildPrograms(MapWater * water) {
    using namespace IMapWaterMaterial;
    // The first vertex program marks the set as made, so later builds of the same object reuse the
    // programs and registers.
    if (water->vertex[0])
        return;
    const GrMaterialProgramSource programs[] = {
        {&water->vertex[0], VERTEX, g_waterVsSurface, g_waterVsSurfaceCount},
        {&water->vertex[1], VERTEX, g_waterVsGlint, g_waterVsGlintCount},
        {&water->pixel[0], PIXEL, g_waterPsSurface, g_waterPsSurfaceCount},
        {&water->pixel[1], PIXEL, g_waterPsGlint, g_waterPsGlintCount},
    };
    GrMaterialProgramsCreate(uint32_t(std::size(programs)), programs, CONSTANT_COUNT, CONSTANT_NAMES);
    // The registers are kept in the object because RenderState writes these four constants every
    // frame on tiers 3 and 4.
    water->absorptionReg = GrMatConstGetRegister("waterAbsorption");
    water->fresnelReg = GrMatConstGetRegister("waterFresnel");
    water->patternReg = GrMatConstGetRegister("waterPattern");
    water->specularReg = GrMatConstGetRegister("waterSpecularColor");
}
