// The SSE2 variants of the transforms and the windowing: four sums at a time, each added in the
// portable variant's order.
#include "Engine/Sound/Mp3/Mp3Tables.h"

#ifdef MP3_HAS_SSE2
#include <emmintrin.h>

#ifdef __i386__
// The 32-bit Windows stack is only 4-byte aligned; vector spills need 16.
#define MP3_SSE2 __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define MP3_SSE2
#endif

namespace IMp3Sse2 {

MP3_SSE2 inline __m128 Reversed(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// The 32 values in eight registers, r[i] holding x[4i..4i + 3], through every step.
using Regs = __m128[8];

// The portable split for blocks of n = 8, 16 or 32 values (n / 4 registers).
MP3_SSE2 inline void Split(Regs & r, uint32_t n, const float * factors) {
    const uint32_t regs = n / 4;
    for (uint32_t base = 0; base < 8; base += regs) {
        __m128 out[8];
        for (uint32_t k = 0; k < regs / 2; ++k) {
            const __m128 a = r[base + k];
            const __m128 b = Reversed(r[base + regs - 1 - k]);
            out[k] = _mm_add_ps(a, b);
            out[regs / 2 + k] = _mm_mul_ps(_mm_sub_ps(a, b), _mm_loadu_ps(factors + 4 * k));
        }
        for (uint32_t k = 0; k < regs; ++k)
            r[base + k] = out[k];
    }
}

// The portable merge for blocks of n = 8, 16 or 32: H[r + 1] is H[r] moved on by one float with
// the next register's first, the last group's with a zero.
MP3_SSE2 inline void Merge(Regs & r, uint32_t n) {
    const uint32_t regs = n / 4;
    for (uint32_t base = 0; base < 8; base += regs) {
        __m128 out[8];
        for (uint32_t k = 0; k < regs / 2; ++k) {
            const __m128 hk = r[base + regs / 2 + k];
            __m128 next;
            if (k + 1 < regs / 2) {
                // (following[0], hk[1], hk[2], hk[3]) turned by one lane.
                const __m128 joined = _mm_move_ss(hk, r[base + regs / 2 + k + 1]);
                next = _mm_shuffle_ps(joined, joined, _MM_SHUFFLE(0, 3, 2, 1));
            } else {
                next = _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(hk), 4));
            }
            const __m128 sums = _mm_add_ps(hk, next);
            out[2 * k] = _mm_unpacklo_ps(r[base + k], sums);
            out[2 * k + 1] = _mm_unpackhi_ps(r[base + k], sums);
        }
        for (uint32_t k = 0; k < regs; ++k)
            r[base + k] = out[k];
    }
}

// The splits of 4 and 2 and the merge of 4 on eight blocks of four, four blocks to a register.
MP3_SSE2 inline void Dct4(Regs & r, const float * factors) {
    const __m128 f0 = _mm_set1_ps(factors[0]);
    const __m128 f1 = _mm_set1_ps(factors[1]);
    const __m128 f2 = _mm_set1_ps(factors[2]);
    const __m128 zero = _mm_setzero_ps();
    for (uint32_t base = 0; base < 8; base += 4) {
        __m128 c0 = r[base], c1 = r[base + 1], c2 = r[base + 2], c3 = r[base + 3];
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        const __m128 s0 = _mm_add_ps(c0, c3);
        const __m128 s1 = _mm_add_ps(c1, c2);
        const __m128 d0 = _mm_mul_ps(_mm_sub_ps(c0, c3), f0);
        const __m128 d1 = _mm_mul_ps(_mm_sub_ps(c1, c2), f1);
        const __m128 h1 = _mm_mul_ps(_mm_sub_ps(d0, d1), f2);
        __m128 o0 = _mm_add_ps(s0, s1);
        __m128 o1 = _mm_add_ps(_mm_add_ps(d0, d1), h1);
        __m128 o2 = _mm_mul_ps(_mm_sub_ps(s0, s1), f2);
        __m128 o3 = _mm_add_ps(h1, zero);
        _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
        r[base] = o0;
        r[base + 1] = o1;
        r[base + 2] = o2;
        r[base + 3] = o3;
    }
}

} // namespace IMp3Sse2

using namespace IMp3Sse2;

