// Render models as the graphics core sees them: the part records that the model queue fills
// and model rendering sorts and writes as draw batches.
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
    const void *    constants;  // keyed entries: a u32 key and four floats
    uint32_t        constantCount;
};

using GrSortLists = std::vector<GrModelPart *>[GR_SORT_CLASSES];

// A model of one part per geoset and material pair, holding one reference for the caller.
HGrModel GrModelAllocObject(uint32_t geosetCount, const uint32_t geosets[], CGrMaterial * const materials[],
                            uint32_t, uint32_t);
void     GrModelObjectSetLayer(HGrModel model, uint32_t layer);
// Transform slot 0 becomes identity.
void     GrModelObjectResetTransform(HGrModel model, uint32_t slot);
// Queues the visible parts of a model in the lists of their sort classes when its layer is in
// the mask, adding their triangles to the tally of the model's layer in `context` (the device's
// model render context); counts a queue reference that the end of the scene drops.
void     GrModelQueue(uint32_t deviceId, HandleRec * model, float context[GR_RENDER_LAYERS], uint32_t layerMask,
                      uint32_t flags, GrSortLists & lists);
// Back-end callback: the vertex-format code of dynamic geometry.
uint32_t DdiGeometryGetVertexFormat(uint32_t geometryId);

// Writes draw batches of the visible parts of `count` models.
void     GrDeviceRenderModels(HandleRec * device, uint32_t count, const HGrModel models[], uint32_t flags);

#if defined(OV_DEV) || defined(OV_GR_BENCH)
// Test seams of the stand-in: a part's record as the test wants it queued (ids and material
// fields are kept), and the vertex format of dynamic geometry.
GrModelPart & GrModelTestPart(HGrModel model, uint32_t part);
uint32_t      GrModelTestLayer(HGrModel model);
uint32_t      GrModelTestPartCount(HGrModel model);
void          GrGeometryTestSetVertexFormat(uint32_t geometryId, uint32_t format);
#endif
