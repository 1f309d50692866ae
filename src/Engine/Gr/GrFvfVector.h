// Vector kernel of the converters that transform a position and a normal and carry texture sets:
// one vertex per pass, the three rows of a matrix at once. Only where SSE2 is the baseline: the
// 32-bit build does its scalar arithmetic in x87 registers, so a vector path there would not give
// the generic conversion's bytes.
#pragma once
#if defined(__SSE2__)
#include "Engine/Gr/GrMatrix.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace IGrFvf {

// A matrix as its four columns, the translation last. Summing column products in turn gives each
// row in the scalar order ((m0·x + m1·y) + m2·z) + m3, so the results match the scalar code bit
// for bit.
struct Columns {
    __m128 c[4];
};

inline Columns ToColumns(const GrMatrix4x3 & m) {
    Columns out;
    for (int j = 0; j < 4; ++j)
        out.c[j] = _mm_setr_ps(m.m[0][j], m.m[1][j], m.m[2][j], 0.0f);
    return out;
}

// Lane L of v in all four lanes.
template <int L>
inline __m128 Splat(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), L * 0x55));
}

// x, y, z in lanes F, F + 1, F + 2 of v.
template <int F>
inline __m128 Rotate(const Columns & m, __m128 v) {
    __m128 r = _mm_mul_ps(m.c[0], Splat<F>(v));
    r = _mm_add_ps(r, _mm_mul_ps(m.c[1], Splat<F + 1>(v)));
    return _mm_add_ps(r, _mm_mul_ps(m.c[2], Splat<F + 2>(v)));
}

// Source: position, the matrix index when INDEXED, normal, SRC_TAIL bytes of texture sets.
// Destination: position, normal, the first DST_TAIL of those bytes.
template <uint32_t SRC_TAIL, uint32_t DST_TAIL, bool INDEXED>
void TransformPositionNormal(uint8_t * __restrict d, const uint8_t * __restrict s, uint32_t count,
                             const GrMatrix4x3 * palette) {
    static_assert(DST_TAIL <= SRC_TAIL);
    constexpr uint32_t NORMAL = INDEXED ? 16 : 12;
    constexpr uint32_t SRC_SIZE = NORMAL + 12 + SRC_TAIL, DST_SIZE = 24 + DST_TAIL;
    // Columns are made on first use: the palette holds only the indices the source names.
    constexpr uint32_t MATRICES = INDEXED ? 256 : 1;
    Columns columns[MATRICES];
    bool made[MATRICES] = {};
    for (uint32_t i = 0; i < count; ++i, d += DST_SIZE, s += SRC_SIZE) {
        uint32_t index = 0;
        if constexpr (INDEXED) {
            std::memcpy(&index, s + 12, 4);
            index &= 0xFF;
        }
        if (!made[index]) {
            columns[index] = ToColumns(palette[index]);
            made[index] = true;
        }
        const Columns & m = columns[index];
        // 16-byte loads that stay inside the vertex: the position is followed by more elements,
        // and the normal is read from the word before it when nothing follows it.
        const __m128 position = _mm_add_ps(Rotate<0>(m, _mm_loadu_ps(reinterpret_cast<const float *>(s))), m.c[3]);
        __m128 normal;
        if constexpr (SRC_TAIL >= 4)
            normal = Rotate<0>(m, _mm_loadu_ps(reinterpret_cast<const float *>(s + NORMAL)));
        else
            normal = Rotate<1>(m, _mm_loadu_ps(reinterpret_cast<const float *>(s + NORMAL - 4)));
        // Whole-register stores where the next element follows: its own store overwrites the spare lane.
        _mm_storeu_ps(reinterpret_cast<float *>(d), position);
        if constexpr (DST_TAIL >= 4) {
            _mm_storeu_ps(reinterpret_cast<float *>(d + 12), normal);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(d + 12), _mm_castps_si128(normal));
            const float z = _mm_cvtss_f32(_mm_movehl_ps(normal, normal));
            std::memcpy(d + 20, &z, 4);
        }
        std::memcpy(d + 24, s + NORMAL + 12, DST_TAIL);
    }
}

// Source: position, normal, tangent, binormal, TAIL bytes of texture sets. Destination: position,
// the three directions packed (GrFvfPackDirection), the same TAIL bytes. Each component becomes
// its byte as the scalar code makes it: (bits of c x factor + 1.5) >> 15, low eight bits.
template <uint32_t TAIL>
void PackFrame(uint8_t * __restrict d, const uint8_t * __restrict s, uint32_t count) {
    constexpr uint32_t SRC_SIZE = 48 + TAIL, DST_SIZE = 24 + TAIL;
    const __m128 factor = _mm_set1_ps(1048575.0f / 2097152.0f);
    const __m128 half = _mm_set1_ps(1.5f);
    // The fourth lane of each load belongs to the next element: it packs to a zero byte.
    const __m128i low = _mm_setr_epi32(0xFF, 0xFF, 0xFF, 0);
    const auto bytes = [&](const uint8_t * p) {
        const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float *>(p)), factor), half);
        const __m128i b = _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(sum), 15), low);
        // z, y, x in the word's low three bytes.
        return _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 0, 1, 2));
    };
    for (uint32_t i = 0; i < count; ++i, d += DST_SIZE, s += SRC_SIZE) {
        const __m128i pairs = _mm_packs_epi32(bytes(s + 12), bytes(s + 24));
        const __m128i last = _mm_packs_epi32(bytes(s + 36), _mm_setzero_si128());
        // The position's spare lane and the frame's fourth word are overwritten by what follows.
        _mm_storeu_ps(reinterpret_cast<float *>(d), _mm_loadu_ps(reinterpret_cast<const float *>(s)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 12), _mm_packus_epi16(pairs, last));
        std::memcpy(d + 24, s + 48, TAIL);
    }
}

} // namespace IGrFvf
#endif
