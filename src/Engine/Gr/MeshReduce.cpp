// The reduction loop: the cheapest edge collapsed until the error bound or the collapse budget
// is reached, and the faces left written out; the two entry points.
#include "Engine/Gr/MeshReduce.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/MeshReduceHeap.h"

#include <algorithm>
#include <vector>

namespace IMeshReduce {

void State::Reduce(float maxError, uint32_t budget, bool cloth) {
    HeapReserve(uint32_t(edges.size()) + 1);
    visited.clear();
    visited.reserve(edges.size());
    for (uint32_t edge = 0; edge < edges.size(); ++edge)
        if (edges[edge].alive)
            visited.push_back(edge);
    CostList(visited);
    while (HeapSize() > 0) {
        const uint32_t edge = heap[0].edge;
        const float cost = heap[0].cost;
        stopCost = cost;
        if (cloth ? budget == 0 : !(maxError > cost))
            return;
        if (cost == INF) {
            stoppedAtInfinite = true;
            return;
        }
        HeapRemove(edge);
        // The next cheapest edge is most often the next one taken: its record is fetched now and
        // what a collapse reads first of it while this one is made.
        const uint32_t next = heap[0].edge;
        if (next != NONE)
            __builtin_prefetch(&edges[next]);
        Copies(edge, cost);
        float highest = cost;
        for (const Copy & copy : copies)
            highest = std::max(highest, copy.cost);
        if (highest > cost) {
            HeapPush(edge, highest);
            continue;
        }
        if (next != NONE) {
            const Edge & e = edges[next];
            Prefetch(e.Low());
            Prefetch(e.High());
            edgeTable.Prefetch(e.key);
            __builtin_prefetch(&edgeLinks[e.firstCorner]);
            __builtin_prefetch(&ringLinks[e.firstCorner - e.firstCorner % 3]);
        }
        Collapse(edge);
        if (cloth)
            --budget;
    }
    stopCost = INF;
}

void State::Output(std::vector<uint16_t> * output) const {
    for (uint32_t face = 0; face < faceAlive.size(); ++face)
        if (faceAlive[face])
            for (uint32_t i = 0; i < 3; ++i)
                output->push_back(uint16_t(FaceVertex(face, i)));
}

// Every live edge leaves the table under its own key: an entry left over or naming another record
// would mean the table and the edges went apart.
void State::Free() {
    for (uint32_t edge = 0; edge < edges.size(); ++edge) {
        if (!edges[edge].alive)
            continue;
        const uint32_t erased = edgeTable.Erase(edges[edge].key);
        ASSERTMSG(erased == edge, "MeshReduce");
    }
    ASSERTMSG(edgeTable.Empty(), "MeshReduce");
}

#ifdef OV_DEV
MeshReduceStats g_stats{};
#endif

void Run(const MeshReduceInput & mesh, float maxError, uint32_t budget, bool cloth, std::vector<uint16_t> * output) {
    ASSERTMSG(output, "MeshReduce");
    State state(mesh);
    state.Reduce(maxError, budget, cloth);
    state.Output(output);
    state.Free();
#ifdef OV_DEV
    g_stats = {state.collapses, state.stoppedAtInfinite, state.stopCost};
#endif
}

} // namespace IMeshReduce

void MeshReduceModel(const MeshReduceInput & mesh, float maxError, std::vector<uint16_t> * output) {
    IMeshReduce::Run(mesh, maxError, 0, false, output);
}

void MeshReduceCloth(const MeshReduceInput & mesh, uint32_t targetTriangles, std::vector<uint16_t> * output) {
    // A target above the triangle count asks for no collapse (the difference is not wrapped).
    const uint32_t triangles = mesh.indexCount / 3;
    const uint32_t budget = targetTriangles < triangles ? (triangles - targetTriangles) >> 1 : 0;
    IMeshReduce::Run(mesh, 0, budget, true, output);
}

#ifdef OV_DEV
MeshReduceStats MeshReduceTestStats() {
    return IMeshReduce::g_stats;
}
#endif
