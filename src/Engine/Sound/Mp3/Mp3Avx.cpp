// The AVX variant of the windowing: eight sums at a time, each added in the portable order.
#include "Engine/Sound/Mp3/Mp3Tables.h"

#ifdef MP3_HAS_SSE2
#include <immintrin.h>

#ifdef __i386__
#define MP3_AVX __attribute__((target("avx"), force_align_arg_pointer))
#else
#define MP3_AVX __attribute__((target("avx")))
#endif

MP3_AVX void Mp3WindowAvx(const float v[1024], uint32_t offset, int16_t * out, uint32_t stride) {
    const float * d = g_mp3Tables.synthesisWindow;
    __m256 sum[4];
    for (__m256 & s : sum)
        s = _mm256_setzero_ps();
    for (uint32_t i = 0; i < 8; ++i) {
        const float * v0 = v + ((offset + 128 * i) & 1023);
        const float * v1 = v + ((offset + 128 * i + 96) & 1023);
        const float * d0 = d + 64 * i;
        for (uint32_t q = 0; q < 4; ++q) {
            const __m256 a = _mm256_mul_ps(_mm256_loadu_ps(v0 + 8 * q), _mm256_loadu_ps(d0 + 8 * q));
            const __m256 b = _mm256_mul_ps(_mm256_loadu_ps(v1 + 8 * q), _mm256_loadu_ps(d0 + 32 + 8 * q));
            sum[q] = _mm256_add_ps(sum[q], _mm256_add_ps(a, b));
        }
    }
    // Limited first, as the conversion gives no saturated value; it rounds to nearest, halves to even.
    const __m256 high = _mm256_set1_ps(32767.0f);
    const __m256 low = _mm256_set1_ps(-32768.0f);
    alignas(16) int16_t pcm[32];
    for (uint32_t q = 0; q < 4; ++q) {
        const __m256i n = _mm256_cvtps_epi32(_mm256_max_ps(_mm256_min_ps(sum[q], high), low));
        const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(n), _mm256_extractf128_si256(n, 1));
        _mm_store_si128(reinterpret_cast<__m128i *>(pcm + 8 * q), packed);
    }
    for (uint32_t j = 0; j < 32; ++j)
        out[j * stride] = pcm[j];
}

#endif