MP3_SSE2 void Mp3Dct32Sse2(float x[32]) {
    const float * factors = g_mp3Tables.dctFactors;
    Regs r;
    for (uint32_t i = 0; i < 8; ++i)
        r[i] = _mm_loadu_ps(x + 4 * i);
    Split(r, 32, factors);
    Split(r, 16, factors + 16);
    Split(r, 8, factors + 24);
    Dct4(r, factors + 28);
    Merge(r, 8);
    Merge(r, 16);
    Merge(r, 32);
    for (uint32_t i = 0; i < 8; ++i)
        _mm_storeu_ps(x + 4 * i, r[i]);
}

MP3_SSE2 void Mp3ImdctSumsSse2(const float in[18], float sum[18]) {
    __m128 e[3];
    __m128 o[3];
    for (uint32_t q = 0; q < 3; ++q)
        e[q] = o[q] = _mm_setzero_ps();
    for (uint32_t m = 0; m < 9; ++m) {
        const __m128 even = _mm_set1_ps(m ? in[2 * m] + in[2 * m - 1] : in[0]);
        const __m128 odd = _mm_set1_ps(in[2 * m + 1] + in[2 * m]);
        for (uint32_t q = 0; q < 3; ++q) {
            e[q] = _mm_add_ps(e[q], _mm_mul_ps(even, _mm_load_ps(g_mp3Tables.imdctEven[m] + 4 * q)));
            o[q] = _mm_add_ps(o[q], _mm_mul_ps(odd, _mm_load_ps(g_mp3Tables.imdctOdd[m] + 4 * q)));
        }
    }
    __m128 low[3];
    __m128 high[3];
    for (uint32_t q = 0; q < 3; ++q) {
        low[q] = _mm_mul_ps(_mm_sub_ps(e[q], o[q]), _mm_load_ps(g_mp3Tables.imdctScale[0] + 4 * q));
        high[q] = _mm_mul_ps(_mm_add_ps(e[q], o[q]), _mm_load_ps(g_mp3Tables.imdctScale[1] + 4 * q));
    }
    for (uint32_t q = 0; q < 2; ++q) {
        _mm_storeu_ps(sum + 4 * q, low[q]);
        _mm_storeu_ps(sum + 9 + 4 * q, high[q]);
    }
    sum[8] = _mm_cvtss_f32(low[2]);
    sum[17] = _mm_cvtss_f32(high[2]);
}

// Lane b holds subband sb + b: the portable sums of each subband, four at a time.
MP3_SSE2 void Mp3ImdctLong4Sse2(const float * lines, uint32_t blockType, float (*overlap)[32], float samples[18][32],
                                uint32_t sb) {
    __m128 x[18];
    for (uint32_t k = 0; k < 16; k += 4) {
        __m128 r0 = _mm_loadu_ps(lines + k), r1 = _mm_loadu_ps(lines + 18 + k), r2 = _mm_loadu_ps(lines + 36 + k),
               r3 = _mm_loadu_ps(lines + 54 + k);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        x[k] = r0;
        x[k + 1] = r1;
        x[k + 2] = r2;
        x[k + 3] = r3;
    }
    for (uint32_t k = 16; k < 18; ++k)
        x[k] = _mm_setr_ps(lines[k], lines[18 + k], lines[36 + k], lines[54 + k]);
    __m128 even[9];
    __m128 odd[9];
    even[0] = x[0];
    for (uint32_t m = 0; m < 9; ++m) {
        if (m)
            even[m] = _mm_add_ps(x[2 * m], x[2 * m - 1]);
        odd[m] = _mm_add_ps(x[2 * m + 1], x[2 * m]);
    }
    const auto & lanes = g_mp3Tables.imdctLanes;
    const auto & scale = g_mp3Tables.imdctScaleLanes;
    const auto & window = g_mp3Tables.windowLanes[blockType];
    // Lanes 1 and 3 are the odd subbands.
    const __m128 flip = _mm_castsi128_ps(_mm_setr_epi32(0, int32_t(0x80000000u), 0, int32_t(0x80000000u)));
    for (uint32_t j = 0; j < 9; ++j) {
        __m128 e = _mm_setzero_ps();
        __m128 o = _mm_setzero_ps();
        for (uint32_t m = 0; m < 9; ++m) {
            e = _mm_add_ps(e, _mm_mul_ps(even[m], _mm_load_ps(lanes[0][m][j])));
            o = _mm_add_ps(o, _mm_mul_ps(odd[m], _mm_load_ps(lanes[1][m][j])));
        }
        const __m128 low = _mm_mul_ps(_mm_sub_ps(e, o), _mm_load_ps(scale[0][j]));
        const __m128 high = _mm_mul_ps(_mm_add_ps(e, o), _mm_load_ps(scale[1][j]));
        // Samples j and 17 - j (one of them odd) onto their overlap, then theirs for the next granule.
        const uint32_t mirror = 17 - j;
        __m128 a = _mm_add_ps(_mm_mul_ps(low, _mm_load_ps(window[j])), _mm_loadu_ps(overlap[j] + sb));
        __m128 b = _mm_add_ps(_mm_mul_ps(_mm_xor_ps(low, _mm_set1_ps(-0.0f)), _mm_load_ps(window[mirror])),
                              _mm_loadu_ps(overlap[mirror] + sb));
        if (j & 1)
            a = _mm_xor_ps(a, flip);
        else
            b = _mm_xor_ps(b, flip);
        _mm_storeu_ps(samples[j] + sb, a);
        _mm_storeu_ps(samples[mirror] + sb, b);
        _mm_storeu_ps(overlap[j] + sb, _mm_mul_ps(high, _mm_load_ps(window[18 + j])));
        _mm_storeu_ps(overlap[mirror] + sb, _mm_mul_ps(high, _mm_load_ps(window[35 - j])));
    }
}

