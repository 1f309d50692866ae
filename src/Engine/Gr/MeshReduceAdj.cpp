#include "Engine/Gr/MeshReduceAdj.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/MeshReduceTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace IMeshReduceAdj {

constexpr uint32_t NONE = CMeshReduceTable::NONE;

// trunc(s / c) - 1, kept inside the integers for huge or broken positions (the conversion
// truncates, so no call is made for it).
int32_t CellKey(float sum, float cell) {
    const double key = double(sum) / double(cell);
    if (!(key > -1e9))
        return -1000000001;
    if (key > 1e9)
        return 999999999;
    return int32_t(key) - 1;
}

// The slice of width `slice` (0: a single slice) holding `sum`, kept inside the integers.
int32_t SliceKey(float sum, double slice) {
    if (!(slice > 0))
        return 0;
    const double key = double(sum) / slice;
    if (!(key > -1e9))
        return -1000000000;
    if (key > 1e9)
        return 1000000000;
    const auto whole = int32_t(key);
    return double(whole) > key ? whole - 1 : whole;
}

uint32_t Next(uint32_t i) {
    return i % 3 == 2 ? i - 2 : i + 1;
}

// The directed edges (index positions) grouped by their start, in the order of their positions.
// Starts and ends are vertex numbers, or with `map` the welded points of the vertices. A start
// has a handful of edges, read in turn; the few starts with many are sorted by their end (the
// order of positions kept among equal ends) and searched by halves. The ends sit beside the
// lists in their order, so a search reads one short run.
class CEdgeIndex {
public:
    static constexpr uint32_t SHORT = 16;

    CEdgeIndex(const uint16_t indices[], uint32_t indexCount, const uint32_t map[], uint32_t nodeCount)
        : m_map(map), m_starts(nodeCount + 2, 0), m_edges(indexCount), m_ends(indexCount) {
        std::vector<uint16_t> ends(indexCount);  // per position
        for (uint32_t i = 0; i < indexCount; ++i) {
            ++m_starts[Node(indices[i]) + 2];
            ends[i] = uint16_t(Node(indices[Next(i)]));
        }
        for (uint32_t n = 2; n < m_starts.size(); ++n)
            m_starts[n] += m_starts[n - 1];
        for (uint32_t i = 0; i < indexCount; ++i) {
            const uint32_t at = m_starts[Node(indices[i]) + 1]++;
            m_edges[at] = i;
            m_ends[at] = ends[i];
        }
        m_starts.pop_back();
        for (uint32_t n = 0; n < nodeCount; ++n) {
            uint32_t * first = m_edges.data() + m_starts[n];
            uint32_t * last = m_edges.data() + m_starts[n + 1];
            if (uint32_t(last - first) <= SHORT)
                continue;
            std::stable_sort(first, last, [&](uint32_t x, uint32_t y) { return ends[x] < ends[y]; });
            for (uint32_t at = m_starts[n]; at < m_starts[n + 1]; ++at)
                m_ends[at] = ends[m_edges[at]];
        }
    }

    // The first position of the edge from `start` to `end`, or NONE.
    uint32_t Find(uint32_t start, uint32_t end) const {
        const uint32_t first = m_starts[start], last = m_starts[start + 1];
        if (last - first <= SHORT) {
            // From the back, so that the first match is the one left; no early exit to guess.
            uint32_t found = NONE;
            for (uint32_t at = last; at > first;) {
                --at;
                found = m_ends[at] == end ? m_edges[at] : found;
            }
            return found;
        }
        const uint16_t * at = std::lower_bound(m_ends.data() + first, m_ends.data() + last, uint16_t(end));
        return at != m_ends.data() + last && *at == end ? m_edges[at - m_ends.data()] : NONE;
    }

    // Some edge lies in more than one position.
    bool Repeated() const {
        for (uint32_t n = 0; n + 1 < m_starts.size(); ++n) {
            const uint32_t first = m_starts[n], last = m_starts[n + 1];
            for (uint32_t i = first + 1; i < last; ++i) {
                // Sorted lists hold equal ends side by side.
                for (uint32_t j = last - first <= SHORT ? first : i - 1; j < i; ++j)
                    if (m_ends[i] == m_ends[j])
                        return true;
            }
        }
        return false;
    }

    uint32_t Node(uint32_t vertex) const { return m_map ? m_map[vertex] : vertex; }

private:
    const uint32_t *      m_map;
    std::vector<uint32_t> m_starts;  // per start: its first edge; one more at the end
    std::vector<uint32_t> m_edges;
    std::vector<uint16_t> m_ends;  // beside m_edges: the end of each edge (nodes are 16-bit)
};

} // namespace IMeshReduceAdj

