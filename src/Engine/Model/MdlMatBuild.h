// Building the materials of a set: geoset materials with the stages of an effect, the simplified
// translucent forms, the dark overlay, compiled materials (replaced through the effect table),
// the glow materials, and the textures they draw.
#pragma once
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlTex.h"

#include <string>

struct ModelMaterialSet;

// Every material of a new set, by its key.
void        ModelBuildSetMaterials(ModelMaterialSet * set, const ModelEffectTable * table, uint32_t transformBase);

// Stage arrays of one material, up to 16 stages.
struct ModelStages : ModelEffectStages {
    uint32_t count = 0;
    const int32_t * Transforms() const { return reinterpret_cast<const int32_t *>(transforms); }
};

// Null when the device has no glow form for these stages.
HGrMaterial ModelBuildGlowMaterial(const ModelStages & stages, uint32_t materialFlags, uint32_t sortClass,
                                   const uint8_t * effectEntry, bool translucent);
// A file's stage flags as the core takes them.
uint32_t    ModelStageFlags(uint32_t flags);
HGrMaterial ModelCreateStageMaterial(const ModelStages & stages, uint32_t materialFlags, uint32_t sortClass);
HGrMaterial ModelLoadCompiledMaterial(const wchar_t * name, uint32_t textureCount, HandleRec * const textures[],
                                      uint32_t constantCount, const uint32_t constants[], uint32_t materialFlags);
HGrTexture  ModelResolveStageTexture(const ModelGeometry * geometry, uint32_t reference, uint32_t slotWord,
                                     const ModelSlotTextures & slots);
// The missing texture (a new handle) when the name may not be opened for the model.
HGrTexture  ModelLoadTexture(const wchar_t * modelName, const wchar_t * textureName, bool cube, uint32_t loadFlags);
// The name a model's file is opened by: its archive id name, or its path next to the model
// (lower-cased); false (logged once) when the name may not be opened.
bool        ModelResolveTexturePath(const wchar_t * modelName, const wchar_t * name, std::wstring * path);
uint32_t    ModelSortClass(uint32_t sortClass, uint32_t firstOp);
