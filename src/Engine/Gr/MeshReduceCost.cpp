// The reduction's edge costs: the quadric and texture errors of removing either end, the validity
// test that makes a harmful collapse four times dearer, and the costing of edge lists into the heap.
#include "Engine/Gr/MeshReduceHeap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace IMeshReduce {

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

} // namespace IMeshReduce
