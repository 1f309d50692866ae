// The light textures' alpha-block encoder against stb_dxt's BC4 encoder compiled into the same
// program, over the blocks of the generated terrain's light maps (every chunk at texture levels 0-3):
// blocks per second, and the RMS error of both against the maps' darkness (informative).
#include "BenchUtil.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "TrnBench.h"

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

volatile uint32_t g_sink;

// Light texels of every block (16 in row order), and the same as darkness for the reference, which
// codes a channel as it is.
struct Blocks {
    std::vector<uint8_t> light;
    std::vector<uint8_t> dark;
    uint32_t count = 0;
};

Blocks Gather(const ITerrain::CTerrain * t) {
    Blocks b;
    std::vector<uint8_t> shadow(TRN_SHADOW_BYTES), map(TRN_LIGHT_BYTES);
    for (int32_t cy = 0; cy < t->chunksY; ++cy) {
        for (int32_t cx = 0; cx < t->chunksX; ++cx) {
            TrnTexShadowDecode(t, cx, cy, shadow.data());
            for (uint32_t level = 0; level < TRN_LIGHT_LEVELS; ++level) {
                for (uint32_t strip = 0; strip < TrnTexLightStrips(level); ++strip)
                    TrnTexLightStrip(t, cx, cy, level, strip, shadow.data(), map.data());
                const uint32_t side = TRN_LIGHT_SIDE >> level;
                for (uint32_t by = 0; by < side / 4; ++by) {
                    for (uint32_t bx = 0; bx < side / 4; ++bx, ++b.count) {
                        for (uint32_t r = 0; r < 4; ++r) {
                            for (uint32_t c = 0; c < 4; ++c) {
                                const uint8_t v = map[(4 * by + r) * side + 4 * bx + c];
                                b.light.push_back(v);
                                b.dark.push_back(uint8_t(255 - v));
                            }
                        }
                    }
                }
            }
        }
    }
    return b;
}

// The RMS error of the decoded darkness of every block against the maps'.
double Rms(const Blocks & b, const std::vector<uint8_t> & coded) {
    double sum = 0;
    for (uint32_t n = 0; n < b.count; ++n) {
        uint32_t pixels[16] = {};
        ImgDxtApplyAlpha8(pixels, &coded[size_t(n) * 8]);
        for (uint32_t i = 0; i < 16; ++i) {
            const double e = double(pixels[i] >> 24) - double(b.dark[size_t(n) * 16 + i]);
            sum += e * e;
        }
    }
    return std::sqrt(sum / (16.0 * b.count));
}

} // namespace

int main() {
    ITerrain::CTerrain * t = TrnBenchImport();
    if (!t) {
        std::printf("BENCH trn_light_dxt5 ours=- ref=- unit=blocks/s ratio=- (no terrain in OV_BENCH_TERRAIN)\n");
        return 1;
    }
    const Blocks b = Gather(t);
    TrnDestroyTerrain(t);
    std::vector<uint8_t> ours(size_t(b.count) * 8), ref(size_t(b.count) * 8);
    BenchCompareRate("trn_light_dxt5", b.count, "blocks/s",
                     [&] {
                         for (uint32_t n = 0; n < b.count; ++n)
                             TrnTexLightAlphaBlock(&b.light[size_t(n) * 16], &ours[size_t(n) * 8]);
                         g_sink = ours[8];
                     },
                     [&] {
                         for (uint32_t n = 0; n < b.count; ++n)
                             stb_compress_bc4_block(&ref[size_t(n) * 8], &b.dark[size_t(n) * 16]);
                         g_sink = ref[8];
                     });
    const double oursRms = Rms(b, ours), refRms = Rms(b, ref);
    // Informative: lower is better, so the ratio is the reference's over ours.
    BenchPrint("trn_light_dxt5_rms", oursRms, refRms, "rms", refRms / oursRms);
    return 0;
}
