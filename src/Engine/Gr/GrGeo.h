// Geosets: static vertices in one format, 16-bit triangle indices and vertex groups moved by
// transform slots. Their data is shared by reference and replaced, never changed in place.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"

#include <cstdint>
#include <memory>
#include <vector>

using HGrGeoset = HandleRec *;

// Vertices one draw can address with 16-bit indices.
constexpr uint32_t GR_MAX_INDEXED_VERTICES = 0x10000;

// Ownership bits: the geoset takes over a buffer from the base library's heap instead of copying.
enum : uint32_t {
    GR_GEOSET_OWN_INDICES = 0x1,
    GR_GEOSET_OWN_VERTICES = 0x2,
};

struct IGrFreeBlock {
    void operator()(void * block) const;
};

class CIGrGeosetData : public CRefCounted {
public:
    ~CIGrGeosetData() override = default;

    std::unique_ptr<uint16_t[], IGrFreeBlock> indices;
    uint32_t                                  indexCount = 0;
    uint32_t                                  groupsInUse = 0;
    uint32_t                                  verticesInUse = 0;
    std::unique_ptr<uint8_t[], IGrFreeBlock>  vertices;
    std::vector<uint32_t>                     groupVertexCounts;
    std::vector<uint32_t>                     groupSizes;
    std::vector<uint32_t>                     slots;
    GrFvfCode                                 format = 0;
    uint32_t                                  vertexCount = 0;
    uint32_t                                  vertexSize = 0;
    uint32_t                                  slotCount = 0;
};

class CIGrGeoset : public GrIdObject {
public:
    CIGrGeoset() : GrIdObject(GR_KIND_GEOSET) {}
    ~CIGrGeoset() override;

    CIGrGeosetData * data = nullptr;  // one counted reference
};

HGrGeoset GrGeosetCreate(uint32_t vertexCount, GrFvfCode format, const void * vertices, uint32_t indexCount,
                         const uint16_t indices[], uint32_t ownership);
// `groupSizes` (slots per group) and `slots` may be null: one slot per group, all slot 0.
HGrGeoset GrGeosetCreateEx(uint32_t vertexCount, GrFvfCode format, const void * vertices, uint32_t indexCount,
                           const uint16_t indices[], uint32_t groupCount, const uint32_t groupSizes[],
                           uint32_t slotCount, const uint32_t slots[], uint32_t ownership);
HGrGeoset GrGeosetCreateFromGeoset(HGrGeoset source, uint32_t indexCount, const uint16_t indices[],
                                   uint32_t ownership);
void      GrGeosetSetIndices(HGrGeoset geoset, uint32_t indexCount, const uint16_t indices[], uint32_t verticesInUse,
                             uint32_t ownership);
// An object with one reference and no handle.
GrIdObject * GrGeosetAllocObject(uint32_t vertexCount, GrFvfCode format, const void * vertices, uint32_t indexCount,
                                 const uint16_t indices[], uint32_t ownership);
CIGrGeoset * GrGeosetFromHandle(HGrGeoset geoset);
// The triangles of a geoset; 0 for an id that names none.
uint32_t GrGeosetGetTriangleCount(uint32_t geosetId);

// Appends the geoset's vertices, converted to `dstCode` with positions and directions through
// `placement` and texture sets through `texture` (when given), and its indices offset by the
// vertices already written; advances both counters.
void GrGeosetAppendConverted(const CIGrGeoset * geoset, void * dstVertices, GrFvfCode dstCode,
                             uint32_t * vertexCounter, uint16_t dstIndices[], uint32_t * indexCounter,
                             const GrMatrix4x3 & placement, const GrMatrix4x3 * texture);
// Writes (u, v), or zeros without `uv`, into set `set` of `count` converted vertices from `start`
// on, unless the geoset has that set itself.
void GrGeosetFillTexSet(const CIGrGeoset * geoset, void * dstVertices, GrFvfCode dstCode, uint32_t start,
                        uint32_t count, uint32_t set, const float uv[2]);
// One bound per group, from that group's vertices.
void GrGeosetGetGroupBounds(const CIGrGeoset * geoset, GrBoundVolume bounds[]);

// Back-end callbacks; the id must name a geoset.
void DdiGeosetGetIndices(uint32_t geosetId, uint32_t * indexCount, const uint16_t ** indices, uint32_t * verticesInUse);
void DdiGeosetGetData(uint32_t geosetId, uint32_t * vertexCount, const void ** vertices, GrFvfCode * format);
