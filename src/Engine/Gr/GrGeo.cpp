/*
 * Keeps indexed triangle meshes as a reference-counted data block behind a thin object that
 * handles and ids refer to. Build makes the block from the caller's arrays, copying them or taking
 * over their heap blocks, and Wrap gives its one reference to a new object. The index list is
 * never edited in place: GrGeosetSetIndices builds a second block with the new indices, swaps it
 * in and releases the old one. The remaining functions read the current block to append converted
 * vertices to a batch, compute bounds or hand out its arrays.
 */
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrGeom.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"

#include <algorithm>
#include <cstring>

void IGrFreeBlock::operator()(void * block) const {
    FREE(block);
}

namespace IGrGeo {

// Ranges are half-open, so blocks that merely touch do not overlap.
bool Overlap(const void * a, size_t aSize, const void * b, size_t bSize) {
    auto * pa = static_cast<const uint8_t *>(a);
    auto * pb = static_cast<const uint8_t *>(b);
    return pa < pb + bSize && pb < pa + aSize;
}

// Takes over a heap block (at least `size` bytes) or copies the bytes into a new one.
void * TakeOrCopy(const void * source, size_t size, bool take) {
    // After a take the caller must no longer free the block or treat it as its own; it belongs to
    // the geoset data.
    if (take) {
        ASSERT(!source || MemSize(source) >= size);
        return const_cast<void *>(source);
    }
    // A size of 0 yields null and leaves `source` untouched, so that may be null as well.
    if (size == 0)
        return nullptr;
    void * block = ALLOC(size, 0);
    ASSERT(!Overlap(source, size, block, size));
    std::memcpy(block, source, size);
    return block;
}

void SetIndices(CIGrGeosetData * data, uint32_t count, const uint16_t indices[], uint32_t ownership) {
    data->indices.reset(static_cast<uint16_t *>(
        TakeOrCopy(indices, size_t(count) * sizeof(uint16_t), ownership & GR_GEOSET_OWN_INDICES)));
    data->indexCount = count;
}

// Returns the data with one reference, which Wrap passes on. With GR_FVF_MATRIX_INDEX the word
// behind the position is a group number below groupCount; without it, all vertices belong to the
// one group.
CIGrGeosetData * Build(uint32_t vertexCount, GrFvfCode format, const void * vertices, uint32_t indexCount,
                       const uint16_t indices[], uint32_t groupCount, const uint32_t groupSizes[],
                       uint32_t slotLength, const uint32_t slots[], uint32_t ownership) {
    ASSERT(groupCount <= 1 || (format & GR_FVF_MATRIX_INDEX));
    ASSERT(format & GR_FVF_POSITION);
    auto * data = new CIGrGeosetData;
    data->AddRef();
    data->format = format;
    data->vertexCount = vertexCount;
    data->vertexSize = GrFvfGetVertexSize(format);
    data->vertices.reset(static_cast<uint8_t *>(
        TakeOrCopy(vertices, size_t(vertexCount) * data->vertexSize, ownership & GR_GEOSET_OWN_VERTICES)));
    SetIndices(data, indexCount, indices, ownership);
    // A groupCount of 0 is treated as one group.
    groupCount = std::max(groupCount, 1u);
    data->groupVertexCounts.assign(groupCount, 0);
    if (format & GR_FVF_MATRIX_INDEX) {
        for (uint32_t v = 0; v < vertexCount; ++v) {
            uint32_t group;
            std::memcpy(&group, data->vertices.get() + size_t(v) * data->vertexSize + 12, 4);
            ASSERT(group < groupCount);
            ++data->groupVertexCounts[group];
        }
    } else {
        ASSERT(groupCount == 1);
        data->groupVertexCounts[0] = vertexCount;
    }
    if (groupSizes) {
        data->groupSizes.assign(groupSizes, groupSizes + groupCount);
        for (uint32_t size : data->groupSizes)
            ASSERT(size != 0);
    } else {
        data->groupSizes.assign(groupCount, 1);
    }
    // The combiner reads one slot per group member: the list covers every member.
    uint32_t members = 0;
    for (uint32_t size : data->groupSizes)
        members += size;
    if (slots)
        data->slots.assign(slots, slots + slotLength);
    // Group sizes are nonzero, so there is at least one member and max_element has something to
    // point at. Sizes {2, 1} with slots {4} give {4, 0, 0} and a slotCount of 5.
    data->slots.resize(std::max<size_t>(data->slots.size(), members), 0);
    data->slotCount = *std::max_element(data->slots.begin(), data->slots.end()) + 1;
    data->groupsInUse = groupCount;
    data->verticesInUse = vertexCount;
    return data;
}

CIGrGeoset * Wrap(CIGrGeosetData * data) {
    auto * geoset = new CIGrGeoset;
    geoset->data = data;
    return geoset;
}

HGrGeoset Handle(CIGrGeoset * geoset) {
    return HandleCreate(geoset, "HGrGeoset", HandleKey("grgm"), nullptr, nullptr);
}

// A copy of every field with its own vertex block; indices are the caller's to install.
CIGrGeosetData * CopyWithoutIndices(const CIGrGeosetData & source) {
    // Like Build, this starts with one reference. The caller must follow with SetIndices, which
    // sets both the index block and its count.
    auto * data = new CIGrGeosetData;
    data->AddRef();
    data->groupsInUse = source.groupsInUse;
    data->verticesInUse = source.verticesInUse;
    data->vertices.reset(static_cast<uint8_t *>(
        TakeOrCopy(source.vertices.get(), size_t(source.vertexCount) * source.vertexSize, false)));
    data->groupVertexCounts = source.groupVertexCounts;
    data->groupSizes = source.groupSizes;
    data->slots = source.slots;
    data->format = source.format;
    data->vertexCount = source.vertexCount;
    data->vertexSize = source.vertexSize;
    data->slotCount = source.slotCount;
    return data;
}

// The id must name an existing geoset, since the result is dereferenced at once.
CIGrGeosetData * DataOf(uint32_t id) {
    return static_cast<CIGrGeoset *>(GrObjectFromId(GR_KIND_GEOSET, id))->data;
}

} // namespace IGrGeo

