/*
 * Expands a packed geometry chunk into the larger layout by walking its sections in a fixed order.
 * Tables that keep their form are checked and copied, cloth goes to its own expander, and meshes
 * are unpacked into interleaved vertices with up to two reduced index lists. A header is appended
 * first as a placeholder; the sections fill in their counts, and it is written again once the
 * whole chunk has been read. Every step takes its bytes from one shared cursor, so a section that
 * read too much or too little would throw off all those after it. On failure the entry point cuts
 * the output back to its old length.
 */
#include "Engine/Model/MdlDecompGeo.h"
#include "Engine/Gr/MeshReduce.h"
#include "Engine/Model/MdlBytes.h"
#include "Engine/Model/MdlDecompCloth.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlFvf.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace IMdlDecompGeo {

constexpr uint32_t MAX_MESHES = 254;
// Index counts must also be multiples of 3, so the largest full list has 65532 entries.
constexpr uint32_t MAX_INDICES = 65534;
constexpr uint32_t MAX_VERTICES = 0xffff;  // vertex numbers are 16-bit
constexpr float WELD_TOLERANCE = 0.1f;
constexpr float EDGE_WEIGHT = 100.0f;
constexpr double KEEP_FRACTION = 0.9;  // a reduced level must drop at least a tenth of the indices

// A packed direction: x and y quantised, z rebuilt with the sign of bit 31.
bool UnpackDirection(uint32_t word, float * v) {
    const uint32_t p = word & 0xffff, q = word >> 16;
    // Maps 0 to -1 and 65535 to 1; y does the same with 15 bits, where 32767 gives 1.
    const float x = float(p) * 2.0f / 65535.0f - 1.0f;
    const float y = float(q & 0x7fff) * 2.0f / 32767.0f - 1.0f;
    // The clamp keeps the root real when x and y alone are already longer than 1.
    float z = std::sqrt(1.0f - std::min(1.0f, x * x + y * y));
    if (q & 0x8000)
        z = -z;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    // z completes the length to 1 unless x² + y² exceeds 1, so this refuses words whose x and y
    // are too long by themselves. x = y = 1 gives z = 0 and a sum of 2, which fails.
    return std::fabs(x * x + y * y + z * z - 1.0f) < 0.14f;
}

// Gives three floats per direction, and fails on the first word that is not close to unit length.
bool ReadDirections(CMdlCursor & in, uint32_t count, std::vector<float> * out) {
    std::vector<uint32_t> words(count);
    if (!in.ReadArray(words.data(), count))
        return false;
    out->resize(size_t(count) * 3);
    for (uint32_t i = 0; i < count; ++i)
        if (!UnpackDirection(words[i], &(*out)[size_t(i) * 3]))
            return false;
    return true;
}

