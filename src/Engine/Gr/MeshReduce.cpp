#include "Engine/Gr/MeshReduce.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/MeshReduceState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void State::Prefetch(uint32_t v) const {
    __builtin_prefetch(&vertices[v]);
    __builtin_prefetch(bytes + size_t(v) * stride);
    __builtin_prefetch(&rings[v]);
}

#if defined(__SSE2__)
// MathFastSqrt of each lane, by the same table and exponent arithmetic.
__m128 FastSqrt4(__m128 v) {
    const __m128i bits = _mm_castps_si128(v);
    const __m128i index = _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0xFF));
    const __m128i exponent = _mm_slli_epi32(_mm_add_epi32(_mm_srli_epi32(bits, 24), _mm_set1_epi32(63)), 23);
    const uint32_t * table = IMath::kSqrtTable.data();
    const __m128i root = _mm_setr_epi32(int(table[_mm_extract_epi16(index, 0)]), int(table[_mm_extract_epi16(index, 2)]),
                                        int(table[_mm_extract_epi16(index, 4)]), int(table[_mm_extract_epi16(index, 6)]));
    return _mm_castsi128_ps(_mm_add_epi32(root, exponent));
}

// For two edges (a, b) given by their ends a0 b0 a1 b1: the costs of removing each a onto its b
// and each b onto its a, in the lanes a0 b0 a1 b1. Each lane keeps the order of operations of the
// scalar form below and its tests become masks, so both give the same bits.
void State::RemovalCosts(const uint32_t ends[4], float cost[4]) const {
    // Quadrics and sums of both edges: q0-q3, q4-q7, q8 q9 area w, wu wv wuu (and a spare lane).
    __m128 sum[2][4];
    for (int edge = 0; edge < 2; ++edge) {
        const auto * a = reinterpret_cast<const float *>(&vertices[ends[edge * 2]]);
        const auto * b = reinterpret_cast<const float *>(&vertices[ends[edge * 2 + 1]]);
        for (int i = 0; i < 4; ++i)
            sum[edge][i] = _mm_add_ps(_mm_load_ps(a + i * 4), _mm_load_ps(b + i * 4));
    }
    // Component i of the first edge's sums in the two low lanes, of the second's in the high ones.
    const auto pair = [&](int i) {
        const __m128 x = sum[0][i / 4], y = sum[1][i / 4];
        switch (i % 4) {
        case 0: return _mm_shuffle_ps(x, y, _MM_SHUFFLE(0, 0, 0, 0));
        case 1: return _mm_shuffle_ps(x, y, _MM_SHUFFLE(1, 1, 1, 1));
        case 2: return _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 2, 2, 2));
        default: return _mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 3, 3, 3));
        }
    };
    const auto all = [](float f) { return _mm_set1_ps(f); };
    // The kept vertex of each lane: removing a keeps b and the other way round.
    const uint32_t kept[4] = {ends[1], ends[0], ends[3], ends[2]};
    Vec3 p[4];
    Vec2 t[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = Position(kept[i]);
        t[i] = Uv(kept[i]);
    }
    const __m128 x = _mm_setr_ps(p[0].x, p[1].x, p[2].x, p[3].x);
    const __m128 y = _mm_setr_ps(p[0].y, p[1].y, p[2].y, p[3].y);
    const __m128 z = _mm_setr_ps(p[0].z, p[1].z, p[2].z, p[3].z);
    __m128 e = _mm_mul_ps(_mm_mul_ps(pair(0), x), x);
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(all(2), pair(1)), x), y));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(all(2), pair(2)), x), z));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(all(2), pair(3)), x));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(pair(4), y), y));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(all(2), pair(5)), y), z));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(all(2), pair(6)), y));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(pair(7), z), z));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(all(2), pair(8)), z));
    e = _mm_add_ps(e, pair(9));
    const __m128 area = pair(10), w = pair(11);
    const __m128 magnitude = _mm_and_ps(e, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    __m128 c = _mm_mul_ps(FastSqrt4(_mm_div_ps(magnitude, area)), area);
    c = _mm_and_ps(c, _mm_cmpgt_ps(area, _mm_setzero_ps()));
    if (hasUv) {
        const __m128 u = _mm_setr_ps(t[0].x, t[1].x, t[2].x, t[3].x);
        const __m128 v = _mm_setr_ps(t[0].y, t[1].y, t[2].y, t[3].y);
        __m128 m = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v)), w);
        m = _mm_sub_ps(m, _mm_mul_ps(all(2), _mm_add_ps(_mm_mul_ps(u, pair(12)), _mm_mul_ps(v, pair(13)))));
        // max(m, 0) answers 0 for NaN and both zeros, as std::max(0, m) does.
        m = _mm_max_ps(_mm_div_ps(_mm_add_ps(m, pair(14)), w), _mm_setzero_ps());
        __m128 texture = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(FastSqrt4(m), w), all(1.4142135f)), all(0.15915494f));
        texture = _mm_mul_ps(FastSqrt4(texture), w);
        // Adding 0 where a lane has no texture term leaves its sum as it was (it is never -0).
        c = _mm_add_ps(c, _mm_and_ps(texture, _mm_cmpgt_ps(w, _mm_setzero_ps())));
    }
    const __m128 denominator = _mm_add_ps(w, area);
    c = _mm_and_ps(_mm_div_ps(c, denominator), _mm_cmpgt_ps(denominator, _mm_setzero_ps()));
    // A locked end or a NaN costs infinity.
    const auto locked = [&](int i) { return -int(vertices[ends[i]].groupLocked); };
    const __m128 infinite = _mm_or_ps(_mm_cmpunord_ps(c, c),
                                      _mm_castsi128_ps(_mm_setr_epi32(locked(0), locked(1), locked(2), locked(3))));
    _mm_storeu_ps(cost, _mm_or_ps(_mm_andnot_ps(infinite, c), _mm_and_ps(infinite, _mm_set1_ps(INF))));
}
#else
// For two edges (a, b) given by their ends a0 b0 a1 b1: the costs of removing each a onto its b
// and each b onto its a, in that order.
void State::RemovalCosts(const uint32_t ends[4], float cost[4]) const {
    for (int i = 0; i < 4; ++i) {
        const uint32_t a = ends[i & ~1], b = ends[i | 1];
        Quadric q = vertices[a].quadric;
        q.Add(vertices[b].quadric);
        Sums s = vertices[a].sums;
        s.Add(vertices[b].sums);
        const float denominator = s.s[0] + q.area;
        const uint32_t kept = i & 1 ? a : b;
        float c = 0;
        if (q.area > 0)
            c = FastSqrt(std::fabs(Evaluate(q, Position(kept))) / q.area) * q.area;
        if (hasUv && s.s[0] > 0) {
            const Vec2 uv = Uv(kept);
            const float u = uv.x, v = uv.y;
            const float m =
                std::max(0.0f, ((u * u + v * v) * s.s[0] - 2 * (u * s.s[1] + v * s.s[2]) + s.s[3]) / s.s[0]);
            const float t = FastSqrt(FastSqrt(m) * s.s[0] * 1.4142135f * 0.15915494f);
            c += t * s.s[0];
        }
        c = denominator > 0 ? c / denominator : 0;
        cost[i] = vertices[ends[i]].groupLocked || c != c ? INF : c;
    }
}

