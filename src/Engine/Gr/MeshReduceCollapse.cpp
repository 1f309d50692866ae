// The reduction's collapses: the records a collapse moves (edges found or made in the edge table,
// faces leaving their rings and edges, corners moving), a vertex merged into another, and an
// edge collapsed with its parallel copies across the seams.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/MeshReduceHeap.h"

#include <algorithm>

namespace IMeshReduce {

const uint16_t * State::Side(uint32_t v, uint16_t * alone, uint32_t * count) const {
    if (vertices[v].group == NO_GROUP) {
        *alone = uint16_t(v);
        *count = 1;
        return alone;
    }
    const uint32_t start = groupStarts[vertices[v].group];
    *count = groupList[start];
    return &groupList[start + 1];
}

uint32_t State::FindOrCreateEdge(uint32_t a, uint32_t b) {
    const uint32_t key = EdgeKey(a, b);
    uint32_t edge = freeEdges.empty() ? uint32_t(edges.size()) : freeEdges.back();
    if (const uint32_t found = edgeTable.Insert(key, edge); found != NONE)
        return found;
    if (edge == edges.size()) {
        edges.emplace_back();
    } else {
        freeEdges.pop_back();
    }
    Edge & e = edges[edge];
    e.key = key;
    e.firstCorner = NONE;
    edges[edge].heapPos = NONE;
    e.flags = 0;
    e.remove = uint16_t(e.Low());
    e.alive = true;
    return edge;
}

void State::DeleteEdge(uint32_t edge) {
    Edge & e = edges[edge];
    ASSERTMSG(e.alive && e.firstCorner == NONE, "MeshReduce");
    if (edges[edge].heapPos != NONE)
        HeapRemove(edge);
    const uint32_t erased = edgeTable.Erase(e.key);
    ASSERTMSG(erased == edge, "MeshReduce");
    e.alive = false;
    freeEdges.push_back(edge);
}

void State::RemoveFace(uint32_t face) {
    if (!faceAlive[face])
        return;
    faceAlive[face] = 0;
    for (uint32_t c = face * 3; c < face * 3 + 3; ++c) {
        ListRemove(ringLinks.get(), rings[faceVertices[c]], c);
        Edge & e = edges[cornerEdges[c]];
        ListRemove(edgeLinks.get(), e.firstCorner, c);
        if (e.firstCorner == NONE)
            DeleteEdge(cornerEdges[c]);
    }
}

// Onto the edge between its current ends.
void State::MoveCorner(uint32_t c) {
    ListRemove(edgeLinks.get(), edges[cornerEdges[c]].firstCorner, c);
    if (edges[cornerEdges[c]].firstCorner == NONE)
        DeleteEdge(cornerEdges[c]);
    cornerEdges[c] = FindOrCreateEdge(faceVertices[c], CornerEnd(c));
    ListAppend(edgeLinks.get(), edges[cornerEdges[c]].firstCorner, c);
}

void State::Merge(uint32_t r, uint32_t k) {
    ASSERTMSG(!vertices[r].locked, "MeshReduce");
    if (r == k)
        return;
    // A face holding both would keep two equal vertices: it goes.
    scratch.clear();
    for (uint32_t node = rings[r]; node != NONE; node = ringLinks[node].next)
        scratch.push_back(node);
    // What moving the corners reads is fetched first, so that its misses overlap: the two corners
    // at r with their edges and the table slots of the edges they leave and join.
    for (uint32_t node : scratch) {
        for (const uint32_t c : CornersAt(node)) {
            __builtin_prefetch(&edges[cornerEdges[c]]);
            __builtin_prefetch(&edgeLinks[c]);
        }
        for (const uint32_t x : {faceVertices[NextSlot(node)], faceVertices[PrevSlot(node)]}) {
            edgeTable.Prefetch(EdgeKey(r, x));
            edgeTable.Prefetch(EdgeKey(k, x));
        }
    }
    for (uint32_t node : scratch) {
        const uint32_t face = node / 3;
        if (FaceVertex(face, 0) == k || FaceVertex(face, 1) == k || FaceVertex(face, 2) == k)
            RemoveFace(face);
    }
    // What is left of the ring, in its order: a face holds r once, so a removed face took only
    // its own node.
    rings[r] = NONE;
    for (uint32_t node : scratch) {
        if (!faceAlive[node / 3])
            continue;
        faceVertices[node] = uint16_t(k);
        ListAppend(ringLinks.get(), rings[k], node);
        for (const uint32_t c : CornersAt(node))
            MoveCorner(c);
    }
    vertices[k].quadric.Add(vertices[r].quadric);
    vertices[k].sums.Add(vertices[r].sums);

    // The edges around k in ring order, first gathered while what costing reads of their far ends
    // is fetched, then costed.
    visited.clear();
    for (uint32_t node = rings[k]; node != NONE; node = ringLinks[node].next) {
        Prefetch(faceVertices[NextSlot(node)]);
        Prefetch(faceVertices[PrevSlot(node)]);
        for (const uint32_t c : CornersAt(node)) {
            const uint32_t edge = cornerEdges[c];
            if (edges[edge].flags & VISITED)
                continue;
            edges[edge].flags |= VISITED;
            visited.push_back(edge);
        }
    }
    CostList(visited);
}

// The edge and its copies across the seams of its end points, each with the member that takes
// the place of the edge's removed vertex.
void State::Copies(uint32_t edge, float cost) {
    const Edge & e = edges[edge];
    const uint32_t a = e.Low(), b = e.High();
    copies.clear();
    copies.push_back({e.key, e.remove, e.remove == a ? b : a, cost});
    if (vertices[a].group == NO_GROUP && vertices[b].group == NO_GROUP)
        return;
    uint16_t aloneA, aloneB;
    uint32_t countA, countB;
    const uint16_t * sideA = Side(a, &aloneA, &countA);
    const uint16_t * sideB = Side(b, &aloneB, &countB);
    for (uint32_t i = 0; i < countA; ++i)
        for (uint32_t j = 0; j < countB; ++j) {
            const uint32_t x = sideA[i], y = sideB[j];
            if (x == y)
                continue;
            const uint32_t found = edgeTable.Find(EdgeKey(x, y));
            if (found == NONE || std::any_of(copies.begin(), copies.end(),
                                             [&](const Copy & c) { return c.key == edges[found].key; }))
                continue;
            const uint32_t remove = e.remove == a ? x : y;
            // Every live edge other than the one being collapsed is in the heap.
            ASSERTMSG(edges[found].heapPos != NONE, "MeshReduce");
            copies.push_back({edges[found].key, remove, remove == x ? y : x, heap[edges[found].heapPos].cost});
        }
}

// Collapses `edge` with the copies the last Copies(edge) found.
void State::Collapse(uint32_t edge) {
    const uint32_t r = edges[edge].remove;
    const uint32_t k = r == edges[edge].Low() ? edges[edge].High() : edges[edge].Low();
    for (const Copy & copy : copies) {
        // An earlier copy's faces may have taken this one with them; the first is the edge itself.
        if (const uint32_t found = &copy == &copies[0] ? edge : edgeTable.Find(copy.key); found != NONE) {
            onEdge.clear();
            for (uint32_t c = edges[found].firstCorner; c != NONE; c = edgeLinks[c].next)
                onEdge.push_back(c);
            for (uint32_t c : onEdge)
                RemoveFace(c / 3);
        }
        Merge(copy.remove, copy.keep);
    }
    // Each side of a seam goes onto the copy of k with the nearest texture coordinates; members
    // merged through their copies only add their sums again.
    if (vertices[r].group == NO_GROUP) {
        ++collapses;
        return;
    }
    uint16_t aloneR, aloneK;
    uint32_t countR, countK;
    const uint16_t * sideR = Side(r, &aloneR, &countR);
    const uint16_t * sideK = Side(k, &aloneK, &countK);
    for (uint32_t i = 0; i < countR; ++i) {
        const uint32_t m = sideR[i];
        uint32_t target = k;
        if (vertices[k].group != NO_GROUP) {
            auto distance = [&](uint32_t v) {
                const float du = Uv(v).x - Uv(m).x, dv = Uv(v).y - Uv(m).y;
                return du * du + dv * dv;
            };
            float best = distance(k);
            for (uint32_t j = 0; j < countK; ++j)
                if (distance(sideK[j]) < best) {
                    best = distance(sideK[j]);
                    target = sideK[j];
                }
        }
        Merge(m, target);
    }
    ++collapses;
}

} // namespace IMeshReduce