// The texture-coordinate block: runs of integer parts for u and v, then the fractions of every
// set, set 0 for every vertex first.
bool ReadTexCoords(CMdlCursor & in, uint32_t vertexCount, uint32_t sets, std::vector<float> * out) {
    uint16_t uRuns = 0, vRuns = 0;
    if (!in.Read(&uRuns) || !in.Read(&vRuns))
        return false;
    std::vector<uint16_t> uLengths(uRuns), vLengths(vRuns);
    std::vector<int16_t> uParts(uRuns), vParts(vRuns);
    if (!in.ReadArray(uLengths.data(), uRuns) || !in.ReadArray(vLengths.data(), vRuns) ||
        !in.ReadArray(uParts.data(), uRuns) || !in.ReadArray(vParts.data(), vRuns))
        return false;
    // One pair for each vertex in each set; the runs go on across set boundaries.
    const uint64_t pairs = uint64_t(vertexCount) * sets;
    uint64_t uSum = 0, vSum = 0;
    for (uint16_t n : uLengths)
        uSum += n;
    for (uint16_t n : vLengths)
        vSum += n;
    // The runs must cover every pair, or the loop below would read past the last one; a surplus is
    // accepted. A run of length 0 would never end there, because the position is raised before it
    // is compared. A pair takes 4 bytes of fractions, which bounds the allocation by the input
    // left.
    if (uSum < pairs || vSum < pairs || std::count(uLengths.begin(), uLengths.end(), 0) ||
        std::count(vLengths.begin(), vLengths.end(), 0) || pairs > in.Left() / 4)
        return false;
    std::vector<uint16_t> fractions(size_t(pairs) * 2);
    if (!in.ReadArray(fractions.data(), fractions.size()))
        return false;
    out->resize(size_t(pairs) * 2);
    size_t uRun = 0, vRun = 0;
    uint32_t uAt = 0, vAt = 0;
    // u and v step through their own runs. With u lengths 2, 1 and integer parts 0, 3, the first
    // two pairs lie between 0 and 1, and a third with fraction 13107 gives 3.2.
    for (size_t i = 0; i < pairs; ++i) {
        (*out)[2 * i] = float(uParts[uRun]) + float(fractions[2 * i]) / 65535.0f;
        (*out)[2 * i + 1] = float(vParts[vRun]) + float(fractions[2 * i + 1]) / 65535.0f;
        if (++uAt == uLengths[uRun]) {
            ++uRun;
            uAt = 0;
        }
        if (++vAt == vLengths[vRun]) {
            ++vRun;
            vAt = 0;
        }
    }
    return true;
}

// A reduced index list accepted when it drops at least a tenth of the indices.
bool Reduce(const MeshReduceInput & mesh, float maxError, std::vector<uint16_t> * out) {
    MeshReduceModel(mesh, maxError, out);
    // Of 3000 indices, a result of 2697 is accepted and one of 2703 refused. `out` is filled
    // either way, so callers must go by the return value.
    return out->size() <= MAX_INDICES && double(out->size()) < KEEP_FRACTION * mesh.indexCount;
}

bool CopyTextureTable(CMdlCursor & in, const MdlGeoHeaderPacked & h, std::vector<uint8_t> * out) {
    if (h.textureCount == 255 || h.stageCount >= 128 || h.slotFlag > 7)
        return false;
    if (!h.textureCount)
        return true;
    // A stage takes one byte more when slotFlag is set. Without textures nothing is read, whatever
    // the stage count says.
    const uint64_t stageBytes = uint64_t(h.stageCount) * (h.slotFlag ? 10 : 9);
    return MdlCopy(in, size_t(h.textureCount) * sizeof(MdlTextureEntry) + stageBytes, out);
}

bool CopyMaterialTable(CMdlCursor & in, const MdlGeoHeaderPacked & h, std::vector<uint8_t> * out) {
    if (h.materialCount == 255 || h.constantCount >= 256 || h.vectorCount >= 256)
        return false;
    if (!h.materialCount)
        return true;
    // The table has parts of variable length, so the cursor first walks over it to find its size,
    // and then all of it is copied in one piece.
    const uint8_t * start = in.Pos();
    if (!in.Skip(size_t(h.materialCount) * sizeof(MdlMaterialEntry) +
                 size_t(h.stageRefCount) * (h.slotFlag ? 4 : 3) + size_t(h.constantCount) * 8))
        return false;
    for (uint32_t i = 0; i < h.constantCount; ++i) {
        // Each constant has a zero-terminated run of bytes here; c starts at 1 only to enter the
        // loop.
        uint8_t c = 1;
        while (c)
            if (!in.Read(&c))
                return false;
    }
    if (!in.Skip(size_t(h.vectorCount) * 8))
        return false;
    MdlAppend(out, start, size_t(in.Pos() - start));
    return true;
}

