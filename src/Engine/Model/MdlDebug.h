// Debug views of an instance: the texture modes (mip levels tinted, part-count colour) with
// their material sets, and the overlay model drawn with the instance.
#pragma once
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/MdlInstance.h"

// Texture modes.
enum : int32_t {
    MODEL_TEXTURE_NORMAL     = 0,
    MODEL_TEXTURE_MIP_TINT   = 1,
    MODEL_TEXTURE_COMPLEXITY = 2,
};

// Overlay kinds (1-10; 0 none).
enum : int32_t {
    MODEL_OVERLAY_NONE        = 0,
    MODEL_OVERLAY_VOLUMES     = 1,
    MODEL_OVERLAY_WALLS       = 2,
    MODEL_OVERLAY_COLLISION   = 3,
    MODEL_OVERLAY_PATHS       = 4,
    MODEL_OVERLAY_NORMALS     = 5,
    MODEL_OVERLAY_BONE_GROUPS = 6,
    MODEL_OVERLAY_SIZE_0      = 7,
    MODEL_OVERLAY_SIZE_1      = 8,
    MODEL_OVERLAY_LIGHTS      = 9,
    MODEL_OVERLAY_SOUNDS      = 10,
};

// Modes other than 0-2 change nothing (0). Mode 2 paints the parts in the colour of the
// geometry's part count; leaving it restores the opaque-only flag as it was.
uint32_t ModelApplyTextureMode(ModelInstance * instance, int32_t mode);
// ARGB of a geometry with `parts` parts: white, through green and yellow, to red.
uint32_t ModelComplexityColor(uint32_t parts);

// Closes the overlay and stores the kind (any value); 1 for kinds 1-10, also when nothing
// could be drawn.
uint32_t ModelSetDebugOverlay(ModelInstance * instance, int32_t kind);
// After a render build: the overlay of the stored kind made again for the new parts.
void     ModelRefreshDebugOverlay(ModelInstance * instance);
uint32_t ModelCreateDebugOverlay(ModelInstance * instance, int32_t kind);

// The geometry's per-mesh line geosets of normals (tangents, binormals) and its geosets
// coloured by the bone count of each vertex's group (once per geometry).
const std::vector<HandleRec *> & ModelNormalGeosets(ModelGeometry * geometry);
const std::vector<HandleRec *> & ModelBoneGroupGeosets(ModelGeometry * geometry);

// A texture of the model (logged and none when it cannot be loaded or its sides are not powers
// of two); the caller frees the image.
ImgBuffer *  ModelLoadTextureImage(const wchar_t * modelName, const wchar_t * textureName, ImgSize * size,
                                   ImgFormat * format, uint32_t * levels);
// The texture with mip levels 1, 2 and 3 onwards in red, green and blue (DXT1, DXT3 and DXT5),
// else the white texture.
HGrTexture   ModelLoadTintedTexture(const wchar_t * modelName, const wchar_t * textureName);
// Tints levels 1 .. levels - 1 of a DXT1, DXT3 or DXT5 image in place; false for other formats.
bool         ModelTintMipLevels(ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levels);
// The tinted textures of every texture name (once per geometry).
void         ModelGeometryTintTextures(ModelGeometry * geometry);

struct ModelMaterialSet;
struct ModelTexture;
struct ModelMaterial;
// Materials of the mip-tint set (key -1): a texture entry's stages, and a material entry's
// compiled material, over the tinted textures; `first...` count stages, references and vectors
// of the entries before.
HGrMaterial  ModelMipTintStageMaterial(const ModelMaterialSet * set, const ModelTexture & entry, uint32_t firstStage);
HGrMaterial  ModelMipTintCompiledMaterial(const ModelMaterialSet * set, const ModelMaterial & material,
                                          uint32_t firstRef, uint32_t firstVector);
