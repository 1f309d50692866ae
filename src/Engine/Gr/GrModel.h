// Render models: ordered parts that pair geometry with a material, placed through transform
// slots, bound to a view and a light zone, and queued each frame into the device's draw lists.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrGeom.h"

#include <cstdint>
#include <vector>

using HGrModel = HandleRec *;

class CGrMaterial;
class CIGrLightZone;

constexpr uint32_t GR_SORT_CLASSES = 17;
constexpr uint32_t GR_RENDER_LAYERS = 9;  // the model render context keeps a tally per layer
constexpr uint32_t GR_RENDER_KEEP_DEPTHS = 0x1;  // keep the group depths of the previous call
constexpr uint32_t GR_RENDER_CLASS_16 = 0x2;     // draw only sort class 16

// A keyed shader constant of a part.
struct GrModelConstant {
    uint32_t key;
    float    value[4];
};
static_assert(sizeof(GrModelConstant) == 20);

// What the device sorts and writes of a queued part.
struct GrModelPart {
    uint32_t        modelId;
    uint32_t        part;
    uint32_t        geometryId;  // dynamic geometry, or GR_ID_NONE
    uint32_t        geosetId;    // or GR_ID_NONE
    uint32_t        sortClass;
    float           depth;
    uint32_t        materialObjectId;
    uint32_t        materialFlags;
    uint32_t        collageId;
    uint32_t        creationFlags;
    uint32_t        viewId;
    uint32_t        argb;
    CIGrLightZone * zone;
    CIGrLightZone * secondZone;
    GrSphere        bounds;
    uint32_t        lightMask;
    const GrModelConstant * constants;  // sorted by key
    uint32_t        constantCount;
};

using GrSortLists = std::vector<GrModelPart *>[GR_SORT_CLASSES];

// Creation. Geometry handles are geosets or dynamic sources; visible and colours may be null.
HGrModel GrModelCreate(uint32_t count, HandleRec * const geometry[], HandleRec * const materials[],
                       const uint32_t visible[], const uint32_t colours[]);
// One part drawing `count` placed copies of one-group geosets; uv and v rows are 3 floats.
HGrModel GrModelCreateBatch(uint32_t count, HandleRec * const geometry[], HandleRec * material,
                            const float row0[][4], const float row1[][4], const float row2[][4],
                            const float uRow[][3], const float vRow[][3], uint32_t setCodes);
HGrModel GrModelClone(HGrModel model);
// The same as GrModelCreate from geoset ids and material objects (the core's text models).
HGrModel GrModelAllocObject(uint32_t count, const uint32_t geosets[], CGrMaterial * const materials[],
                            const uint32_t visible[], const uint32_t colours[]);

// Appearance.
void GrModelSetColor(HGrModel model, const uint32_t & argb);
void GrModelSetPartColor(HGrModel model, uint32_t part, const uint32_t & argb);
void GrModelSetAlpha(HGrModel model, uint32_t alpha);
void GrModelSetVisible(HGrModel model, uint32_t visible);
void GrModelSetPartVisible(HGrModel model, uint32_t part, uint32_t visible);
void GrModelSetLayer(HGrModel model, uint32_t layer);
void GrModelObjectSetLayer(HGrModel model, uint32_t layer);
void GrModelSetUserId(HGrModel model, uint32_t id);
void GrModelSetPartConstant(HGrModel model, uint32_t part, uint32_t key, const float values[4]);

// Structure: never while the model is queued.
void GrModelSetPartGeoset(HGrModel model, uint32_t part, HandleRec * geometry);
void GrModelSetGeosets(HGrModel model, uint32_t count, HandleRec * const geometry[]);
void GrModelSetPartMaterial(HGrModel model, uint32_t part, HandleRec * material);
void GrModelSetMaterial(HGrModel model, HandleRec * material);
void GrModelBindView(HGrModel model);
void GrModelsBindView(uint32_t count, const HGrModel models[]);
void GrModelsSetLightZone(uint32_t count, const HGrModel models[], HandleRec * zone);
void GrModelsSetDefaultLightZone(uint32_t count, const HGrModel models[]);

// Per-model matrices: from the tops of transform stacks 3 and 4.
void GrModelSetTextureTransform(HGrModel model, uint32_t slot);
void GrModelSetTextureTransform2(HGrModel model, uint32_t slot);