bool CopyCloth(CMdlCursor & in, std::vector<uint8_t> * out) {
    uint32_t size = 0, count = 0;
    if (!in.Read(&size) || !in.Read(&count) || !count)
        return false;
    // The stored size confines the cloth records, so that they cannot run on into the next
    // section.
    const uint8_t * records = in.Take(size);
    if (!records)
        return false;
    // An offset rather than a pointer, since the appends below may move the buffer.
    const size_t head = out->size();
    MdlAppendValue(out, size);
    MdlAppendValue(out, count);
    if (!MdlDecompClothList(CMdlCursor(records, size), count, out))
        return false;
    // The size written above was the packed one. It is replaced by the expanded size, which leaves
    // out the 8 bytes of the size and count fields.
    const size_t expanded = out->size() - head - 8;
    if (expanded > 0xffffffffu)
        return false;
    MdlPatch(out, head, uint32_t(expanded));
    return true;
}

bool CopyLightning(CMdlCursor & in, MdlGeoHeader * header, std::vector<uint8_t> * out) {
    uint32_t a = 0, b = 0, c = 0;
    // Bounding a by the bytes left means that the reads in the loop below cannot run out, which is
    // why their results are not checked.
    if (!in.Read(&a) || !in.Read(&b) || !in.Read(&c) || !a || !b || !c || a > in.Left() / sizeof(MdlLightning))
        return false;
    const uint8_t * start = in.Pos();
    uint64_t starts = 0, ends = 0;
    for (uint32_t i = 0; i < a; ++i) {
        MdlLightning record{};
        in.Read(&record);
        starts += record.startCount;
        ends += record.endCount;
    }
    // The start and end items follow the records as two flat lists, so the counts in the records
    // must add up to exactly the totals given.
    if (starts != b || ends != c || !in.SkipItems(b, sizeof(MdlLightningStart)) ||
        !in.SkipItems(c, sizeof(MdlLightningEnd)))
        return false;
    // The copy begins after the three counts; of these, a goes into the header.
    MdlAppend(out, start, size_t(in.Pos() - start));
    header->lightningCount = uint16_t(a);
    return true;
}

bool CopyClouds(CMdlCursor & in, MdlGeoHeader * header, std::vector<uint8_t> * out) {
    uint32_t size = 0, clouds = 0, emitters = 0, obstacles = 0;
    if (!in.Read(&size) || !in.Read(&clouds) || !in.Read(&emitters) || !in.Read(&obstacles) || !clouds || !emitters)
        return false;
    const uint64_t parts = uint64_t(clouds) * sizeof(MdlCloud) + uint64_t(emitters) * sizeof(MdlEmitter) +
                           uint64_t(obstacles) * (sizeof(MdlObstaclePlane) + 8);
    // The size must match the three counts exactly. This check also has to precede the loop, which
    // reads the clouds straight from the cursor position.
    if (parts != size || size > in.Left())
        return false;
    uint64_t named = 0;
    for (uint32_t i = 0; i < clouds; ++i) {
        MdlCloud cloud;
        // Read without moving the cursor, so that the copy at the end still starts at the first
        // cloud.
        std::memcpy(&cloud, in.Pos() + size_t(i) * sizeof(cloud), sizeof(cloud));
        named += cloud.emitterCount;
    }
    if (named != emitters)
        return false;
    // The four leading numbers go into the header instead of the copied bytes.
    header->cloudBytes = size;
    header->cloudCount = clouds;
    header->emitterCount = emitters;
    header->obstacleCount = obstacles;
    return MdlCopy(in, size, out);
}

}  // namespace IMdlDecompGeo

