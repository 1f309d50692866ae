// The batch materials: the programs over the chunk light texture and the atlas where the device
// takes them (validated once), the compiled forms on devices with the path but no programs, and a
// plain atlas material elsewhere.
#include "Engine/Terrain/Zones/ZnCluster.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Terrain/Zones/ZnShaders.h"

namespace IZnBatchMaterial {
namespace {

// The programs address their constants by place in this list.
const char * const CONSTANT_NAMES[] = {
    "grConstColor",  "lightAmbient",  "lightDiffusePlusAmbient", "znAfs",         "znConst3",      "znConst1",
    "znConst2",      "grZhot",        "grViewProjT0",            "grViewProjT1",  "grViewProjT2",  "grViewProjT3",
    "grWorldViewT0", "grWorldViewT1", "grWorldViewT2",           "grTexTrans0T0", "grTexTrans0T1"};
// The count catches a name added or dropped, but not two names swapped, which would silently feed
// the programs the wrong constants.
constexpr uint32_t CONSTANT_COUNT = sizeof(CONSTANT_NAMES) / sizeof(CONSTANT_NAMES[0]);
static_assert(CONSTANT_COUNT == 17);

constexpr uint32_t PIXEL = 0, VERTEX = 1;
constexpr uint32_t CAMERA_SPACE_STAGE = 0x980;  // coordinates from the view position through transform 0
constexpr uint32_t PLAIN_FLAGS = 0x10080;  // creation flags: blended, both faces drawn
constexpr uint32_t PLAIN_SORT = 10;
constexpr uint32_t OP_BLEND_ALPHA = 7, OP_ALPHA = 18, ARGS_TEXTURE = 0x3;

constexpr float CONST1[4] = {6.2831855f, -3.1415927f, 1.0f, -0.5f};
constexpr float CONST2[4] = {-2.5239851e-07f, 2.4760900e-05f, -0.0013888397f, 0.041666642f};
constexpr float CONST3[4] = {0.15915494f, 0.25f, 0.001f, 0.0f};
constexpr float NO_WIND[4] = {0, 0, 0, 0};

// The pixel program is used in both cases, the vertex program only for sway. The caller owns the
// material returned.
HandleRec * FromPrograms(HandleRec * chunkTexture, HandleRec * atlas, bool sway) {
    HandleRec * pixel = GrMaterialProgramCreate(PIXEL, g_znPsBatchCount * 4, g_znPsBatch, CONSTANT_COUNT, CONSTANT_NAMES);
    HandleRec * vertex = sway ? GrMaterialProgramCreate(VERTEX, g_znVsBatchSwayCount * 4, g_znVsBatchSway,
                                                        CONSTANT_COUNT, CONSTANT_NAMES)
                              : nullptr;
    HandleRec * const textures[2] = {chunkTexture, atlas};
    // Without the vertex program the chunk coordinates come from the view position.
    const uint32_t flags[2] = {sway ? 0u : CAMERA_SPACE_STAGE, 0};
    // The atlas reads coordinate set 1 when the vertex program runs and set 0 otherwise. Only the
    // chunk texture, in the first place, has a transform.
    const int32_t coords[2] = {0, sway ? 1 : 0}, transforms[2] = {0, -1};
    const uint32_t perPass[1] = {2}, blends[1] = {0};
    HandleRec * const pixels[1] = {pixel};
    HandleRec * const vertices[1] = {vertex};
    HandleRec * material = GrMaterialCreateFromPrograms(1, pixels, sway ? vertices : nullptr, perPass, textures, flags,
                                                        coords, transforms, blends, GR_MATERIAL_DISABLE_CULLING, 0);
    // The program handles are local to this function, so they are closed once the material has
    // been created.
    HandleClose(pixel);
    if (vertex)
        HandleClose(vertex);
    return material;
}

// One pass with one stage that samples the atlas alone, so batches drawn with it take no colour
// from the chunk texture.
HandleRec * Plain(HandleRec * atlas) {
    const uint32_t blends[1] = {0}, perPass[1] = {1}, args[1] = {ARGS_TEXTURE};
    const uint32_t colourOps[1] = {OP_BLEND_ALPHA}, alphaOps[1] = {OP_ALPHA};
    const int32_t coords[1] = {0};
    HandleRec * const textures[1] = {atlas};
    return GrMaterialCreateStages(1, blends, perPass, 1, args, textures, colourOps, alphaOps, nullptr, coords, nullptr,
                                  PLAIN_FLAGS, PLAIN_SORT);
}

// Picks one of four images by sway and alternate. The image and its size are chosen by separate
// expressions, which must keep the same order of cases or the data would be read with the wrong
// length.
HandleRec * Compiled(HandleRec * chunkTexture, HandleRec * atlas, bool sway, bool alternate) {
    HandleRec * const textures[2] = {chunkTexture, atlas};
    const uint8_t * image = sway ? (alternate ? g_znMatBatchSwayAlt : g_znMatBatchSway)
                                 : (alternate ? g_znMatBatchAlt : g_znMatBatch);
    const uint32_t size = sway ? (alternate ? g_znMatBatchSwayAltSize : g_znMatBatchSwaySize)
                               : (alternate ? g_znMatBatchAltSize : g_znMatBatchSize);
    return GrMaterialCreateFromData(size, image, 2, textures, 0, nullptr, 0);
}

} // namespace
} // namespace IZnBatchMaterial