int MeshReduceBuildAdjacency(uint32_t stride, uint32_t vertexCount, const void * vertices, uint32_t indexCount,
                             const uint16_t indices[], float tolerance, MeshReduceAdjacency * adjacency) {
    using namespace IMeshReduceAdj;
    ASSERTMSG(stride >= 12, "MeshReduceAdj");
    ASSERTMSG(indexCount % 3 == 0, "MeshReduceAdj");
    ASSERTMSG(vertexCount && vertices && indexCount && indices, "MeshReduceAdj");
    ASSERTMSG(adjacency, "MeshReduceAdj");
    ASSERTMSG(vertexCount <= 0x10000, "MeshReduceAdj");  // vertex numbers are 16-bit

    // Welding, vertices in order: a vertex searches its own cell and the two above it, each in
    // founding order, and joins the first point within the tolerance. A point within the
    // tolerance has a coordinate sum within sqrt(3) x tolerance of the vertex's, give or take the
    // rounding of the sums, so points are filed by their sum in slices that wide: the few in the
    // slices around the vertex's sum are read, and the first of the cells' order wins. A point
    // lists its members the most recent first.
    const auto * bytes = static_cast<const uint8_t *>(vertices);
    const float cell = 10.0f * tolerance;
    const float limit = tolerance * tolerance;
    float largest = 0;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        std::memcpy(p, bytes + size_t(v) * stride, sizeof(p));
        largest = std::max(largest, std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]));
    }
    const double window = 1.7321 * 1.001 * std::fabs(double(tolerance)) + 1e-6 * double(largest) + 1e-20;
    // Slices a little wider than the window: the quotients of two sums within the window then
    // differ by less than one whatever their rounding, so their slices are at most one apart.
    // Without a finite width every point lies in one slice.
    const double slice = std::isfinite(window) ? window * (1 + 1e-6) : 0.0;
    // What the search reads of a point, together.
    struct Point {
        float    x, y, z, sum;
        int32_t  cell;
        uint32_t nextInSlice;
    };
    std::vector<Point> points;
    std::vector<uint32_t> firstMember, memberCount, sliceFirst, sliceLast;
    std::vector<uint32_t> nextMember(vertexCount), pointOf(vertexCount);
    points.reserve(vertexCount);
    firstMember.reserve(vertexCount);
    memberCount.reserve(vertexCount);
    CMeshReduceTable slices;
    slices.Reset(vertexCount / 2);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        std::memcpy(p, bytes + size_t(v) * stride, sizeof(p));
        const float sum = p[0] + p[1] + p[2];
        const int32_t key = CellKey(sum, cell);
        const int32_t home = SliceKey(sum, slice);
        uint32_t found = NONE;
        int32_t foundCell = 0;
        for (int32_t k = home - 1; k <= home + 1; ++k) {
            const uint32_t at = slices.Find(uint32_t(k));
            if (at == NONE)
                continue;
            for (uint32_t candidate = sliceFirst[at]; candidate != NONE; candidate = points[candidate].nextInSlice) {
                const Point & q = points[candidate];
                if (std::fabs(double(sum) - double(q.sum)) > window || q.cell < key || q.cell > key + 2)
                    continue;
                if (found != NONE && (q.cell > foundCell || (q.cell == foundCell && candidate > found)))
                    continue;
                float dx = p[0] - q.x, dy = p[1] - q.y, dz = p[2] - q.z;
                if (dx * dx + dy * dy + dz * dz <= limit) {
                    found = candidate;
                    foundCell = q.cell;
                }
            }
        }
        if (found == NONE) {
            found = uint32_t(memberCount.size());
            points.push_back({p[0], p[1], p[2], sum, key, NONE});
            firstMember.push_back(NONE);
            memberCount.push_back(0);
            const uint32_t at = slices.Insert(uint32_t(home), uint32_t(sliceFirst.size()));
            if (at == NONE) {
                sliceFirst.push_back(found);
                sliceLast.push_back(found);
            } else {
                points[sliceLast[at]].nextInSlice = found;
                sliceLast[at] = found;
            }
        }
        nextMember[v] = firstMember[found];
        firstMember[found] = v;
        ++memberCount[found];
        pointOf[v] = found;
    }

    // Directed edges: the first triangle keeps a repeated edge.
    for (uint32_t i = 0; i < indexCount; ++i)
        ASSERTMSG(indices[i] < vertexCount, "MeshReduceAdj");
    adjacency->byIndex.resize(indexCount);
    adjacency->byPosition.resize(indexCount);
    {
        const CEdgeIndex byIndex(indices, indexCount, nullptr, vertexCount);
        for (uint32_t i = 0; i < indexCount; ++i) {
            const uint32_t at = byIndex.Find(indices[Next(i)], indices[i]);
            adjacency->byIndex[i] = at == NONE ? -1 : int32_t(at / 3);
        }
    }
    const CEdgeIndex byPosition(indices, indexCount, pointOf.data(), uint32_t(memberCount.size()));
    const int repeated = byPosition.Repeated() ? 1 : 0;
    for (uint32_t i = 0; i < indexCount; ++i) {
        const uint32_t at = byPosition.Find(pointOf[indices[Next(i)]], pointOf[indices[i]]);
        adjacency->byPosition[i] = at == NONE ? -1 : int32_t(at / 3);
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
