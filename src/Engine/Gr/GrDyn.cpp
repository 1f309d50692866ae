/*
 * Keeps geometry whose vertices and indices are rewritten by its owner and copied out when the
 * back end asks for them. The owner works through a handle: locking the vertices hands out
 * storage, setting the bounds ends that lock, and indices have a lock of their own or are copied
 * in whole. The back end works through an id: it reads the format and counts, then has the object
 * write into buffers of that size. Those counts must still hold at output time, so the data must
 * not be resized between the two steps.
 */
#include "Engine/Gr/GrDyn.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrView.h"

#include <algorithm>
#include <cstring>

// Braces make one-element lists here; parentheses would read the numbers as lengths. Slot 3 gives
// one group of size 1, the slot list {3} and a palette size of 4.
CIGrDynGeometry::CIGrDynGeometry(uint32_t slot)
    : GrIdObject(GR_KIND_DYNASET), m_groupSizes{1}, m_slots{slot}, m_paletteSize(slot + 1) {}

CIGrDynGeometry::CIGrDynGeometry(uint32_t groupCount, const uint32_t groupSizes[], uint32_t slotCount,
                                 const uint32_t slots[])
    : GrIdObject(GR_KIND_DYNASET) {
    // A count of 0 is raised to 1, so a non-null groupSizes must hold at least one entry.
    groupCount = std::max(groupCount, 1u);
    if (groupSizes) {
        m_groupSizes.assign(groupSizes, groupSizes + groupCount);
        for (uint32_t size : m_groupSizes)
            ASSERT(size != 0);
    } else {
        m_groupSizes.assign(groupCount, 1);
    }
    // Like geosets: the combiner reads one slot per group member.
    uint32_t members = 0;
    for (uint32_t size : m_groupSizes)
        members += size;
    if (slots)
        m_slots.assign(slots, slots + slotCount);
    // Missing slots are filled with 0. Group sizes {2, 1} with the single slot 4 give three
    // members, the list {4, 0, 0} and a palette size of 5. Each group has a member, so the list is
    // not empty when its maximum is taken.
    m_slots.resize(std::max<size_t>({m_slots.size(), size_t(members), size_t(slotCount)}), 0);
    m_paletteSize = *std::max_element(m_slots.begin(), m_slots.end()) + 1;
}

// The caller provides room for GroupCount() entries.
void CIGrDynGeometry::CopyBounds(GrBoundVolume out[]) const {
    for (size_t g = 0; g < m_groupSizes.size(); ++g)
        out[g] = bounds;
}

namespace IGrDyn {

class CDynaset : public CIGrDynGeometry {
public:
    CDynaset(GrFvfCode code, uint32_t slot) : CIGrDynGeometry(slot), format(code), stride(GrFvfGetVertexSize(code)) {}

    GrFvfCode VertexFormat() const override { return format; }
    uint32_t  IndexCount() const override { return uint32_t(indices.size()); }
    uint32_t  VertexCount() const override { return vertexCount; }
    // Copies the stored data unchanged: palette and view are ignored, and transformed is set to 0
    // to say that no palette was applied. The counts must equal the stored ones, because they size
    // the copies.
    void      OutputVertices(uint32_t count, void * dst, GrFvfCode code, uint32_t indexCount, uint16_t dstIndices[],
                             const GrMatrix4x3 *, const CIGrView *, uint32_t * transformed, uint32_t) override {
        ASSERT(code == format && indexCount == indices.size() && count == vertexCount);
        if (count)
            std::memcpy(dst, bytes.data(), size_t(count) * stride);
        *transformed = 0;
        if (indexCount)
            std::memcpy(dstIndices, indices.data(), size_t(indexCount) * sizeof(uint16_t));
    }

    bool                  indexLock = false;
    bool                  vertexLock = false;
    std::vector<uint16_t> indices;
    std::vector<uint8_t>  bytes;
    // Kept in step with bytes, which holds vertexCount * stride bytes.
    uint32_t              vertexCount = 0;
    GrFvfCode             format;
    uint32_t              stride;
};

CDynaset * Dynaset(HGrDynaset handle) {
    return static_cast<CDynaset *>(GrObjectFromHandle(GR_KIND_DYNASET, handle));
}

// Casts only to the base class, since every dynamic source shares this kind; Dynaset above needs a
// handle whose object really is a CDynaset.
CIGrDynGeometry * Source(uint32_t id) {
    return static_cast<CIGrDynGeometry *>(GrObjectFromId(GR_KIND_DYNASET, id));
}

} // namespace IGrDyn