#endif

// Texture-space area of the face with corners t.
float TexArea(const Vec2 t[3]) {
    return std::fabs((t[2].x - t[0].x) * (t[1].y - t[0].y) - (t[2].y - t[0].y) * (t[1].x - t[0].x)) / 2;
}

bool State::Valid(uint32_t r, uint32_t k) {
    const Vec3 kept = Position(k);
    // Most tests fail at the first face that stays, whatever the sums say: that face is tried
    // first, and only a pass goes on to the whole test.
    for (uint32_t node = rings[r]; node != NONE; node = ringLinks[node].next) {
        const uint32_t slot = node % 3;
        const uint16_t * v = &faceVertices[node - slot];
        if (r != k && ((v[0] == k) | (v[1] == k) | (v[2] == k)))
            continue;
        Vec3 p[3] = {Position(v[0]), Position(v[1]), Position(v[2])};
        Vec3 n0, n1;
        Vec3Cross(&n0, Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]));
        p[slot] = kept;
        Vec3Cross(&n1, Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]));
        if (!(Vec3Dot(n1, n0) >= 0.001f))
            return false;
        break;
    }
    float oldArea = 0, oldTex = 0, newTex = 0;
    const Vec2 keptUv = Uv(k);
    for (uint32_t node = rings[r]; node != NONE; node = ringLinks[node].next) {
        // r sits at the node's slot, once.
        const uint32_t slot = node % 3;
        const uint16_t * v = &faceVertices[node - slot];
        Vec3 p[3] = {Position(v[0]), Position(v[1]), Position(v[2])};
        Vec3 n0, n1;
        Vec3Cross(&n0, Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]));
        // A face holding k as well disappears.
        const bool disappears = r != k && ((v[0] == k) | (v[1] == k) | (v[2] == k));
        if (!disappears) {
            const Vec3 moved = p[slot];
            p[slot] = kept;
            Vec3Cross(&n1, Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]));
            p[slot] = moved;
            if (!(Vec3Dot(n1, n0) >= 0.001f))
                return false;
        }
        oldArea += FastSqrt(Vec3Dot(n0, n0));
        Vec2 t[3];
        if (hasUv) {
            t[0] = Uv(v[0]), t[1] = Uv(v[1]), t[2] = Uv(v[2]);
            oldTex += TexArea(t);
        }
        if (disappears)
            continue;
        const float length = Vec3Dot(n1, n1) > 0 ? FastSqrt(Vec3Dot(n1, n1)) : 0.0f;
        if (length < 0.001f && oldArea >= 0.001f)
            return false;
        if (hasUv) {
            t[slot] = keptUv;
            newTex += TexArea(t);
        }
    }
    return !(0.6f * oldTex > newTex);
}

