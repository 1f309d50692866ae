// The polyphase synthesis filter bank: 32 subband samples to 32 PCM samples per time slot.
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"

#include <cmath>

namespace IMp3Synthesis {

int16_t ToPcm(float v) {
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    // The default rounding mode: to nearest, halves to even.
    return int16_t(std::lrintf(v));
}

} // namespace IMp3Synthesis

using namespace IMp3Synthesis;

void Mp3Synthesis(Mp3Decoder * decoder, uint32_t ch, const float samples[18][32], int16_t * out) {
    float * v = decoder->synthesis[ch];
    const float * d = g_mp3Tables.synthesisWindow;
    const uint32_t stride = decoder->channels;
    for (uint32_t slot = 0; slot < 18; ++slot) {
        // X[m] = sum S[k] cos(m (2k + 1) pi / 64) for m = 0..31; V[i] = X[i + 16] by its symmetries.
        float x[32];
        for (uint32_t m = 0; m < 32; ++m) {
            const float * c = g_mp3Tables.dct[m];
            float sum = 0;
            for (uint32_t k = 0; k < 32; ++k)
                sum += c[k] * samples[slot][k];
            x[m] = sum;
        }
        const uint32_t offset = decoder->synthesisOffset[ch] = (decoder->synthesisOffset[ch] - 64) & 1023;
        float * nv = v + offset;
        for (uint32_t i = 0; i < 16; ++i)
            nv[i] = x[i + 16];
        nv[16] = 0;
        for (uint32_t i = 17; i < 48; ++i)
            nv[i] = -x[48 - i];
        for (uint32_t i = 48; i < 64; ++i)
            nv[i] = -x[i - 48];
        for (uint32_t j = 0; j < 32; ++j) {
            float sum = 0;
            for (uint32_t i = 0; i < 8; ++i) {
                sum += v[(offset + 128 * i + j) & 1023] * d[64 * i + j];
                sum += v[(offset + 128 * i + 96 + j) & 1023] * d[64 * i + 32 + j];
            }
            out[(slot * 32 + j) * stride] = ToPcm(sum);
        }
    }
}
