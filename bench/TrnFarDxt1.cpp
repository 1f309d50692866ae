// The far colour texture's block encoder against stb_dxt's DXT1 encoder compiled into the same
// program, on the same composited texels (three seeded DXT3 layers with partly transparent
// overlays laid over each other as the far blending lays them): blocks per second, and the RMS
// error of both against the texels (informative).
#include "BenchUtil.h"
#include "Engine/Terrain/Texture/TrnTexBlend.h"

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr uint32_t BLOCKS = 200000;
volatile uint32_t g_sink;

uint8_t Expand(uint32_t v, uint32_t bits) {
    return uint8_t(bits == 5 ? v << 3 | v >> 2 : v << 2 | v >> 4);
}

// A layer block: random end points and indices; alpha opaque, clear or random nibbles.
void Layer(std::mt19937 & random, uint32_t alphaKind, uint8_t block[16]) {
    for (uint32_t i = 0; i < 16; ++i)
        block[i] = uint8_t(random());
    if (alphaKind < 2)
        std::fill_n(block, 8, alphaKind ? uint8_t(0xFF) : uint8_t(0));
}

} // namespace

int main() {
    std::mt19937 random(225);
    std::vector<uint8_t> texels(size_t(BLOCKS) * 16 * 3), rgba(size_t(BLOCKS) * 64);
    for (uint32_t n = 0; n < BLOCKS; ++n) {
        uint8_t layers[3][16];
        Layer(random, 1, layers[0]);
        Layer(random, 2, layers[1]);
        Layer(random, random() % 2 ? 2 : 0, layers[2]);
        auto * t = reinterpret_cast<uint8_t(*)[3]>(&texels[size_t(n) * 48]);
        TrnTexCompositeTexels(layers[0], layers[1], layers[2], t);
        for (uint32_t i = 0; i < 16; ++i) {
            uint8_t * p = &rgba[size_t(n) * 64 + 4 * i];
            p[0] = Expand(t[i][0], 5), p[1] = Expand(t[i][1], 6), p[2] = Expand(t[i][2], 5), p[3] = 255;
        }
    }
    std::vector<uint8_t> ours(size_t(BLOCKS) * 8), ref(size_t(BLOCKS) * 8);
    BenchCompareRate("trn_far_dxt1", BLOCKS, "blocks/s",
                     [&] {
                         for (uint32_t n = 0; n < BLOCKS; ++n)
                             TrnTexEncode565(reinterpret_cast<const uint8_t(*)[3]>(&texels[size_t(n) * 48]),
                                             &ours[size_t(n) * 8]);
                         g_sink = ours[8];
                     },
                     [&] {
                         for (uint32_t n = 0; n < BLOCKS; ++n)
                             stb_compress_dxt_block(&ref[size_t(n) * 8], &rgba[size_t(n) * 64], 0, STB_DXT_NORMAL);
                         g_sink = ref[8];
                     });
    // The RMS error per channel of both decodes against the texels, in 8-bit units.
    double sums[2] = {};
    for (uint32_t n = 0; n < BLOCKS; ++n) {
        for (uint32_t side = 0; side < 2; ++side) {
            uint8_t decoded[16][3];
            TrnTexDecode565(&(side ? ref : ours)[size_t(n) * 8], decoded);
            for (uint32_t i = 0; i < 16; ++i) {
                for (uint32_t k = 0; k < 3; ++k) {
                    const uint32_t bits = k == 1 ? 6 : 5;
                    const double e = double(Expand(decoded[i][k], bits)) - double(rgba[size_t(n) * 64 + 4 * i + k]);
                    sums[side] += e * e;
                }
            }
        }
    }
    const double oursRms = std::sqrt(sums[0] / (48.0 * BLOCKS)), refRms = std::sqrt(sums[1] / (48.0 * BLOCKS));
    BenchPrint("trn_far_dxt1_rms", oursRms, refRms, "rms", refRms / oursRms);
    return 0;
}