// Costs the edges of `list` in turn, two removal costs at a time, and puts those not in the heap
// into it. Costing an edge changes no vertex, so the next edge's removal costs can come first.
void State::CostList(const std::vector<uint32_t> & list) {
    constexpr size_t AHEAD = 8;
    for (size_t i = 0; i < list.size(); i += 2) {
        // On long lists (the first costing of all edges) the vertices of a pair a few ahead are
        // fetched meanwhile.
        for (size_t j = i + AHEAD; j < std::min(i + AHEAD + 2, list.size()); ++j) {
            const uint32_t corner = edges[list[j]].firstCorner;
            Prefetch(faceVertices[corner]);
            Prefetch(CornerEnd(corner));
        }
        const uint32_t pair[2] = {list[i], list[std::min(i + 1, list.size() - 1)]};
        uint32_t ends[4];
        for (int j = 0; j < 2; ++j) {
            const Edge & e = edges[pair[j]];
            ends[j * 2] = faceVertices[e.firstCorner];
            ends[j * 2 + 1] = CornerEnd(e.firstCorner);
            // Where its heap entry sifts down from, fetched while the costs are worked out.
            if (e.heapPos != NONE) {
                __builtin_prefetch(&heap[e.heapPos]);
                __builtin_prefetch(&heap[std::min(e.heapPos * 2 + 1, heapSize)]);
            }
        }
        float removal[4];
        RemovalCosts(ends, removal);
        for (size_t j = 0; j < 2 && i + j < list.size(); ++j) {
            const uint32_t edge = pair[j];
            edges[edge].flags &= ~VISITED;
            const float cost = Cost(edge, removal + j * 2);
            if (edges[edge].heapPos == NONE)
                HeapPush(edge, cost);
        }
    }
}

