// Geometry the debug overlays share between instances: vertex normals (and tangents, binormals)
// as lines, and vertices coloured by how many bones move them.
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlFvf.h"
#include "Engine/Model/MdlLoadRead.h"
#include "Engine/Model/MdlMeshLayout.h"

#include <cstring>

namespace IMdlDebugGeo {

constexpr float    LINE_LENGTH = 4.0f;
constexpr uint32_t INDEX_LIMIT = 0x10000;  // 16-bit indices
constexpr GrFvfCode GROUP_FORMAT = GR_FVF_POSITION | GR_FVF_MATRIX_INDEX | GR_FVF_COLOUR;

// The field order has to follow GROUP_FORMAT: 12 bytes of position, 4 of matrix index and 4 of
// colour, without padding.
struct GroupVertex {
    float    position[3];
    uint32_t group;
    uint32_t colour;
};
static_assert(sizeof(GroupVertex) == 20);

// One mesh record of the geometry's data, with its arrays.
struct Mesh {
    // The index and vertex pointers lead into the geometry's data, so a Mesh is good only while
    // that data stays in place; the group sizes and slots are copies.
    MdlMeshHead     head;
    GrFvfCode       format;
    uint32_t        vertexSize;
    const uint8_t * indices;  // level 1
    const uint8_t * vertices;
    std::vector<uint32_t> groupSizes, slots;
};

Mesh ReadMesh(const ModelGeometry * g, size_t index) {
    const MdlMeshLayout l = MeshLayoutOf(g->data.data() + g->meshes[index]);
    const MdlMeshHead & h = l.head;
    Mesh mesh{h, GrFvfCode(h.vertexCode), l.vertexSize, l.indices[0], l.vertices, {}, {}};
    mesh.groupSizes.resize(h.groupCount);
    std::memcpy(mesh.groupSizes.data(), l.groups, size_t(h.groupCount) * 4);
    mesh.slots.resize(h.slotCount);
    std::memcpy(mesh.slots.data(), l.slots, size_t(h.slotCount) * 4);
    return mesh;
}

Vec3 ReadVec3(const uint8_t * at) {
    Vec3 v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

HandleRec * NormalGeoset(const Mesh & mesh) {
    const GrFvfCode f = mesh.format;
    const uint32_t v = mesh.head.vertexCount;
    std::vector<uint32_t> directions{GR_FVF_NORMAL};
    for (uint32_t bit : {uint32_t(GR_FVF_TANGENT), uint32_t(GR_FVF_BINORMAL)})
        if (f & bit)
            directions.push_back(bit);
    // Two vertices per line and one line per vertex and direction: 100 vertices with normals and
    // tangents need 400. With all three directions a mesh may have at most 10922 vertices; beyond
    // that it gets no geoset.
    const size_t count = 2 * directions.size() * v;
    if (!count || count > INDEX_LIMIT)
        return nullptr;
    const uint32_t size = mesh.vertexSize;
    std::vector<uint8_t> vertices(count * size);
    uint8_t * out = vertices.data();
    for (uint32_t bit : directions) {
        const bool own = bit != GR_FVF_NORMAL || (f & GR_FVF_NORMAL);
        const uint32_t offset = ModelFvfOffset(f, bit);
        for (uint32_t i = 0; i < v; ++i, out += 2 * size) {
            const uint8_t * vertex = mesh.vertices + size_t(i) * size;
            // Both ends start as full copies of the source vertex, so they keep its matrix index
            // and other fields, and the groups and slots of the mesh still apply to them. Only the
            // position of the second copy is changed.
            std::memcpy(out, vertex, size);
            std::memcpy(out + size, vertex, size);
            const Vec3 direction = own ? ReadVec3(vertex + offset) : Vec3{0, 0, -1};
            // The position is read at offset 0 without a test of the format; Made passes on only
            // meshes that have one. A vertex at (0, 0, 10) with normal (0, 0, 1) gets its tip at
            // (0, 0, 14).
            Vec3 tip = ReadVec3(vertex);
            tip = {tip.x + LINE_LENGTH * direction.x, tip.y + LINE_LENGTH * direction.y,
                   tip.z + LINE_LENGTH * direction.z};
            std::memcpy(out + size, &tip, sizeof(tip));
        }
    }
    std::vector<uint16_t> indices;
    indices.reserve(count / 2 * 3);
    // Each line is a triangle with its last corner doubled. It has no area, so it shows when edges
    // are drawn, not when triangles are filled.
    for (size_t a = 0; a < count; a += 2)
        indices.insert(indices.end(), {uint16_t(a), uint16_t(a + 1), uint16_t(a + 1)});
    return GrGeosetCreateEx(uint32_t(count), f, vertices.data(), uint32_t(indices.size()), indices.data(),
                            mesh.head.groupCount, mesh.groupSizes.data(), mesh.head.slotCount, mesh.slots.data(), 0);
}

// 1 white, 2 red, 3 green, 4 (and more) blue.
uint32_t GroupColour(uint32_t slots) {
    if (slots <= 1)
        return 0xFFFFFFFF;
    // The shift moves the top byte down one colour channel per extra bone: 2 slots shift by 8 to
    // 0x00FF0000, 3 by 16 to 0x0000FF00, 4 by 24 to 0x000000FF. The cap at 4 keeps the shift below
    // 32.
    return 0xFF000000u | (0xFF000000u >> (8 * (std::min(slots, 4u) - 1)));
}

HandleRec * BoneGroupGeoset(const Mesh & mesh) {
    const GrFvfCode f = mesh.format;
    const uint32_t groupAt = ModelFvfOffset(f, GR_FVF_MATRIX_INDEX);
    std::vector<GroupVertex> vertices(mesh.head.vertexCount);
    for (uint32_t i = 0; i < mesh.head.vertexCount; ++i) {
        const uint8_t * vertex = mesh.vertices + size_t(i) * mesh.vertexSize;
        GroupVertex & out = vertices[i];
        std::memcpy(out.position, vertex, sizeof(out.position));
        out.group = (f & GR_FVF_MATRIX_INDEX) ? MdlWordAt(vertex + groupAt) : 0;
        // A group number outside the mesh's list counts as one bone and comes out white; vertices
        // without a matrix index take the size of group 0.
        out.colour = GroupColour(out.group < mesh.groupSizes.size() ? mesh.groupSizes[out.group] : 1);
    }
    // The vertices keep their order and number, so the mesh's own indices can be used unchanged.
    std::vector<uint16_t> indices(mesh.head.indexCount);
    std::memcpy(indices.data(), mesh.indices, indices.size() * 2);
    return GrGeosetCreateEx(mesh.head.vertexCount, GROUP_FORMAT, vertices.data(), uint32_t(indices.size()),
                            indices.data(), mesh.head.groupCount, mesh.groupSizes.data(), mesh.head.slotCount,
                            mesh.slots.data(), 0);
}

const std::vector<HandleRec *> & Made(ModelGeometry * g, std::vector<HandleRec *> * cache,
                                      HandleRec * (*make)(const Mesh &)) {
    if (cache->empty())
        for (size_t i = 0; i < g->meshes.size(); ++i) {
            const Mesh mesh = ReadMesh(g, i);
            // A mesh that cannot be shown still gets a null entry, so that entry i belongs to mesh
            // i.
            cache->push_back((mesh.format & GR_FVF_POSITION) ? make(mesh) : nullptr);
        }
    return *cache;
}

}  // namespace IMdlDebugGeo

const std::vector<HandleRec *> & ModelNormalGeosets(ModelGeometry * geometry) {
    return IMdlDebugGeo::Made(geometry, &geometry->debug.normalGeosets, IMdlDebugGeo::NormalGeoset);
}

const std::vector<HandleRec *> & ModelBoneGroupGeosets(ModelGeometry * geometry) {
    return IMdlDebugGeo::Made(geometry, &geometry->debug.boneGroupGeosets, IMdlDebugGeo::BoneGroupGeoset);
}

void ModelDebugCacheFree(ModelDebugCache * cache) {
    // The lists may hold null for things that could not be made, hence the test before closing.
    for (auto * list : {&cache->tintedTextures, &cache->normalGeosets, &cache->boneGroupGeosets,
                        &cache->volumeGeosets, &cache->wallGeosets, &cache->pathGeosets}) {
        for (HandleRec * handle : *list)
            if (handle)
                HandleClose(handle);
        list->clear();
    }
    cache->volumeColours.clear();
    // With the lists empty and the count at 0, the next request builds everything again, also what
    // had failed before.
    cache->volumeCount = 0;
}