CIGrGeoset::~CIGrGeoset() {
    if (data)
        data->Release();
}

HGrGeoset GrGeosetCreate(uint32_t vertexCount, GrFvfCode format, const void * vertices, uint32_t indexCount,
                         const uint16_t indices[], uint32_t ownership) {
    return GrGeosetCreateEx(vertexCount, format, vertices, indexCount, indices, 1, nullptr, 0, nullptr, ownership);
}

HGrGeoset GrGeosetCreateEx(uint32_t vertexCount, GrFvfCode format, const void * vertices, uint32_t indexCount,
                           const uint16_t indices[], uint32_t groupCount, const uint32_t groupSizes[],
                           uint32_t slotCount, const uint32_t slots[], uint32_t ownership) {
    ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
    return IGrGeo::Handle(IGrGeo::Wrap(IGrGeo::Build(vertexCount, format, vertices, indexCount, indices, groupCount,
                                                     groupSizes, slotCount, slots, ownership)));
}

// Gives out a counted object instead of a handle, so the caller owns a reference and has to
// release it.
GrIdObject * GrGeosetAllocObject(uint32_t vertexCount, GrFvfCode format, const void * vertices, uint32_t indexCount,
                                 const uint16_t indices[], uint32_t ownership) {
    CIGrGeoset * geoset = IGrGeo::Wrap(
        IGrGeo::Build(vertexCount, format, vertices, indexCount, indices, 1, nullptr, 0, nullptr, ownership));
    geoset->AddRef();
    return geoset;
}

CIGrGeoset * GrGeosetFromHandle(HGrGeoset geoset) {
    return static_cast<CIGrGeoset *>(GrObjectFromHandle(GR_KIND_GEOSET, geoset));
}

// Unlike in DataOf, an id that is not found is accepted here and gives 0.
uint32_t GrGeosetGetTriangleCount(uint32_t geosetId) {
    GrIdObject * geoset = GrObjectFindId(GR_KIND_GEOSET, geosetId);
    return geoset ? static_cast<CIGrGeoset *>(geoset)->data->indexCount / 3 : 0;
}

// The source keeps its data; the vertices are copied, so the two geosets share no block.
HGrGeoset GrGeosetCreateFromGeoset(HGrGeoset source, uint32_t indexCount, const uint16_t indices[],
                                   uint32_t ownership) {
    ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
    CIGrGeosetData * data = IGrGeo::CopyWithoutIndices(*GrGeosetFromHandle(source)->data);
    IGrGeo::SetIndices(data, indexCount, indices, ownership);
    return IGrGeo::Handle(IGrGeo::Wrap(data));
}

// Whoever still holds a reference to the old data goes on seeing the old indices unchanged.
void GrGeosetSetIndices(HGrGeoset handle, uint32_t indexCount, const uint16_t indices[], uint32_t verticesInUse,
                        uint32_t ownership) {
    CIGrGeoset * geoset = GrGeosetFromHandle(handle);
    CIGrGeosetData * data = IGrGeo::CopyWithoutIndices(*geoset->data);
    IGrGeo::SetIndices(data, indexCount, indices, ownership);
    data->verticesInUse = verticesInUse;
    // Counts groups until their vertices pass verticesInUse, which takes the vertices to be sorted
    // by group. With counts {10, 20, 30} and 15 in use, 10 is not past it and 30 is, so two groups
    // remain.
    uint32_t groups = 0, total = 0;
    while (total <= verticesInUse && groups < data->groupVertexCounts.size())
        total += data->groupVertexCounts[groups++];
    data->groupsInUse = groups;
    // Released only after the new data is complete, so copied `indices` may come from the old
    // block itself.
    geoset->data->Release();
    geoset->data = data;
    GrIdRelease(GR_KIND_GEOSET, geoset->Id());
}

