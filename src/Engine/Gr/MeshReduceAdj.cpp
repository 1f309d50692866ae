#include "Engine/Gr/MeshReduceAdj.h"
#include "Base/rtl/EdError.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace IMeshReduceAdj {

struct Point {
    float                 p[3];
    std::vector<uint16_t> members;  // the most recent first
};

// trunc(s / c) - 1, kept inside the integers for huge or broken positions.
int32_t CellKey(float sum, float cell) {
    double key = std::trunc(double(sum) / double(cell));
    if (!(key > -1e9))
        key = -1e9;
    if (key > 1e9)
        key = 1e9;
    return int32_t(key) - 1;
}

uint64_t EdgeKey(uint32_t a, uint32_t b) {
    return uint64_t(a) << 32 | b;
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

    // Welding, vertices in order: a vertex searches its own cell and the two above it.
    const auto * bytes = static_cast<const uint8_t *>(vertices);
    const float cell = 10.0f * tolerance;
    const float limit = tolerance * tolerance;
    std::vector<Point> points;
    std::unordered_map<int32_t, std::vector<uint32_t>> cells;
    cells.reserve(vertexCount);
    std::vector<uint32_t> pointOf(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        std::memcpy(p, bytes + size_t(v) * stride, sizeof(p));
        const int32_t key = CellKey(p[0] + p[1] + p[2], cell);
        uint32_t found = UINT32_MAX;
        for (int32_t k = key; k <= key + 2 && found == UINT32_MAX; ++k) {
            auto it = cells.find(k);
            if (it == cells.end())
                continue;
            for (uint32_t candidate : it->second) {
                const float * q = points[candidate].p;
                float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
                if (dx * dx + dy * dy + dz * dz <= limit) {
                    found = candidate;
                    break;
                }
            }
        }
        if (found == UINT32_MAX) {
            found = uint32_t(points.size());
            points.push_back({{p[0], p[1], p[2]}, {}});
            cells[key].push_back(found);
        }
        auto & members = points[found].members;
        members.insert(members.begin(), uint16_t(v));
        pointOf[v] = found;
    }

    // Directed edges: by welded position the first triangle keeps a repeated edge.
    int repeated = 0;
    std::unordered_map<uint64_t, int32_t> byPosition, byIndex;
    byPosition.reserve(indexCount);
    byIndex.reserve(indexCount);
    const uint32_t triangles = indexCount / 3;
    for (uint32_t t = 0; t < triangles; ++t) {
        for (uint32_t e = 0; e < 3; ++e) {
            uint32_t a = indices[t * 3 + e], b = indices[t * 3 + (e + 1) % 3];
            ASSERTMSG(a < vertexCount && b < vertexCount, "MeshReduceAdj");
            if (!byPosition.emplace(EdgeKey(pointOf[a], pointOf[b]), int32_t(t)).second)
                repeated = 1;
            byIndex.emplace(EdgeKey(a, b), int32_t(t));
        }
    }

    adjacency->byIndex.assign(indexCount, -1);
    adjacency->byPosition.assign(indexCount, -1);
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint32_t a = indices[i], b = indices[i - i % 3 + (i % 3 + 1) % 3];
        if (auto it = byIndex.find(EdgeKey(b, a)); it != byIndex.end())
            adjacency->byIndex[i] = it->second;
        if (auto it = byPosition.find(EdgeKey(pointOf[b], pointOf[a])); it != byPosition.end())
            adjacency->byPosition[i] = it->second;
    }

    // Groups in the order the points were founded.
    adjacency->groups.clear();
    for (const Point & point : points) {
        if (point.members.size() < 2)
            continue;
        adjacency->groups.push_back(uint16_t(point.members.size()));
        adjacency->groups.insert(adjacency->groups.end(), point.members.begin(), point.members.end());
    }
    return repeated;
}