// Transform slots: the world stack's top into a slot, a slot onto the world stack.
void GrModelSetTransform(HGrModel model, uint32_t slot);
// `count` matrices into slots first, first + 1, ...: as many GrModelSetTransform calls would.
void GrModelSetTransforms(HGrModel model, uint32_t first, uint32_t count, const GrMatrix4x3 matrices[]);
void GrModelLoadTransform(HGrModel model, uint32_t slot);
void GrModelObjectResetTransform(HGrModel model, uint32_t slot);

// Frame caches.
void GrModelsAddUse(uint32_t count, const HGrModel models[]);
void GrModelsRemoveUse(uint32_t count, const HGrModel models[]);

// Lowers `distance` to the nearest hit of a visible part; flags bit 0 skips translucent parts.
bool GrModelIntersectRay(HGrModel model, const Vec3 & origin, const Vec3 & direction, float spread,
                         float * distance, uint32_t flags);
// Over the group spheres of the models (radius 0 skipped): the largest horizontal reach from
// (x, y) and the z range.
void GrModelsGetExtent(uint32_t count, const HGrModel models[], const float point[2], float * reach,
                       float range[2]);

// Queries of the model object.
GrIdObject *        GrModelObjectGetPartGeometry(HGrModel model, uint32_t part);
uint32_t            GrModelObjectGetUserId(HGrModel model);
uint32_t            GrModelObjectGetTextureTransforms(HGrModel model, const GrMatrix4x3 ** first);
uint32_t            GrModelObjectGetBumpMatrices(HGrModel model, const GrMatrix4x3 ** first);
uint32_t            GrModelObjectGetPartMatrices(HGrModel model, uint32_t part, const GrMatrix4x3 ** first);
const GrMatrix4x3 * GrModelObjectGetSlotMatrix(HGrModel model, uint32_t slot);
uint32_t            GrModelObjectGetSlotCount(HGrModel model);
// Four floats per group: centre and radius in world space.
uint32_t            GrModelObjectGetGroupSpheres(HGrModel model, const float (**spheres)[4]);

// The render queue: files the visible parts of a model whose layer is in the mask, adding their
// triangles to the tally of the model's layer; the device's end of scene releases the queue.
void GrModelQueue(uint32_t deviceId, HandleRec * model, float context[GR_RENDER_LAYERS], uint32_t layerMask,
                  uint32_t flags, GrSortLists & lists);

// Back-end callbacks (by id).
uint32_t            DdiModelGetInfo(uint32_t modelId);
void                DdiViewGetMatrices(uint32_t viewId, float view[16], float projection[16], float camera[3]);
const float *       DdiModelGetDepthPlanes(uint32_t viewId, uint32_t modelId, uint32_t part, uint32_t * count);
const GrMatrix4x3 * DdiModelGetPartTransform(uint32_t modelId, uint32_t part);
const float *       DdiModelGetBoneMatrices(uint32_t modelId, uint32_t part, uint32_t * count);
// 16 floats per group.
const float *       DdiModelGetPartMatrices(uint32_t modelId, uint32_t part, uint32_t * count);
const float *       DdiModelGetStageTextureMatrices(uint32_t modelId, uint32_t stages, const int32_t codes[],
                                                    const uint32_t threeD[]);
const float *       DdiModelGetStageBumpMatrices(uint32_t modelId, uint32_t stages, const int32_t codes[]);

// Writes draw batches of the visible parts of `count` models.
void     GrDeviceRenderModels(HandleRec * device, uint32_t count, const HGrModel models[], uint32_t flags);

#if defined(OV_DEV) || defined(OV_GR_BENCH)
// Test seams: a part's record, the layer, the light zone, the part count, and the combiner program.
GrModelPart &           GrModelTestPart(HGrModel model, uint32_t part);
uint32_t                GrModelTestLayer(HGrModel model);
CIGrLightZone *         GrModelTestZone(HGrModel model);
uint32_t                GrModelTestPartCount(HGrModel model);
std::vector<int32_t> &  GrModelTestProgram(HGrModel model);
uint32_t                GrModelTestQueueCount(HGrModel model);
// Transform slots written by GrModelSetTransform(s) since the start.
uint32_t                GrModelTestSlotWrites();
// The log of bad transforms starts again with its full limit.
void                    GrModelTestResetBadTransformLog();
#endif