// Runs its body once per cluster set, with constantsSet as the latch. Both tinted paths call it
// before they return a material, whether or not that batch sways.
void ZnBatchSetSwayConstants(ZnClusterSet * set) {
    using namespace IZnBatchMaterial;
    ASSERT(set);
    if (set->constantsSet)
        return;
    set->constantsSet = true;
    const struct {
        const char *  name;
        const float * value;
    } constants[] = {{"znConst1", CONST1}, {"znConst2", CONST2}, {"znConst3", CONST3}, {"znAfs", NO_WIND}};
    for (const auto & c : constants)
        GrDeviceSetShaderConstant(nullptr, GrMatConstGetRegister(c.name), c.value);
}

// Tries the programs, then the compiled forms, then the plain atlas. Whichever is chosen, the
// caller gets one reference to close, and `flags` tells what the material really does rather than
// what was asked for.
HandleRec * ZnBatchMaterial(ZnClusterSet * set, HandleRec * chunkTexture, bool wantsSway, bool alternate,
                            uint8_t * flags) {
    using namespace IZnBatchMaterial;
    ASSERT(set && set->atlas && flags);
    const uint32_t caps = TrnDeviceCaps();
    const uint8_t sway = wantsSway ? ZN_BATCH_ANIMATED : 0;
    // Without a chunk texture there is nothing to tint with, so both tinted branches are passed
    // over. Once the trial is recorded as refused, later calls no longer build the programs.
    if (chunkTexture && set->programTrial != TRN_TRIAL_REFUSED &&
        TrnCapsHave(caps, TRN_CAP_PROGRAMS | TRN_CAP_PROGRAM_PATH | TRN_CAP_SHINE)) {
        // When the trial yields no material, control drops past the compiled branch to the plain
        // one, since that branch belongs to the outer test.
        if (HandleRec * material = TrnTrialMaterial(&set->programTrial, FromPrograms(chunkTexture, set->atlas, wantsSway))) {
            ZnBatchSetSwayConstants(set);
            *flags = ZN_BATCH_TINTED | sway;
            return material;
        }
    } else if (chunkTexture && !(caps & TRN_CAP_PROGRAMS) && TrnCapsHave(caps, TRN_CAP_PROGRAM_PATH | TRN_CAP_SHINE)) {
        ZnBatchSetSwayConstants(set);
        *flags = ZN_BATCH_TINTED | sway;
        return Compiled(chunkTexture, set->atlas, wantsSway, alternate);
    }
    *flags = 0;
    // The plain material is made on first use and kept in the set. Callers get a duplicate, so
    // closing theirs leaves the kept one open. Its flags are 0, so a batch that wanted sway is
    // built without it.
    if (!set->plain)
        set->plain = Plain(set->atlas);
    return HandleDuplicate(set->plain);
}
