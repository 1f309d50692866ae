// The polyphase synthesis filter bank: 32 subband samples to 32 PCM samples per time slot.
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"

namespace IMp3Synthesis {

// X[m] = sum x[k] cos(m (2k + 1) pi / 2n): even outputs are the half-size transform of the
// folded sums, odd ones follow from the half-size transform of the weighted differences, as
// X[2r + 1] + X[2r - 1] = Y[r].
void Dct(const float * x, float * out, uint32_t n, const float * factors) {
    if (n == 2) {
        out[0] = x[0] + x[1];
        out[1] = (x[0] - x[1]) * factors[0] * 0.5f;
        return;
    }
    const uint32_t h = n / 2;
    float a[16] = {}, b[16] = {}, ya[16], yb[16];
    for (uint32_t k = 0; k < h; ++k) {
        a[k] = x[k] + x[n - 1 - k];
        b[k] = (x[k] - x[n - 1 - k]) * factors[k];
    }
    Dct(a, ya, h, factors + h);
    Dct(b, yb, h, factors + h);
    out[1] = yb[0] * 0.5f;
    for (uint32_t r = 0; r < h; ++r) {
        out[2 * r] = ya[r];
        if (r)
            out[2 * r + 1] = yb[r] - out[2 * r - 1];
    }
}

int16_t ToPcm(float v) {
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    // Adding 1.5 x 2^23 leaves no fraction bits: the sum rounds to nearest, halves to even.
    volatile float rounded = v + 12582912.0f;
    return int16_t(rounded - 12582912.0f);
}

} // namespace IMp3Synthesis

using namespace IMp3Synthesis;

void Mp3Synthesis(Mp3Decoder * decoder, uint32_t ch, const float samples[18][32], int16_t * out) {
    float * v = decoder->synthesis[ch];
    const float * d = g_mp3Tables.synthesisWindow;
    const uint32_t stride = decoder->channels;
    for (uint32_t slot = 0; slot < 18; ++slot) {
        // V[i] = X[i + 16] for X the 32-point transform above, through its symmetries.
        float x[32];
        Dct(samples[slot], x, 32, g_mp3Tables.dctFactors);
        const uint32_t offset = decoder->synthesisOffset[ch] = (decoder->synthesisOffset[ch] - 64) & 1023;
        float * nv = v + offset;
        for (uint32_t i = 0; i < 16; ++i)
            nv[i] = x[i + 16];
        nv[16] = 0;
        for (uint32_t i = 17; i < 48; ++i)
            nv[i] = -x[48 - i];
        for (uint32_t i = 48; i < 64; ++i)
            nv[i] = -x[i - 48];
        // Each run of 32 window taps reads 32 values of V that do not wrap.
        float sum[32] = {};
        for (uint32_t i = 0; i < 8; ++i) {
            const float * v0 = v + ((offset + 128 * i) & 1023);
            const float * v1 = v + ((offset + 128 * i + 96) & 1023);
            const float * d0 = d + 64 * i;
            for (uint32_t j = 0; j < 32; ++j)
                sum[j] += v0[j] * d0[j] + v1[j] * d0[32 + j];
        }
        for (uint32_t j = 0; j < 32; ++j)
            out[(slot * 32 + j) * stride] = ToPcm(sum[j]);
    }
}