// Reads one packed mesh, builds its vertices and reduced levels, and appends the result. Output
// begins only after all checks, so a refused mesh adds nothing.
bool MdlDecompMesh(CMdlCursor & in, std::vector<uint8_t> * out, bool matrixIndex, float maxError1,
                   float maxError2) {
    using namespace IMdlDecompGeo;
    MdlMeshHeadPacked packed;
    if (!in.Read(&packed))
        return false;
    const uint32_t indexCount = packed.indexCount, vertexCount = packed.vertexCount, sets = packed.texSets;
    if (!indexCount || indexCount % 3 || indexCount > MAX_INDICES || !vertexCount || vertexCount > MAX_VERTICES ||
        sets > MDL_FVF_MAX_TEX_SETS)
        return false;
    std::vector<uint16_t> indices(indexCount);
    std::vector<float> positions(size_t(vertexCount) * 3), normals, tangents, binormals, texCoords;
    if (!in.ReadArray(indices.data(), indexCount) || !in.ReadArray(positions.data(), positions.size()) ||
        !ReadDirections(in, vertexCount, &normals))
        return false;
    // An absent array stays empty, and emptiness is what later selects the vertex format. This
    // works because vertexCount is not 0 here.
    if ((packed.flags & MDL_MESH_TANGENTS) && !ReadDirections(in, vertexCount, &tangents))
        return false;
    if ((packed.flags & MDL_MESH_BINORMALS) && !ReadDirections(in, vertexCount, &binormals))
        return false;
    // A group takes 3 bytes, a 16-bit size and an 8-bit bone count, so this bounds both arrays
    // before they are allocated.
    if (!ReadTexCoords(in, vertexCount, sets, &texCoords) || packed.groupCount > in.Left() / 3)
        return false;
    std::vector<uint16_t> groupSizes(packed.groupCount);
    std::vector<uint8_t> boneCounts(packed.groupCount);
    if (!in.ReadArray(groupSizes.data(), groupSizes.size()) || !in.ReadArray(boneCounts.data(), boneCounts.size()))
        return false;
    const uint8_t * slots = in.Take(packed.slotCount);
    // With this bound the seam read below cannot fail.
    if (!slots || packed.seamCount > in.Left() / sizeof(MdlSeamItem))
        return false;
    std::vector<MdlSeamItem> seams(packed.seamCount);
    in.ReadArray(seams.data(), seams.size());
    uint64_t slotsNamed = 0;
    for (uint8_t n : boneCounts) {
        if (n < 1 || n > 4)
            return false;
        slotsNamed += n;
    }
    // The groups together may use fewer slots than are stored, but not more.
    if (slotsNamed > packed.slotCount)
        return false;
    // Must come before the adjacency and the reduction, which are handed these indices along with
    // the vertices.
    for (uint16_t v : indices)
        if (v >= vertexCount)
            return false;
    for (const MdlSeamItem & seam : seams)
        if (seam.vertex >= vertexCount)
            return false;

    uint32_t vertexSize = 0;
    const uint32_t code = ModelFvfBuild(true, !tangents.empty(), !binormals.empty(), matrixIndex,
                                        sets, packed.groupCount, &vertexSize);
    const GrFvfCode format = ModelFvfToGrFvf(code);
    std::vector<uint8_t> vertices(size_t(vertexCount) * vertexSize);
    // The group sizes are used up in building the vertices; the output carries only the bone
    // counts and slots.
    std::vector<uint32_t> groups(groupSizes.begin(), groupSizes.end());
    ModelFvfSources sources{positions.data(), normals.data(), tangents.data(), binormals.data(), {},
                            uint32_t(groups.size()), groups.data()};
    for (uint32_t set = 0; set < sets; ++set)
        sources.texCoords[set] = texCoords.data() + size_t(set) * vertexCount * 2;
    ModelFvfWriteVertices(vertices.data(), format, vertexSize, vertexCount, sources);

    // An error of 0 means that the level is not built.
    const float error1 = packed.flags & MDL_MESH_NO_LOD1 ? 0.0f : maxError1;
    const float error2 = packed.flags & MDL_MESH_NO_LOD2 ? 0.0f : maxError2;
    std::vector<uint16_t> lod1, lod2;
    bool has1 = false, has2 = false;
    if (error1 != 0.0f || error2 != 0.0f) {
        // Seam vertices are handed to the reducer as locked.
        std::vector<uint16_t> locked;
        for (const MdlSeamItem & seam : seams)
            locked.push_back(seam.vertex);
        MeshReduceAdjacency adjacency;
        MeshReduceBuildAdjacency(vertexSize, vertexCount, vertices.data(), indexCount, indices.data(), WELD_TOLERANCE,
                                 &adjacency);
        const MeshReduceInput input{format, vertexCount, vertices.data(), indexCount, indices.data(),
                                    uint32_t(locked.size()), locked.data(), &adjacency, EDGE_WEIGHT, EDGE_WEIGHT};
        // Both levels are reduced from the full mesh, not the second from the first, so one can be
        // accepted when the other is not.
        has1 = error1 != 0.0f && Reduce(input, error1, &lod1);
        has2 = error2 != 0.0f && Reduce(input, error2, &lod2);
    }
    // A level that was not accepted falls back to the one before it.
    const std::vector<uint16_t> & level1 = has1 ? lod1 : indices;
    const std::vector<uint16_t> & level2 = has2 ? lod2 : level1;

    const MdlMeshHead head{packed.value, uint16_t(packed.flags & MDL_MESH_MARK ? 1 : 0), indexCount,
                           uint32_t(level1.size()), uint32_t(level2.size()), vertexCount, code,
                           packed.groupCount, packed.slotCount, packed.seamCount};
    MdlAppendValue(out, head);
    MdlAppendArray(out, indices);
    // A list is written only when its count differs from the level before, so equal counts in the
    // head stand for a shared list. Counts 3000, 1800, 1800 write two lists; 3000, 3000, 900 write
    // the full list and then level 2.
    if (level1.size() != indices.size())
        MdlAppendArray(out, level1);
    if (level2.size() != level1.size())
        MdlAppendArray(out, level2);
    MdlAppendArray(out, vertices);
    // Bone counts and slots are widened from bytes to 32 bits.
    for (uint8_t n : boneCounts)
        MdlAppendValue(out, uint32_t(n));
    for (uint32_t i = 0; i < packed.slotCount; ++i)
        MdlAppendValue(out, uint32_t(slots[i]));
    MdlAppendArray(out, seams);
    return true;
}

