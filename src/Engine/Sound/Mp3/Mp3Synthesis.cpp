// The polyphase synthesis filter bank: 32 subband samples to 32 PCM samples per time slot.
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"

namespace IMp3Synthesis {

int16_t ToPcm(float v) {
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    // Adding 1.5 x 2^23 leaves no fraction bits: the sum rounds to nearest, halves to even.
    volatile float rounded = v + 12582912.0f;
    return int16_t(rounded - 12582912.0f);
}

// With g[k] = x[k] + x[n-1-k] and h[k] = (x[k] - x[n-1-k]) / (2 cos((2k + 1) pi / 2n)), the
// even outputs are the half-size transform G of g and the odd ones X[2r + 1] = H[r] + H[r + 1]
// (H[n/2] = 0). Each block of n keeps g in its first half and h in its second.
void Split(float x[32], uint32_t n, const float * factors) {
    const uint32_t h = n / 2;
    for (float * p = x; p < x + 32; p += n) {
        float diff[16];
        for (uint32_t k = 0; k < h; ++k) {
            diff[k] = p[k] - p[n - 1 - k];
            p[k] = p[k] + p[n - 1 - k];
        }
        for (uint32_t k = 0; k < h; ++k)
            p[h + k] = diff[k] * factors[k];
    }
}

// Each block of n holds G and H, the transforms of its halves, and becomes its own transform.
void Merge(float x[32], uint32_t n) {
    const uint32_t h = n / 2;
    for (float * p = x; p < x + 32; p += n) {
        float merged[32];
        for (uint32_t r = 0; r < h; ++r) {
            merged[2 * r] = p[r];
            merged[2 * r + 1] = p[h + r] + (r + 1 < h ? p[h + r + 1] : 0.0f);
        }
        for (uint32_t i = 0; i < n; ++i)
            p[i] = merged[i];
    }
}

} // namespace IMp3Synthesis

using namespace IMp3Synthesis;

void Mp3Dct32Portable(float x[32]) {
    const float * factors = g_mp3Tables.dctFactors;
    for (uint32_t n = 32; n >= 2; factors += n / 2, n /= 2)
        Split(x, n, factors);
    for (uint32_t n = 4; n <= 32; n *= 2)
        Merge(x, n);
}

// Each run of 32 window taps reads 32 values of V that do not wrap.
void Mp3WindowPortable(const float v[1024], uint32_t offset, int16_t out[32]) {
    const float * d = g_mp3Tables.synthesisWindow;
    float sum[32] = {};
    for (uint32_t i = 0; i < 8; ++i) {
        const float * v0 = v + ((offset + 128 * i) & 1023);
        const float * v1 = v + ((offset + 128 * i + 96) & 1023);
        const float * d0 = d + 64 * i;
        for (uint32_t j = 0; j < 32; ++j)
            sum[j] += v0[j] * d0[j] + v1[j] * d0[32 + j];
    }
    for (uint32_t j = 0; j < 32; ++j)
        out[j] = ToPcm(sum[j]);
}

void Mp3Synthesis(Mp3Decoder * decoder, uint32_t ch, const float samples[18][32], int16_t out[576]) {
    float * v = decoder->synthesis[ch];
    const Mp3Kernels kernels = g_mp3Kernels;
    for (uint32_t slot = 0; slot < 18; ++slot) {
        // V[i] = X[i + 16] for X the 32-point transform, through its symmetries.
        alignas(16) float x[32];
        for (uint32_t i = 0; i < 32; ++i)
            x[i] = samples[slot][i];
        kernels.dct32(x);
        const uint32_t offset = decoder->synthesisOffset[ch] = (decoder->synthesisOffset[ch] - 64) & 1023;
        float * nv = v + offset;
        for (uint32_t i = 0; i < 16; ++i)
            nv[i] = x[i + 16];
        nv[16] = 0;
        for (uint32_t i = 17; i < 48; ++i)
            nv[i] = -x[48 - i];
        for (uint32_t i = 48; i < 64; ++i)
            nv[i] = -x[i - 48];
        kernels.window(v, offset, out + slot * 32);
    }
}