HGrDynaset GrDynasetCreate(GrFvfCode format, uint32_t slot) {
    ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
    // The same key is used by GrGeometryFromHandle, so a dynaset's handle is accepted wherever
    // geometry is looked up that way.
    return HandleCreate(new IGrDyn::CDynaset(format, slot), "HGrDynaset", HandleKey("grgm"), nullptr, nullptr);
}

void * GrDynasetLockVertices(HGrDynaset handle, uint32_t n) {
    IGrDyn::CDynaset * d = IGrDyn::Dynaset(handle);
    ASSERT(!d->vertexLock);
    d->vertexLock = true;
    d->vertexCount = n;
    // Ten vertices of stride 24 take 240 bytes. Resizing may move the storage, so a pointer from
    // an earlier lock must not be used again.
    d->bytes.resize(size_t(n) * d->stride);
    return d->bytes.data();
}

void GrDynasetSetBounds(HGrDynaset handle, const Vec3 & low, const Vec3 & high) {
    IGrDyn::CDynaset * d = IGrDyn::Dynaset(handle);
    ASSERT(d->vertexLock);
    // This is what ends the vertex lock, so each GrDynasetLockVertices needs one call here before
    // the next lock; GrDynasetUnlock ends only the index lock.
    d->vertexLock = false;
    constexpr float LIMIT = GR_BOUND_LIMIT;
    // One coordinate out of range clears the whole bound. A NaN fails its comparison and takes the
    // same path.
    if (low.x >= -LIMIT && low.y >= -LIMIT && low.z >= -LIMIT && high.x <= LIMIT && high.y <= LIMIT &&
        high.z <= LIMIT)
        GrBoundSetBox(&d->bounds, low, high);
    else
        GrBoundClear(&d->bounds);
}

uint16_t * GrDynasetLockIndices(HGrDynaset handle, uint32_t n) {
    IGrDyn::CDynaset * d = IGrDyn::Dynaset(handle);
    ASSERT(!d->indexLock);
    d->indexLock = true;
    d->indices.resize(n);
    return d->indices.data();
}

void GrDynasetUnlock(HGrDynaset handle) {
    IGrDyn::CDynaset * d = IGrDyn::Dynaset(handle);
    ASSERT(d->indexLock);
    d->indexLock = false;
}

void GrDynasetSetIndices(HGrDynaset handle, uint32_t n, const uint16_t indices[]) {
    IGrDyn::CDynaset * d = IGrDyn::Dynaset(handle);
    if (n == 0) {
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<uint16_t>().swap(d->indices);
        return;
    }
    ASSERT(indices);
    d->indices.assign(indices, indices + n);
}

GrIdObject * GrGeometryFromHandle(HandleRec * geometry) {
    auto * object = static_cast<GrIdObject *>(HandleGetObject(geometry, HandleKey("grgm")));
    ASSERT(object);
    // Both kinds come back as their common base, so a caller must check Kind() before casting
    // further.
    ASSERT(object->Kind() == GR_KIND_GEOSET || object->Kind() == GR_KIND_DYNASET);
    return object;
}

uint32_t DdiGeometryGetVertexFormat(uint32_t geometryId) {
    return IGrDyn::Source(geometryId)->VertexFormat();
}

uint32_t DdiGeometryGetIndexCount(uint32_t geometryId) {
    return IGrDyn::Source(geometryId)->IndexCount();
}

uint32_t DdiGeometryGetVertexCount(uint32_t geometryId) {
    return IGrDyn::Source(geometryId)->VertexCount();
}

void DdiGeometryOutputVertices(uint32_t vertexCount, void * vertices, uint32_t format, uint32_t indexCount,
                               uint16_t * indices, uint32_t geometryId, uint32_t viewId, const GrMatrix4x3 * palette,
                               uint32_t * transformed, uint32_t passThrough) {
    CIGrDynGeometry * source = IGrDyn::Source(geometryId);
    const auto * view = static_cast<const CIGrView *>(GrObjectFromId(GR_KIND_VIEW_STATE, viewId));
    source->OutputVertices(vertexCount, vertices, format, indexCount, indices, palette, view, transformed,
                           passThrough);
}