namespace IMdlDecompGeo {

// Expands the whole chunk. `flags` is set as soon as the header is read, so it can hold a value
// even when a later section fails.
bool Expand(CMdlCursor & in, std::vector<uint8_t> * out, uint32_t * flags) {
    MdlGeoHeader header{};
    if (!in.Read(&header.packed))
        return false;
    const MdlGeoHeaderPacked & h = header.packed;
    *flags = h.flags;
    const size_t start = out->size();
    // Holds the place of the header, whose counts are still zero; it is patched at the end.
    MdlAppendValue(out, header);
    auto has = [&](uint32_t flag) { return (h.sections & flag) != 0; };
    uint32_t count = 0;
    if (has(MDL_GEO_LIGHTS)) {
        if (!in.Read(&count) || count >= 5 || !MdlCopyItems(in, count, sizeof(MdlLight), out))
            return false;
        header.lightCount = uint8_t(count);
    }
    if (has(MDL_GEO_LIGHT_ANIMS)) {
        // The callback moves over one record to find its end: a head, then one array of 7-byte
        // items and three of 8-byte items.
        if (!MdlCopyRecords(in, 0xffff, &count, out, [](CMdlCursor & c) {
                MdlLightAnimHead anim;
                return c.Read(&anim) && c.SkipItems(anim.a, 7) && c.SkipItems(anim.b, 8) && c.SkipItems(anim.c, 8) &&
                       c.SkipItems(anim.d, 8);
            }))
            return false;
        header.lightAnimCount = uint16_t(count);
    }
    // These two have no section bit; the counts in the header decide whether they are there.
    if (!CopyTextureTable(in, h, out) || !CopyMaterialTable(in, h, out))
        return false;
    if (has(MDL_GEO_CLOTH) && !CopyCloth(in, out))
        return false;
    if (has(MDL_GEO_LIGHTNING) && !CopyLightning(in, &header, out))
        return false;
    if (has(MDL_GEO_MESHES)) {
        if (!in.Read(&count) || count > MAX_MESHES)
            return false;
        // Bit 0x1 of the sections and the two reduction errors apply to every mesh of the chunk.
        for (uint32_t i = 0; i < count; ++i)
            if (!MdlDecompMesh(in, out, h.sections & 0x1, h.reduceError1, h.reduceError2))
                return false;
        header.meshCount = count;
    }
    if (has(MDL_GEO_COLLISION)) {
        if (!MdlCopyRecords(in, 0xffff, &count, out, [](CMdlCursor & c) {
                MdlCollisionMeshHead mesh;
                // The index count is held against the bytes left before the vector is sized, so
                // the read after it succeeds. Each index must name one of the 12-byte vertices
                // that follow.
                if (!c.Read(&mesh) || !mesh.indexCount || !mesh.vertexCount || mesh.indexCount > c.Left() / 2)
                    return false;
                std::vector<uint16_t> indices(mesh.indexCount);
                c.ReadArray(indices.data(), indices.size());
                for (uint16_t v : indices)
                    if (v >= mesh.vertexCount)
                        return false;
                return c.SkipItems(mesh.vertexCount, 12);
            }))
            return false;
        header.collisionMeshCount = uint16_t(count);
    }
    if (has(MDL_GEO_0X400)) {
        if (!MdlCopyRecords(in, 0xffff, &count, out, [](CMdlCursor & c) {
                MdlGeo0x400Head record;
                // The b items of 12 bytes come before the a items of 2, so the order of these
                // calls matters.
                return c.Read(&record) && record.a && record.b && c.SkipItems(record.b, 12) &&
                       c.SkipItems(record.a, 2);
            }))
            return false;
        header.count0x400 = uint16_t(count);
    }
    if (has(MDL_GEO_STREAKS)) {
        uint32_t points = 0;
        // Both counts stand ahead of both arrays, and their limits fit the 8-bit header fields.
        if (!in.Read(&count) || !in.Read(&points) || count < 1 || count > 32 || points < 1 || points > 255 ||
            !MdlCopyItems(in, count, sizeof(MdlStreak), out) || !MdlCopyItems(in, points, sizeof(MdlStreakPoint), out))
            return false;
        header.streakCount = uint8_t(count);
        header.streakPointCount = uint8_t(points);
    }
    if (has(MDL_GEO_VIS_GROUPS)) {
        if (!MdlCopyRecords(in, 0xffffffff, &count, out, [](CMdlCursor & c) {
                uint32_t items = 0;
                return c.Read(&items) && c.SkipItems(items, sizeof(MdlVisItem));
            }))
            return false;
        header.visGroupCount = count;
    }
    if (has(MDL_GEO_CLOUDS) && !CopyClouds(in, &header, out))
        return false;
    // Bytes left over mean that the sections do not add up to the chunk, so the chunk is refused.
    if (!in.AtEnd())
        return false;
    MdlPatch(out, start, header);
    return true;
}

}  // namespace IMdlDecompGeo

// A chunk of 4 bytes or less counts as empty: success, flags 0 and nothing written.
bool MdlDecompGeometry(const uint8_t * data, const uint8_t * end, std::vector<uint8_t> * out, uint32_t * flags) {
    *flags = 0;
    CMdlCursor in(data, end);
    if (in.Left() <= 4)
        return true;
    const size_t start = out->size();
    if (IMdlDecompGeo::Expand(in, out, flags))
        return true;
    // Removes whatever the sections had appended before the failure, cloth records included.
    out->resize(start);
    return false;
}
