#include "Engine/Gr/MeshReduceAdj.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/MeshReduceTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Slice keys to slice numbers: a flat array over the keys that finite sums can have when they
// are few, the table for the rest (sums of broken positions) or for all of them.
class CSliceMap {
public:
    CSliceMap(int32_t low, int32_t high, uint32_t vertexCount) : m_low(low) {
        const int64_t range = int64_t(high) - int64_t(low) + 1;
        if (range > 0 && range <= int64_t(vertexCount) * 4 + 64) {
            m_flat.assign(size_t(range), NONE);
            m_table.Reset(0);
        } else {
            m_table.Reset(vertexCount / 2);
        }
    }

    uint32_t Find(int32_t key) const {
        const uint64_t at = uint64_t(int64_t(key) - m_low);
        return at < m_flat.size() ? m_flat[at] : m_table.Find(uint32_t(key));
    }

    // Adds `key` with `value` and returns NONE, or returns the value the key already has.
    uint32_t Insert(int32_t key, uint32_t value) {
        const uint64_t at = uint64_t(int64_t(key) - m_low);
        if (at >= m_flat.size())
            return m_table.Insert(uint32_t(key), value);
        if (m_flat[at] != NONE)
            return m_flat[at];
        m_flat[at] = value;
        return NONE;
    }

private:
    int64_t               m_low;
    std::vector<uint32_t> m_flat;
    CMeshReduceTable      m_table;
};

// The directed edges (index positions) grouped by their start, in the order of their positions.
// Starts and ends are vertex numbers, or with `map` the welded points of the vertices. A start
// has a handful of edges, read in turn; the few starts with many are sorted by their end (the
// order of positions kept among equal ends) and searched by halves. The ends sit beside the
// lists in their order, so a search reads one short run (in two vector compares where SSE2 is the
// baseline; the ends array has room past its last list for that).
class CEdgeIndex {
public:
    static constexpr uint32_t SHORT = 16;

    CEdgeIndex(const uint16_t indices[], uint32_t indexCount, const uint32_t map[], uint32_t nodeCount)
        : m_map(map), m_starts(nodeCount + 2, 0), m_edges(indexCount), m_ends(indexCount + SHORT) {
        std::vector<uint16_t> ends(indexCount);  // per position
        for (uint32_t t = 0; t < indexCount; t += 3) {
            const uint32_t n0 = Node(indices[t]), n1 = Node(indices[t + 1]), n2 = Node(indices[t + 2]);
            ++m_starts[n0 + 2];
            ++m_starts[n1 + 2];
            ++m_starts[n2 + 2];
            ends[t] = uint16_t(n1);
            ends[t + 1] = uint16_t(n2);
            ends[t + 2] = uint16_t(n0);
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
#if defined(__SSE2__)
        if (last - first <= SHORT) {
            // Two bits a match, the lowest for the first position; ends past the list are masked.
            const __m128i key = _mm_set1_epi16(short(end));
            const auto * at = reinterpret_cast<const __m128i *>(m_ends.data() + first);
            uint32_t bits = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(at), key))) |
                            uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(at + 1), key))) << 16;
            const uint32_t length = last - first;
            bits &= length == SHORT ? ~0u : (1u << 2 * length) - 1;
            return bits ? m_edges[first + uint32_t(__builtin_ctz(bits)) / 2] : NONE;
        }
#else
        if (last - first <= SHORT) {
            // From the back, so that the first match is the one left; no early exit to guess.
            uint32_t found = NONE;
            for (uint32_t at = last; at > first;) {
                --at;
                found = m_ends[at] == end ? m_edges[at] : found;
            }
            return found;
        }
#endif
        const uint16_t * at = std::lower_bound(m_ends.data() + first, m_ends.data() + last, uint16_t(end));
        return at != m_ends.data() + last && *at == end ? m_edges[at - m_ends.data()] : NONE;
    }

    // Per position: the triangle holding the reversed edge first, or -1. With `origin` the
    // indices are a selection of triangles and the answers name the triangles they came from.
    void Neighbours(const uint16_t indices[], uint32_t indexCount, int32_t neighbours[],
                    const uint32_t origin[] = nullptr) const {
        for (uint32_t t = 0; t < indexCount; t += 3) {
            const uint32_t n0 = Node(indices[t]), n1 = Node(indices[t + 1]), n2 = Node(indices[t + 2]);
            const uint32_t at[3] = {Find(n1, n0), Find(n2, n1), Find(n0, n2)};
            for (uint32_t i = 0; i < 3; ++i)
                neighbours[t + i] = at[i] == NONE ? -1 : int32_t(origin ? origin[at[i] / 3] : at[i] / 3);
        }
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
    // A finite sum is at most `largest` either way, and slices grow with the sum.
    CSliceMap slices(SliceKey(-largest, slice) - 1, SliceKey(largest, slice) + 1, vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        std::memcpy(p, bytes + size_t(v) * stride, sizeof(p));
        const float sum = p[0] + p[1] + p[2];
        const int32_t key = CellKey(sum, cell);
        const int32_t home = SliceKey(sum, slice);
        uint32_t found = NONE;
        int32_t foundCell = 0;
        for (int32_t k = home - 1; k <= home + 1; ++k) {
            const uint32_t at = slices.Find(k);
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
            const uint32_t at = slices.Insert(home, uint32_t(sliceFirst.size()));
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
    adjacency->byPosition.resize(indexCount);
    const CEdgeIndex byPosition(indices, indexCount, pointOf.data(), uint32_t(memberCount.size()));
    const int repeated = byPosition.Repeated() ? 1 : 0;
    byPosition.Neighbours(indices, indexCount, adjacency->byPosition.data());

    // An edge whose ends are the only vertices at their points has the same neighbour by vertex
    // number as by position. Only the edges at welded vertices are looked up again, among the
    // triangles holding a welded vertex (every triangle that could answer), in their order.
    adjacency->byIndex = adjacency->byPosition;
    std::vector<uint16_t> selected;
    std::vector<uint32_t> origin;
    const auto welded = [&](uint32_t v) { return memberCount[pointOf[v]] > 1; };
    for (uint32_t t = 0; t < indexCount; t += 3) {
        if (welded(indices[t]) || welded(indices[t + 1]) || welded(indices[t + 2])) {
            selected.insert(selected.end(), indices + t, indices + t + 3);
            origin.push_back(t / 3);
        }
    }
    if (!selected.empty()) {
        const auto count = uint32_t(selected.size());
        std::vector<int32_t> found(count);
        CEdgeIndex(selected.data(), count, nullptr, vertexCount).Neighbours(selected.data(), count, found.data(),
                                                                            origin.data());
        for (uint32_t s = 0; s < count; ++s) {
            const uint32_t corner = origin[s / 3] * 3 + s % 3;
            if (welded(selected[s]) || welded(selected[s % 3 == 2 ? s - 2 : s + 1]))
                adjacency->byIndex[corner] = found[s];
        }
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
