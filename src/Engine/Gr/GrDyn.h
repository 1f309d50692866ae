// Dynamic geometry: sources that write their vertices and indices when the back end fills a
// buffer for them, and dynasets, whose owner rewrites them whenever it likes.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"

#include <cstdint>
#include <vector>

using HGrDynaset = HandleRec *;

class CIGrDynGeometry : public GrIdObject {
public:
    // One group of one slot.
    explicit CIGrDynGeometry(uint32_t slot);
    // `groupSizes` and `slots` may be null (sizes 1, slots 0); the slot list covers every member.
    CIGrDynGeometry(uint32_t groupCount, const uint32_t groupSizes[], uint32_t slotCount, const uint32_t slots[]);

    virtual uint32_t  UserId() const { return 0; }
    virtual GrFvfCode VertexFormat() const = 0;
    // Writes exactly the counts announced; `transformed` gets 1 when the palette is applied.
    virtual void      OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode format, uint32_t indexCount,
                                     uint16_t indices[], const GrMatrix4x3 * palette, const CIGrView * view,
                                     uint32_t * transformed, uint32_t passThrough) = 0;
    virtual uint32_t  IndexCount() const { return 0; }
    virtual uint32_t  VertexCount() const = 0;

    const std::vector<uint32_t> & GroupSizes() const { return m_groupSizes; }
    const std::vector<uint32_t> & Slots() const { return m_slots; }
    uint32_t                      PaletteSize() const { return m_paletteSize; }
    uint32_t                      GroupCount() const { return uint32_t(m_groupSizes.size()); }
    // The bound once per group.
    void                          CopyBounds(GrBoundVolume out[]) const;

    GrBoundVolume bounds{};

private:
    std::vector<uint32_t> m_groupSizes;
    std::vector<uint32_t> m_slots;
    uint32_t              m_paletteSize = 0;
};

HGrDynaset GrDynasetCreate(GrFvfCode format, uint32_t slot);
// n vertices of the format's stride to write; older vertices that still fit are kept.
void *     GrDynasetLockVertices(HGrDynaset dynaset, uint32_t n);
// Ends the vertex writing; a box beyond +-1,000,000 leaves the bounds empty.
void       GrDynasetSetBounds(HGrDynaset dynaset, const Vec3 & low, const Vec3 & high);
uint16_t * GrDynasetLockIndices(HGrDynaset dynaset, uint32_t n);
void       GrDynasetUnlock(HGrDynaset dynaset);
// A copy of n indices; 0 frees the list.
void       GrDynasetSetIndices(HGrDynaset dynaset, uint32_t n, const uint16_t indices[]);

// The geometry object behind a handle of geosets or dynamic sources.
GrIdObject * GrGeometryFromHandle(HandleRec * geometry);

// Back-end callbacks; the id must name a dynamic source.
uint32_t DdiGeometryGetVertexFormat(uint32_t geometryId);
uint32_t DdiGeometryGetIndexCount(uint32_t geometryId);
uint32_t DdiGeometryGetVertexCount(uint32_t geometryId);
void     DdiGeometryOutputVertices(uint32_t vertexCount, void * vertices, uint32_t format, uint32_t indexCount,
                                   uint16_t * indices, uint32_t geometryId, uint32_t viewId,
                                   const GrMatrix4x3 * palette, uint32_t * transformed, uint32_t passThrough);
