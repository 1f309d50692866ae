// The far colour texture's block encoder against stb_dxt's DXT1 encoder compiled into the same
// program, on the same composited texels: the generated map's textures (beside OV_BENCH_TERRAIN)
// laid over each other as the far blending lays a cell's layers (a base tile, an overlay's mask
// tile and a second overlay's) at variation level 0: blocks per second, and the RMS error of both
// against the texels (informative).
#include "BenchUtil.h"
#include "Engine/Terrain/Texture/TrnTexBlend.h"
#include "Engine/Terrain/Texture/TrnTexture.h"

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t TILE_BLOCKS = 64;  // a variation tile at level 0
constexpr uint32_t BASE_TILES[4] = {12, 2, 5, 8};
volatile uint32_t g_sink;

uint8_t Expand(uint32_t v, uint32_t bits) {
    return uint8_t(bits == 5 ? v << 3 | v >> 2 : v << 2 | v >> 4);
}

// The texture files beside the terrain section, loaded (and bloated in memory) as records.
std::vector<std::unique_ptr<TrnTexture>> Textures() {
    std::vector<std::unique_ptr<TrnTexture>> out;
    const char * path = std::getenv("OV_BENCH_TERRAIN");
    if (!path)
        return out;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path() / "textures";
    std::error_code error;
    for (const auto & entry : std::filesystem::directory_iterator(folder, error)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto texture = std::make_unique<TrnTexture>();
        if (TrnTexLoadBytes(texture.get(), uint32_t(bytes.size()), bytes.data()))
            out.push_back(std::move(texture));
    }
    return out;
}

} // namespace

int main() {
    const std::vector<std::unique_ptr<TrnTexture>> textures = Textures();
    if (textures.size() < 3) {
        std::printf("BENCH trn_far_dxt1 ours=- ref=- unit=blocks/s ratio=- (no textures beside OV_BENCH_TERRAIN)\n");
        return 1;
    }
    std::vector<uint8_t> texels, rgba;
    uint32_t blocks = 0;
    const auto count = uint32_t(textures.size());
    for (uint32_t a = 0; a < count; ++a) {
        for (uint32_t b = 1; b < count; ++b) {
            const uint8_t * base = textures[a]->low[0];
            const uint8_t * over1 = textures[(a + b) % count]->low[0];
            const uint8_t * over2 = textures[(a + b + 1) % count]->low[0];
            for (uint32_t mask = 1; mask < 16; ++mask) {
                for (uint32_t i = 0; i < TILE_BLOCKS; ++i, ++blocks) {
                    uint8_t t[16][3];
                    TrnTexCompositeTexels(base + (BASE_TILES[mask % 4] * TILE_BLOCKS + i) * 16,
                                          over1 + (mask * TILE_BLOCKS + i) * 16,
                                          over2 + ((15 - mask) * TILE_BLOCKS + i) * 16, t);
                    for (uint32_t p = 0; p < 16; ++p) {
                        texels.insert(texels.end(), t[p], t[p] + 3);
                        const uint8_t pixel[4] = {Expand(t[p][0], 5), Expand(t[p][1], 6), Expand(t[p][2], 5), 255};
                        rgba.insert(rgba.end(), pixel, pixel + 4);
                    }
                }
            }
        }
    }
    std::vector<uint8_t> ours(size_t(blocks) * 8), ref(size_t(blocks) * 8);
    BenchCompareRate("trn_far_dxt1", blocks, "blocks/s",
                     [&] {
                         for (uint32_t n = 0; n < blocks; ++n)
                             TrnTexEncode565(reinterpret_cast<const uint8_t(*)[3]>(&texels[size_t(n) * 48]),
                                             &ours[size_t(n) * 8]);
                         g_sink = ours[8];
                     },
                     [&] {
                         for (uint32_t n = 0; n < blocks; ++n)
                             stb_compress_dxt_block(&ref[size_t(n) * 8], &rgba[size_t(n) * 64], 0, STB_DXT_NORMAL);
                         g_sink = ref[8];
                     });
    // The RMS error per channel of both decodes against the texels, in 8-bit units.
    double sums[2] = {};
    for (uint32_t n = 0; n < blocks; ++n) {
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
    const double oursRms = std::sqrt(sums[0] / (48.0 * blocks)), refRms = std::sqrt(sums[1] / (48.0 * blocks));
    BenchPrint("trn_far_dxt1_rms", oursRms, refRms, "rms", refRms / oursRms);
    return 0;
}
