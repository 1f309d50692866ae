// Material sets: one material per geoset material and compiled-material part of a geometry,
// cached on the geometry and shared by every instance with the same key, slot textures and build
// flags; unused sets stay for ten seconds of model time. Also the default textures and
// materials, the material mode and the texture-wait switch.
#pragma once
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/Model.h"

#include <array>
#include <cstdint>
#include <vector>

class ModelGeometry;
class ModelInstance;

using ModelSlotTextures = std::array<HandleRec *, MODEL_TEXTURE_SLOTS>;

// Set keys besides the effect keys (3 and up: four effect ids, largest in the low byte).
enum : int32_t {
    MDL_KEY_PLAIN       = 0,
    MDL_KEY_TRANSLUCENT = 1,
    MDL_KEY_OVERLAY     = 2,
    MDL_KEY_MIP_TINT    = -1,
    MDL_KEY_COMPLEXITY  = -2,
};

// Build flags (material flags every material of the set gains).
enum : uint32_t {
    MDL_BUILD_WAIT_READY = 0x2,
    MDL_BUILD_0X100      = 0x100,
    MDL_BUILD_0X800      = 0x800,
    MDL_BUILD_0X1000     = 0x1000,
};

// Result flags a set contributes to its instance's flag word.
enum : uint32_t {
    MDL_RESULT_PROJECTED   = 0x800,
    MDL_RESULT_TINT        = 0x1000,
    MDL_RESULT_TRANSLUCENT = 0x20000000,
};

// Instance flags that choose build flags.
enum : uint32_t {
    MDL_INSTANCE_TEXTURES_READY = 0x20,
    MDL_INSTANCE_0X40           = 0x40,
    MDL_INSTANCE_SECOND_SLOTS   = 0x80,
    MDL_INSTANCE_0X100          = 0x100,
    MDL_INSTANCE_NO_SLOT_LOAD   = 0x1,
};

struct ModelMaterialSet {
    ModelGeometry *              geometry = nullptr;
    int32_t                      key = 0;
    ModelSlotTextures            slots{};  // compared by value, not owned
    uint32_t                     buildFlags = 0;
    uint32_t                     resultFlags = 0;
    std::vector<HGrMaterial>     materials;  // owned; geoset materials first
    std::vector<uint32_t>        constantStarts, constantEnds;
    std::vector<const uint8_t *> effectRecords;
    const uint8_t *              effectsData = nullptr;
    std::vector<uint32_t>        constants;  // indexes of the geometry's named constants
    uint32_t                     useCount = 1;
    int32_t                      releaseTime = 0;
};

// The default textures and materials, created with the first set.
enum MdlDefaultTexId : uint32_t {
    MDL_TEX_CLEAR, MDL_TEX_MISSING, MDL_TEX_RED, MDL_TEX_GREEN, MDL_TEX_WHITE,
    MDL_TEX_RED_HALF, MDL_TEX_GREEN_HALF, MDL_TEX_BLUE_HALF, MDL_TEX_COUNT,
};
enum MdlDefaultMatId : uint32_t {
    MDL_MAT_RED, MDL_MAT_GREEN, MDL_MAT_WHITE, MDL_MAT_WHITE_LINE, MDL_MAT_FALLBACK,
    MDL_MAT_RED_HALF, MDL_MAT_GREEN_HALF, MDL_MAT_BLUE_HALF, MDL_MAT_COMPLEXITY, MDL_MAT_COUNT,
};
HGrTexture  ModelDefaultTexture(MdlDefaultTexId which);
HGrMaterial ModelDefaultMaterial(MdlDefaultMatId which);
// A new handle of the fallback material.
HGrMaterial ModelFallbackMaterial();
bool        ModelMaterialDefaultsExist();
void        ModelMaterialDefaultsCreate();
void        ModelMaterialDefaultsFree();

// Finds or builds the set and makes it the caller's, releasing the one `*set` held; the flag word
// then carries the new set's result flags and none of the old one's. Returns the result flags.
uint32_t ModelMaterialSetAcquire(ModelGeometry * geometry, int32_t key, const ModelSlotTextures & slots,
                                 uint32_t transformBase, ModelMaterialSet ** set, uint32_t * flags);
void     ModelMaterialSetRelease(ModelMaterialSet * set);
void     ModelMaterialSetsAge(int32_t step);
void     ModelMaterialSetsFlush();
size_t   ModelMaterialSetsUnused();
int32_t  ModelMaterialClock();

void     ModelSkipTextureWait(uint32_t flag);
int32_t  ModelGetTextureWait();
int32_t  ModelGetMaterialMode();
void     ModelSetMaterialMode(int32_t mode);

// Empty instance slots from the geometry's slot tables, loading their textures on first use.
void     ModelResolveSlotTextures(ModelGeometry * geometry, bool secondTable, ModelSlotTextures * slots,
                                  uint32_t flags);
// Drops the geometry's loaded textures and slot tables (its sets are gone by then).
void     ModelGeometryFreeTextures(ModelGeometry * geometry);
