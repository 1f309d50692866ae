// Materials: how the textures of a drawn part are combined and blended. Collages, material
// objects, materials, programs and compiled images are shared by content.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrStage.h"

#include <cstdint>

using HGrMaterial = HandleRec *;
using HGrMaterialProgram = HandleRec *;

class CGrMaterial;
class CIGrTextureRef;

constexpr uint32_t GR_MATERIAL_DISABLE_CULLING = 0x80;
constexpr uint32_t GR_MATERIAL_WAIT_READY = 0x2;  // ready only once built and its textures are
constexpr uint32_t GR_MATERIAL_TRANSLUCENT = 0x4000000;  // object flag
constexpr uint32_t GR_MATERIAL_LIT = 0x80000;             // object flag
constexpr uint32_t GR_MATERIAL_NO_FOG = 0x100;  // drawn without the device's fog (item flag)

// Texture operations, one per texture; missing arrays read as zeros. Sort order 0-16 (0: chosen).
HGrMaterial GrMaterialCreate(uint32_t count, HandleRec * const textures[], const uint32_t ops[],
                             const uint32_t stageFlags[], const int32_t coordSets[], const int32_t transforms[],
                             uint32_t creationFlags, uint32_t sortOrder);
// The same over texture records: the material with one reference and no handle.
CGrMaterial * GrMaterialObjectCreate(uint32_t count, CIGrTextureRef * const textures[], const uint32_t ops[],
                                     const uint32_t stageFlags[], const int32_t coordSets[],
                                     const int32_t transforms[], uint32_t creationFlags, uint32_t sortOrder);
// Explicit passes of stage records; a null texture means the stage has none.
HGrMaterial GrMaterialCreateStages(uint32_t passCount, const uint32_t blends[], const uint32_t stagesPerPass[],
                                   uint32_t stageCount, const uint32_t argSources[], HandleRec * const textures[],
                                   const uint32_t colourOps[], const uint32_t alphaOps[], const uint32_t stageFlags[],
                                   const int32_t coordSets[], const int32_t transforms[], uint32_t creationFlags,
                                   uint32_t sortOrder);
// One pixel program (and optionally one vertex program) per pass.
HGrMaterial GrMaterialCreateFromPrograms(uint32_t passCount, HGrMaterialProgram const pixel[],
                                         HGrMaterialProgram const vertex[], const uint32_t texturesPerPass[],
                                         HandleRec * const textures[], const uint32_t stageFlags[],
                                         const int32_t coordSets[], const int32_t transforms[],
                                         const uint32_t blends[], uint32_t creationFlags, uint32_t sortOrder);
// A compiled image held by the caller's program: built at once.
HGrMaterial GrMaterialCreateFromData(uint32_t size, const void * image, uint32_t textureCount,
                                     HandleRec * const textures[], uint32_t transformCount,
                                     const uint32_t transforms[], uint32_t creationFlags);
// A compiled material file: read in the background, built on first use.
HGrMaterial GrMaterialLoad(const wchar_t name[], uint32_t textureCount, HandleRec * const textures[],
                           uint32_t transformCount, const uint32_t transforms[], uint32_t creationFlags);
// Kind 0 pixel, 1 vertex. Programs with equal tokens are one program; the first names stay.
HGrMaterialProgram GrMaterialProgramCreate(uint32_t kind, uint32_t size, const void * tokens, uint32_t nameCount,
                                           const char * const names[]);
// A module's programs from one table: each slot gets the program of its token words.
struct GrMaterialProgramSource {
    HGrMaterialProgram * slot;
    uint32_t             kind;
    const uint32_t *     tokens;
    uint32_t             count; // words
};
void GrMaterialProgramsCreate(uint32_t sourceCount, const GrMaterialProgramSource sources[], uint32_t nameCount,
                              const char * const names[]);

struct GrMaterialInfo {
    uint32_t objectId;
    uint32_t objectFlags;
    uint32_t collageId;
    uint32_t creationFlags;
    uint32_t sortOrder;
};

CGrMaterial *  GrMaterialFromHandle(HGrMaterial material);
// True for a material's handle (not a texture's).
bool           GrMaterialIsHandle(HandleRec * handle);
void           GrMaterialAddRef(CGrMaterial * material);
void           GrMaterialRelease(CGrMaterial * material);
// These build a compiled material first.
GrMaterialInfo GrMaterialGetInfo(CGrMaterial * material);
uint32_t       GrMaterialGetTexArrayRange(CGrMaterial * material);
uint32_t       GrMaterialGetTexTransformRange(CGrMaterial * material);
bool           GrMaterialIsValid(CGrMaterial * material);
bool           GrMaterialObjectIsReady(CGrMaterial * material);
bool           GrMaterialIsReady(HGrMaterial material);
// Marks the textures the material needs at `level` (0-3) as used on a device.
void           GrMaterialTouchTextures(CGrMaterial * material, uint32_t device, uint32_t level, float weight);
// Per frame: polls the material files still being read.
void           GrMaterialFilePump();
// Sends the material to the back end at once; false when invalid or not preparable.
bool           GrDeviceValidateMaterial(HGrDevice device, HGrMaterial material);

// Back-end callbacks.
uint32_t       DdiMaterialGetTextures(uint32_t collageId, const uint32_t ** ids);
uint32_t       DdiMaterialGetPass(uint32_t objectId, uint32_t pass, uint32_t capacities[], GrStageRecord records[],
                                  uint32_t * flags, bool * last);
const void *   DdiMaterialGetChunk(uint32_t objectId, uint32_t chunkId, uint32_t * flags, uint32_t * transformCount,
                                   const uint32_t ** transforms);
uint32_t       DdiMaterialIsCompiled(uint32_t objectId);
void           DdiPixelProgramGetData(uint32_t id, uint32_t * size, const void ** tokens, uint32_t * nameCount,
                                      const char * const ** names);
void           DdiVertexProgramGetData(uint32_t id, uint32_t * size, const void ** tokens, uint32_t * nameCount,
                                       const char * const ** names);