// `placement` serves as a palette of one, so a source with matrix indices may hold index 0 only.
// Destination indices are 16 bits wide: with 100 vertices before, index 3 becomes 103, and no sum
// may pass 65535.
void GrGeosetAppendConverted(const CIGrGeoset * geoset, void * dstVertices, GrFvfCode dstCode,
                             uint32_t * vertexCounter, uint16_t dstIndices[], uint32_t * indexCounter,
                             const GrMatrix4x3 & placement, const GrMatrix4x3 * texture) {
    const CIGrGeosetData & d = *geoset->data;
    const uint32_t first = *vertexCounter;
    ConvertFvf(dstVertices, first, dstCode, d.vertices.get(), d.format, d.vertexCount, &placement, true);
    if (texture) {
        // Works in place on the vertices just converted, including sets the source lacked: their
        // zeros become the translation.
        for (uint32_t set = 0; set < GrFvfGetTexSetCount(dstCode); ++set)
            GrFvfTransformTexCoords(dstVertices, first, dstCode, set, d.vertexCount, *texture);
    }
    for (uint32_t i = 0; i < d.indexCount; ++i)
        dstIndices[*indexCounter + i] = uint16_t(d.indices[i] + first);
    *vertexCounter += d.vertexCount;
    *indexCounter += d.indexCount;
}

// Fills in a set the source format lacks, which conversion has left at zero; a set that came from
// the source is kept. For an appended geoset `start` is the vertex counter from before the append.
void GrGeosetFillTexSet(const CIGrGeoset * geoset, void * dstVertices, GrFvfCode dstCode, uint32_t start,
                        uint32_t count, uint32_t set, const float uv[2]) {
    const uint32_t bit = GR_FVF_TEX0 << set;
    ASSERT(dstCode & bit);
    if (geoset->data->format & bit)
        return;
    const float value[2] = {uv ? uv[0] : 0.0f, uv ? uv[1] : 0.0f};
    const uint32_t stride = GrFvfGetVertexSize(dstCode);
    // Code 0x305 with set 1 gives 24 + 8 = 32; the lower sets must be present.
    const uint32_t offset = GrFvfGetVertexSize(dstCode & 0xFF) + 8 * set;
    auto * p = static_cast<uint8_t *>(dstVertices) + size_t(start) * stride + offset;
    for (uint32_t i = 0; i < count; ++i, p += stride)
        std::memcpy(p, value, sizeof(value));
}

// `bounds` needs one entry per group. A single group is passed straight from the vertex array by
// stride, with no copy.
void GrGeosetGetGroupBounds(const CIGrGeoset * geoset, GrBoundVolume bounds[]) {
    const CIGrGeosetData & d = *geoset->data;
    if (d.groupVertexCounts.size() == 1) {
        GrBoundFromPoints(&bounds[0], d.vertexCount, d.vertices.get(), d.vertexSize);
        return;
    }
    // Vertices of a group are found by their group word, so no order is assumed.
    std::vector<std::vector<Vec3>> points(d.groupVertexCounts.size());
    for (uint32_t v = 0; v < d.vertexCount; ++v) {
        const uint8_t * p = d.vertices.get() + size_t(v) * d.vertexSize;
        uint32_t group;
        std::memcpy(&group, p + 12, 4);
        Vec3 position;
        std::memcpy(&position, p, sizeof(position));
        points[group].push_back(position);
    }
    for (size_t g = 0; g < points.size(); ++g)
        GrBoundFromPoints(&bounds[g], uint32_t(points[g].size()), points[g].data(), sizeof(Vec3));
}

// The index pointer is borrowed and ends with the data block, which GrGeosetSetIndices may
// release.
void DdiGeosetGetIndices(uint32_t geosetId, uint32_t * indexCount, const uint16_t ** indices, uint32_t * verticesInUse) {
    const CIGrGeosetData * d = IGrGeo::DataOf(geosetId);
    *indexCount = d->indexCount;
    *indices = d->indices.get();
    *verticesInUse = d->verticesInUse;
}

void DdiGeosetGetData(uint32_t geosetId, uint32_t * vertexCount, const void ** vertices, GrFvfCode * format) {
    const CIGrGeosetData * d = IGrGeo::DataOf(geosetId);
    *vertexCount = d->vertexCount;
    *vertices = d->vertices.get();
    *format = d->format;
}

#ifdef OV_DEV
// Returns one static object, so the next call overwrites the earlier result.
const GrGeosetTestData & GrGeosetTestGet(uint32_t geosetId) {
    static GrGeosetTestData copy;
    const CIGrGeosetData * d = IGrGeo::DataOf(geosetId);
    const auto * floats = reinterpret_cast<const float *>(d->vertices.get());
    copy = {d->format, {floats, floats + size_t(d->vertexCount) * d->vertexSize / sizeof(float)},
            {d->indices.get(), d->indices.get() + d->indexCount}};
    return copy;
}
#endif