// From the costs of removing the ends of its first corner, start [0] and end [1]: the edge's new
// cost, returned; an edge in the heap moves to it.
float State::Cost(uint32_t edge, const float removal[2]) {
    Edge & e = edges[edge];
    const uint32_t a = faceVertices[e.firstCorner], b = CornerEnd(e.firstCorner);
    const float removeA = removal[0], removeB = removal[1];
    // Which end goes is a coin toss on even ground: chosen without a branch.
    const uint32_t takeA = uint32_t(-int32_t(removeA < removeB));
    const uint32_t r = (a & takeA) | (b & ~takeA), k = a ^ b ^ r;
    float cost = std::min(removeB, removeA);
    if (cost != INF) {
        bool valid = Valid(r, k);
        if (valid && vertices[r].group != NO_GROUP) {
            uint16_t alone;
            uint32_t count;
            const uint16_t * members = Side(r, &alone, &count);
            for (uint32_t i = 0; i < count; ++i)
                if (members[i] != r && !Valid(members[i], k)) {
                    valid = false;
                    break;
                }
        }
        if (!valid)
            cost *= 4;
    }
    e.remove = uint16_t(r);
    if (e.heapPos != NONE && cost != heap[e.heapPos].cost)
        HeapUpdate(edge, cost);
    return cost;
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

// A binary min-heap on cost (kept beside each entry for locality); an entry moves up only past
// strictly greater costs. One more entry past the last holds an infinite cost, so the last parent
// picks between its children without a bounds test and the choice needs no branch.
void State::Place(uint32_t pos, HeapEntry entry) {
    heap[pos] = entry;
    edges[entry.edge].heapPos = pos;
}

void State::SiftUp(uint32_t pos) {
    const HeapEntry entry = heap[pos];
    while (pos > 0) {
        const uint32_t parent = (pos - 1) / 2;
        if (!(heap[parent].cost > entry.cost))
            break;
        Place(pos, heap[parent]);
        pos = parent;
    }
    Place(pos, entry);
}

void State::SiftDown(uint32_t pos) {
    const HeapEntry entry = heap[pos];
    const uint32_t size = HeapSize();
    for (;;) {
        uint32_t child = pos * 2 + 1;
        if (child >= size)
            break;
        // The children of both children sit side by side, and their children in the two lines
        // after: fetched before this level is decided, so a deep sift waits less at each level.
        __builtin_prefetch(&heap[std::min(child * 2 + 1, size)]);
        __builtin_prefetch(&heap[std::min(child * 4 + 3, size)]);
        __builtin_prefetch(&heap[std::min(child * 4 + 10, size)]);
        child += uint32_t(heap[child + 1].cost < heap[child].cost);
        if (!(heap[child].cost < entry.cost))
            break;
        Place(pos, heap[child]);
        pos = child;
    }
    Place(pos, entry);
}

// The entry at `pos` had the cost `old` there. The parent costs at most `old` and the children at
// least that, so a dearer entry can only move down and a cheaper one only up.
void State::Resift(uint32_t pos, float old) {
    if (heap[pos].cost > old)
        SiftDown(pos);
    else if (heap[pos].cost < old)
        SiftUp(pos);
    else
        Place(pos, heap[pos]);
}

// Room for `capacity` entries and the infinite one, the entries kept.
void State::HeapReserve(uint32_t capacity) {
    std::vector<HeapEntry> store(capacity + 1 + 8);
    const auto address = reinterpret_cast<uintptr_t>(store.data() + 1);
    HeapEntry * placed = store.data() + (64 - address % 64) % 64 / sizeof(HeapEntry);
    if (heap)
        std::copy(heap, heap + heapSize, placed);
    placed[heapSize] = {INF, NONE};
    heapStore.swap(store);
    heap = placed;
    heapCapacity = capacity;
}

void State::HeapPush(uint32_t edge, float cost) {
    if (heapSize == heapCapacity)
        HeapReserve(heapCapacity * 2);
    heap[heapSize] = {cost, edge};
    heap[++heapSize] = {INF, NONE};
    SiftUp(heapSize - 1);
}

void State::HeapRemove(uint32_t edge) {
    const uint32_t pos = edges[edge].heapPos;
    ASSERTMSG(pos < HeapSize() && heap[pos].edge == edge, "MeshReduce");
    edges[edge].heapPos = NONE;
    const HeapEntry last = heap[--heapSize];
    heap[heapSize] = {INF, NONE};
    if (pos == HeapSize())
        return;
    // The last entry fills the gap with the cost it has; its edge record is only written.
    const float old = heap[pos].cost;
    heap[pos] = last;
    Resift(pos, old);
}

void State::HeapUpdate(uint32_t edge, float cost) {
    const uint32_t pos = edges[edge].heapPos;
    const float old = heap[pos].cost;
    heap[pos].cost = cost;
    Resift(pos, old);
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
