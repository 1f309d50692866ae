/*
 * Checks a cloth mesh by flooding its edges from the pinned vertices. Cheap tests of counts and
 * indices come first, because the graph indexes its arrays by vertex without checking; then the
 * edges are entered once each, walked from every pinned vertex, and any edge left unvisited makes
 * the mesh invalid.
 */
#include "Engine/Model/MdlClothValidate.h"
#include "Base/rtl/Log.h"

#include <unordered_map>
#include <vector>

namespace IMdlClothValidate {

constexpr uint32_t NONE = 0xffffffff;

// Each edge is on two linked lists, one for each end. The links are indices rather than pointers,
// so they stay good when the edge vector grows.
struct Edge {
    uint16_t v[2];     // smaller first
    bool     visited;
    uint32_t next[2];  // the next edge of v[0] and of v[1]
};

struct Graph {
    std::vector<Edge>                      edges;  // in the order entered
    // The edge entered last at the vertex, or NONE; the rest of its list follows through next.
    std::vector<uint32_t>                  first;  // per vertex
    std::vector<bool>                      vertexVisited;
    std::unordered_map<uint32_t, uint32_t> byKey;

    void Add(uint16_t a, uint16_t b) {
        if (a > b)
            std::swap(a, b);
        // The ordered pair makes one key for both directions: (5, 2) and (2, 5) both give
        // 0x00020005, so an edge shared by two triangles is entered once.
        const uint32_t key = uint32_t(a) << 16 | b;
        if (!byKey.emplace(key, uint32_t(edges.size())).second)
            return;
        edges.push_back({{a, b}, false, {first[a], first[b]}});
        first[a] = first[b] = uint32_t(edges.size() - 1);
    }

    // Depth first from `start` over edges not yet visited, with an explicit stack.
    void Walk(uint16_t start) {
        std::vector<uint16_t> stack{start};
        vertexVisited[start] = true;
        while (!stack.empty()) {
            const uint16_t v = stack.back();
            stack.pop_back();
            for (uint32_t e = first[v]; e != NONE;) {
                Edge & edge = edges[e];
                // The edge may hold v at either end, and the link to follow is the one on that
                // same side.
                const int side = edge.v[0] == v ? 0 : 1;
                if (!edge.visited) {
                    edge.visited = true;
                    const uint16_t other = edge.v[1 - side];
                    if (!vertexVisited[other]) {
                        vertexVisited[other] = true;
                        stack.push_back(other);
                    }
                }
                e = edge.next[side];
            }
        }
    }
};

}  // namespace IMdlClothValidate

uint32_t MdlClothValidate(uint32_t vertexCount, uint32_t indexCount, const uint16_t indices[], uint32_t pinnedCount) {
    using namespace IMdlClothValidate;
    if (!indexCount || indexCount % 3 || !indices || !pinnedCount || pinnedCount > vertexCount)
        return 0;
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return 0;
    std::vector<bool> used(vertexCount);
    for (uint32_t i = 0; i < indexCount; ++i)
        used[indices[i]] = true;
    for (uint32_t v = 0; v < pinnedCount; ++v)
        if (!used[v])
            return 0;
    Graph graph;
    graph.first.assign(vertexCount, NONE);
    graph.vertexVisited.assign(vertexCount, false);
    for (uint32_t t = 0; t < indexCount; t += 3) {
        graph.Add(indices[t], indices[t + 1]);
        graph.Add(indices[t + 1], indices[t + 2]);
        graph.Add(indices[t + 2], indices[t]);
    }
    // A pinned vertex already reached needs no walk of its own, as its whole connected part has
    // been covered. The cast keeps the value, since each pinned vertex was found among the 16-bit
    // indices.
    for (uint32_t v = 0; v < pinnedCount; ++v)
        if (!graph.vertexVisited[v])
            graph.Walk(uint16_t(v));
    for (const Edge & edge : graph.edges) {
        if (!edge.visited) {
            LogPrintA(LOG_LEVEL_ERROR, "Cloth edge (%u, %u) is not connected to a locked vertex.", edge.v[0],
                      edge.v[1]);
            return 0;
        }
    }
    return 1;
}