// The eight butterflies of a boundary as two groups of four, the lower lines reversed.
MP3_SSE2 void Mp3AliasSse2(float * lines, uint32_t boundaries) {
    const __m128 cs0 = _mm_loadu_ps(g_mp3Tables.aliasCs);
    const __m128 cs1 = _mm_loadu_ps(g_mp3Tables.aliasCs + 4);
    const __m128 ca0 = _mm_loadu_ps(g_mp3Tables.aliasCa);
    const __m128 ca1 = _mm_loadu_ps(g_mp3Tables.aliasCa + 4);
    for (uint32_t sb = 1; sb <= boundaries; ++sb) {
        float * edge = lines + 18 * sb;
        const __m128 hi0 = _mm_loadu_ps(edge);
        const __m128 hi1 = _mm_loadu_ps(edge + 4);
        const __m128 lo0 = Reversed(_mm_loadu_ps(edge - 4));
        const __m128 lo1 = Reversed(_mm_loadu_ps(edge - 8));
        _mm_storeu_ps(edge - 4, Reversed(_mm_sub_ps(_mm_mul_ps(lo0, cs0), _mm_mul_ps(hi0, ca0))));
        _mm_storeu_ps(edge - 8, Reversed(_mm_sub_ps(_mm_mul_ps(lo1, cs1), _mm_mul_ps(hi1, ca1))));
        _mm_storeu_ps(edge, _mm_add_ps(_mm_mul_ps(hi0, cs0), _mm_mul_ps(lo0, ca0)));
        _mm_storeu_ps(edge + 4, _mm_add_ps(_mm_mul_ps(hi1, cs1), _mm_mul_ps(lo1, ca1)));
    }
}

MP3_SSE2 void Mp3WindowSse2(const float v[1024], uint32_t offset, int16_t out[32]) {
    const float * d = g_mp3Tables.synthesisWindow;
    __m128 sum[8];
    for (__m128 & s : sum)
        s = _mm_setzero_ps();
    for (uint32_t i = 0; i < 8; ++i) {
        const float * v0 = v + ((offset + 128 * i) & 1023);
        const float * v1 = v + ((offset + 128 * i + 96) & 1023);
        const float * d0 = d + 64 * i;
        for (uint32_t q = 0; q < 8; ++q) {
            const __m128 a = _mm_mul_ps(_mm_loadu_ps(v0 + 4 * q), _mm_load_ps(d0 + 4 * q));
            const __m128 b = _mm_mul_ps(_mm_loadu_ps(v1 + 4 * q), _mm_load_ps(d0 + 32 + 4 * q));
            sum[q] = _mm_add_ps(sum[q], _mm_add_ps(a, b));
        }
    }
    // Limited first, as the conversion gives no saturated value; it rounds to nearest, halves to even.
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    for (uint32_t q = 0; q < 8; q += 2) {
        const __m128i a = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(sum[q], high), low));
        const __m128i b = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(sum[q + 1], high), low));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * q), _mm_packs_epi32(a, b));
    }
}

#endif
