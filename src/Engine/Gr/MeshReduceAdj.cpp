#include "Engine/Gr/MeshReduceAdj.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/MeshReduceTable.h"

#include <cmath>
#include <cstring>

namespace IMeshReduceAdj {

constexpr uint32_t NONE = CMeshReduceTable::NONE;

// trunc(s / c) - 1, kept inside the integers for huge or broken positions.
int32_t CellKey(float sum, float cell) {
    double key = std::trunc(double(sum) / double(cell));
    if (!(key > -1e9))
        key = -1e9;
    if (key > 1e9)
        key = 1e9;
    return int32_t(key) - 1;
}

// Vertex and point numbers are 16-bit.
uint32_t EdgeKey(uint32_t a, uint32_t b) {
    return a << 16 | b;
}

} // namespace IMeshReduceAdj

int MeshReduceBuildAdjacency(uint32_t stride, uint32_t vertexCount, const void * vertices, uint32_t indexCount,
                             const uint16_t indices[], float tolerance, MeshReduceAdjacency * adjacency) {
    using namespace IMeshReduceAdj;
    ASSERTMSG(stride >= 12, "MeshReduceAdj");
    ASSERTMSG(indexCount % 3 == 0, "MeshReduceAdj");
    ASSERTMSG(vertexCount && vertices && indexCount && indices, "MeshReduceAdj");
    ASSERTMSG(adjacency, "MeshReduceAdj");
    ASSERTMSG(vertexCount <= 0x10000, "MeshReduceAdj");  // vertex numbers are 16-bit

    // Welding, vertices in order: a vertex searches its own cell and the two above it. Cells list
    // their points in founding order; a point lists its members the most recent first.
    const auto * bytes = static_cast<const uint8_t *>(vertices);
    const float cell = 10.0f * tolerance;
    const float limit = tolerance * tolerance;
    std::vector<float> positions;
    std::vector<uint32_t> nextInCell, firstMember, memberCount, cellFirst, cellLast;
    std::vector<uint32_t> nextMember(vertexCount), pointOf(vertexCount);
    CMeshReduceTable cells;
    cells.Reset(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        std::memcpy(p, bytes + size_t(v) * stride, sizeof(p));
        const int32_t key = CellKey(p[0] + p[1] + p[2], cell);
        uint32_t found = NONE;
        for (int32_t k = key; k <= key + 2 && found == NONE; ++k) {
            const uint32_t at = cells.Find(uint32_t(k));
            if (at == NONE)
                continue;
            for (uint32_t candidate = cellFirst[at]; candidate != NONE; candidate = nextInCell[candidate]) {
                const float * q = &positions[size_t(candidate) * 3];
                float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
                if (dx * dx + dy * dy + dz * dz <= limit) {
                    found = candidate;
                    break;
                }
            }
        }
        if (found == NONE) {
            found = uint32_t(memberCount.size());
            positions.insert(positions.end(), p, p + 3);
            nextInCell.push_back(NONE);
            firstMember.push_back(NONE);
            memberCount.push_back(0);
            const uint32_t at = cells.Insert(uint32_t(key), uint32_t(cellFirst.size()));
            if (at == NONE) {
                cellFirst.push_back(found);
                cellLast.push_back(found);
            } else {
                nextInCell[cellLast[at]] = found;
                cellLast[at] = found;
            }
        }
        nextMember[v] = firstMember[found];
        firstMember[found] = v;
        ++memberCount[found];
        pointOf[v] = found;
    }

    // Directed edges: by welded position the first triangle keeps a repeated edge.
    int repeated = 0;
    CMeshReduceTable byPosition, byIndex;
    byPosition.Reset(indexCount);
    byIndex.Reset(indexCount);
    const uint32_t triangles = indexCount / 3;
    for (uint32_t t = 0; t < triangles; ++t) {
        for (uint32_t e = 0; e < 3; ++e) {
            uint32_t a = indices[t * 3 + e], b = indices[t * 3 + (e + 1) % 3];
            ASSERTMSG(a < vertexCount && b < vertexCount, "MeshReduceAdj");
            if (byPosition.Insert(EdgeKey(pointOf[a], pointOf[b]), t) != NONE)
                repeated = 1;
            byIndex.Insert(EdgeKey(a, b), t);
        }
    }

    adjacency->byIndex.assign(indexCount, -1);
    adjacency->byPosition.assign(indexCount, -1);
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint32_t a = indices[i], b = indices[i - i % 3 + (i % 3 + 1) % 3];
        if (const uint32_t t = byIndex.Find(EdgeKey(b, a)); t != NONE)
            adjacency->byIndex[i] = int32_t(t);
        if (const uint32_t t = byPosition.Find(EdgeKey(pointOf[b], pointOf[a])); t != NONE)
            adjacency->byPosition[i] = int32_t(t);
    }

    // Groups in the order the points were founded.
    adjacency->groups.clear();
    for (uint32_t point = 0; point < memberCount.size(); ++point) {
        if (memberCount[point] < 2)
            continue;
        adjacency->groups.push_back(uint16_t(memberCount[point]));
        for (uint32_t m = firstMember[point]; m != NONE; m = nextMember[m])
            adjacency->groups.push_back(uint16_t(m));
    }
    return repeated;
}
