// Packed cloth records and meshes built in tests, and the bloated cloth records read back.
#pragma once
#include "Engine/Model/MdlFormat.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

using MdlBytes = std::vector<uint8_t>;

// A damage step of the mutation tests: the 32-bit word at `at` one up or down, when it fits.
inline void MdlNudgeWord(MdlBytes & image, size_t at, bool up) {
    if (image.size() < at + 4)
        return;
    uint32_t v;
    std::memcpy(&v, image.data() + at, 4);
    v += up ? 1 : uint32_t(-1);
    std::memcpy(image.data() + at, &v, 4);
}

template <typename T>
void MdlPut(MdlBytes & out, const T & value) {
    const uint8_t * p = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

template <typename T>
void MdlPutAll(MdlBytes & out, const std::vector<T> & values) {
    for (const T & v : values)
        MdlPut(out, v);
}

using MdlPoint = std::array<float, 3>;

// A field of a packed record by value: checks may not bind references to unaligned fields.
template <typename T>
T MdlVal(T value) {
    return value;
}

struct MdlTestCloth {
    uint8_t                     flags = 0;
    uint8_t                     bend = 0;
    uint16_t                    pinned = 1;
    std::vector<MdlPoint>       positions;
    std::vector<uint16_t>       indices;
    std::vector<MdlClothWeight> weights;
};

// One word in each word array, bindings for the pinned vertices (or all with flag 0x40), no
// texture sets, one collider.
inline MdlBytes MdlPackCloth(const MdlTestCloth & c) {
    MdlClothHeadPacked head{};
    head.common = {1, 1, 0xC1, c.flags, 0xC2, 3, c.bend, 0, uint16_t(c.positions.size()),
                   uint32_t(c.indices.size())};
    head.pinnedCount = c.pinned;
    head.colliderCount = 1;
    head.weightCount = uint16_t(c.weights.size());
    MdlBytes out;
    MdlPut(out, head);
    MdlPut(out, uint32_t(0xA1));
    MdlPut(out, uint32_t(0xA2));
    const size_t bindings = c.flags & MDL_CLOTH_ALL_BINDINGS ? c.positions.size() : c.pinned;
    for (uint32_t i = 0; i < bindings; ++i)
        MdlPut(out, 100 + i);
    MdlPutAll(out, c.positions);
    MdlPutAll(out, c.indices);
    out.insert(out.end(), MDL_CLOTH_COLLIDER_BYTES, 0x5A);
    MdlPutAll(out, c.weights);
    return out;
}

// A grid of `columns` x `rows` vertices in the x-z plane, row 0 first, two triangles a cell.
inline void MdlTestGrid(MdlTestCloth & c, uint16_t columns, uint16_t rows, float x0 = 0) {
    const uint16_t base = uint16_t(c.positions.size());
    for (uint16_t r = 0; r < rows; ++r)
        for (uint16_t k = 0; k < columns; ++k)
            c.positions.push_back({x0 + k, 0.0f, -float(r)});
    for (uint16_t r = 0; r + 1 < rows; ++r) {
        for (uint16_t k = 0; k + 1 < columns; ++k) {
            const uint16_t a = uint16_t(base + r * columns + k);
            const uint16_t below = uint16_t(a + columns);
            c.indices.insert(c.indices.end(), {a, below, uint16_t(a + 1), uint16_t(a + 1), below,
                                               uint16_t(below + 1)});
        }
    }
}

struct MdlReadCloth {
    MdlClothHead            head;
    std::vector<uint32_t>   bindings;
    std::vector<MdlPoint>   positions;
    std::vector<uint16_t>   indices;
    std::vector<float>      weights;
    std::vector<uint16_t>   fullPairs, simPairs, simIndices, attachTriangles;
    std::vector<float>      fullLengths, simLengths, attachWeights;
    bool                    consumed = false;
};

template <typename T>
std::vector<T> MdlTake(const uint8_t *& at, const uint8_t * end, size_t count) {
    std::vector<T> out(count);
    if (size_t(end - at) < count * sizeof(T))
        return {};
    if (count)
        std::memcpy(out.data(), at, count * sizeof(T));
    at += count * sizeof(T);
    return out;
}

// One bloated record without texture sets.
inline MdlReadCloth MdlReadBloatedCloth(const uint8_t *& at, const uint8_t * end) {
    MdlReadCloth c{};
    std::memcpy(&c.head, at, sizeof(c.head));
    at += sizeof(c.head);
    const MdlClothHead & h = c.head;
    const uint32_t vertices = h.common.vertexCount;
    MdlTake<uint32_t>(at, end, h.common.words1 + h.common.words2);
    c.bindings = MdlTake<uint32_t>(at, end, h.common.flags & MDL_CLOTH_ALL_BINDINGS ? vertices : h.pinnedCount);
    c.positions = MdlTake<MdlPoint>(at, end, vertices);
    c.indices = MdlTake<uint16_t>(at, end, h.common.indexCount);
    MdlTake<uint8_t>(at, end, h.colliderCount * MDL_CLOTH_COLLIDER_BYTES);
    c.weights = MdlTake<float>(at, end, h.weightCount);
    c.fullPairs = MdlTake<uint16_t>(at, end, 2 * h.fullConstraintCount);
    c.fullLengths = MdlTake<float>(at, end, h.fullConstraintCount);
    c.simPairs = MdlTake<uint16_t>(at, end, 2 * h.simConstraintCount);
    c.simLengths = MdlTake<float>(at, end, h.simConstraintCount);
    c.simIndices = MdlTake<uint16_t>(at, end, h.simIndexCount);
    const size_t attached = h.simVertexCount ? vertices - h.simVertexCount : 0;
    c.attachWeights = MdlTake<float>(at, end, 3 * attached);
    c.attachTriangles = MdlTake<uint16_t>(at, end, 3 * attached);
    c.consumed = at == end;
    return c;
}

struct MdlTestMesh {
    uint32_t                 flags = 0;
    std::vector<uint16_t>    indices;
    std::vector<MdlPoint>    positions;
    std::vector<uint32_t>    normals, tangents, binormals;  // packed words
    uint32_t                 sets = 0;
    std::vector<uint16_t>    uLengths, vLengths;
    std::vector<int16_t>     uParts, vParts;
    std::vector<uint16_t>    fractions;  // (u, v) per vertex and set, set 0 first
    std::vector<uint16_t>    groupSizes;
    std::vector<uint8_t>     boneCounts, slots;
    std::vector<MdlSeamItem> seams;
};

constexpr uint32_t MDL_TEST_UP = 0x40008000;  // (0, 0, 1)

// A flat grid of `n` x `n` vertices facing up, one group of one bone, one texture set in one
// run (u = column / n, v = row / n).
inline MdlTestMesh MdlTestMeshGrid(uint16_t n) {
    MdlTestMesh m;
    for (uint16_t r = 0; r < n; ++r) {
        for (uint16_t k = 0; k < n; ++k) {
            m.positions.push_back({float(k), float(r), 0.0f});
            m.normals.push_back(MDL_TEST_UP);
            m.fractions.push_back(uint16_t(65535 * k / n));
            m.fractions.push_back(uint16_t(65535 * r / n));
        }
    }
    for (uint16_t r = 0; r + 1 < n; ++r) {
        for (uint16_t k = 0; k + 1 < n; ++k) {
            const uint16_t a = uint16_t(r * n + k), up = uint16_t(a + n);
            m.indices.insert(m.indices.end(), {a, uint16_t(a + 1), up, uint16_t(a + 1), uint16_t(up + 1), up});
        }
    }
    m.sets = 1;
    m.uLengths = m.vLengths = {uint16_t(n * n)};
    m.uParts = m.vParts = {0};
    m.groupSizes = {uint16_t(n * n)};
    m.boneCounts = {1};
    m.slots = {0};
    return m;
}

inline MdlBytes MdlPackMesh(const MdlTestMesh & m) {
    MdlMeshHeadPacked head{m.flags, 7, 0, uint32_t(m.indices.size()), uint32_t(m.positions.size()), m.sets,
                           uint32_t(m.groupSizes.size()), uint32_t(m.slots.size()), uint32_t(m.seams.size())};
    MdlBytes out;
    MdlPut(out, head);
    MdlPutAll(out, m.indices);
    MdlPutAll(out, m.positions);
    MdlPutAll(out, m.normals);
    MdlPutAll(out, m.tangents);
    MdlPutAll(out, m.binormals);
    MdlPut(out, uint16_t(m.uLengths.size()));
    MdlPut(out, uint16_t(m.vLengths.size()));
    MdlPutAll(out, m.uLengths);
    MdlPutAll(out, m.vLengths);
    MdlPutAll(out, m.uParts);
    MdlPutAll(out, m.vParts);
    MdlPutAll(out, m.fractions);
    MdlPutAll(out, m.groupSizes);
    MdlPutAll(out, m.boneCounts);
    MdlPutAll(out, m.slots);
    MdlPutAll(out, m.seams);
    return out;
}

// A geometry chunk without textures or materials: the header, then `body` (the sections).
inline MdlBytes MdlPackGeometry(uint32_t sections, const MdlBytes & body, float error1 = 0, float error2 = 0) {
    MdlGeoHeaderPacked head{};
    head.version = MDL_FORMAT_VERSION;
    head.sections = sections;
    head.flags = 0x1000;
    head.reduceError1 = error1;
    head.reduceError2 = error2;
    MdlBytes out;
    MdlPut(out, head);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A mesh section of the given packed meshes.
inline MdlBytes MdlMeshSection(const std::vector<MdlBytes> & meshes) {
    MdlBytes out;
    MdlPut(out, uint32_t(meshes.size()));
    for (const MdlBytes & m : meshes)
        out.insert(out.end(), m.begin(), m.end());
    return out;
}
