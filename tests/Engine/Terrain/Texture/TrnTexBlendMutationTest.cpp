// Seeded damage to the generated terrain's texture indices, order table and blend bits, each
// staged near and blended far over a 3 x 3-chunk window: the cells meet limits, never assertions,
// and the only message is the one about cells that keep their first layers.
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/Texture/TrnTexBlend.h"
#include "Engine/Terrain/Texture/TrnTexTestArchive.h"
#include "Engine/Terrain/TrnTestGenerated.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr uint32_t DAMAGES = 500;
const char CUT[] = "Terrain: a cell has more layers than it can blend; it keeps the first ones";

// A few bytes of one of the three tables set to random values; the order table may also shrink.
void Damage(TrnMap & map, const std::vector<uint8_t> & order, std::mt19937 & random) {
    switch (random() % 3) {
    case 0:
        for (uint32_t n = random() % 64 + 1; n--;)
            *MapIterGridSample(&map.textureIndices, random() % (map.width + 1), random() % (map.height + 1)) =
                uint8_t(random());
        break;
    case 1:
        map.textureOrder.Truncate(0);
        map.textureOrder.Append(order.data(), random() % order.size() + 1);
        for (uint32_t i = 0; i < map.textureOrder.Count(); ++i)
            map.textureOrder[i] = random() % 2 ? uint8_t(random()) : map.textureOrder[i];
        break;
    default:
        for (uint32_t n = random() % 256 + 1; n--;)
            map.blendBits[random() % map.blendBits.Count()] = uint8_t(random());
        break;
    }
}

TEST(TrnTexBlendMutation, DamagedTablesMeetLimits) {
    TrnTexArchive archive;
    TrnTestTerrain t = TrnTestGeneratedFullDetail();
    ASSERT_TRUE(t);
    ITerrain::CTerrain * terrain = t.get();
    TrnMap & map = terrain->map;
    const std::vector<uint8_t> order(map.textureOrder.Data(), map.textureOrder.Data() + map.textureOrder.Count());
    std::mt19937 random(225);
    CTestLogLines log;
    uint32_t cut = 0;
    std::vector<uint8_t> image(256 * 256 * TRN_DXT_BLOCK_BYTES);  // level 0 of a chunk
    for (uint32_t damage = 0; damage < DAMAGES; ++damage) {
        Damage(map, order, random);
        terrain->texSet.layersCut = false;
        terrain->texSet.cornerKey = {-1, -1};  // the corner order is read again from the damaged tables
        const int32_t x0 = int32_t(random() % uint32_t(terrain->chunksX - 2));
        const int32_t y0 = int32_t(random() % uint32_t(terrain->chunksY - 2));
        const uint32_t d = random() % 4;
        for (int32_t cy = y0; cy < y0 + 3; ++cy) {
            for (int32_t cx = x0; cx < x0 + 3; ++cx) {
                ITerrain::Chunk * chunk = TrnChunkAt(&terrain->chunks, cx, cy);
                ASSERT_TRUE(chunk);
                TrnMeshStageNear(terrain, chunk);
                TrnTexSet & set = terrain->texSet;
                TrnTexSeedChunk(&set, cx, cy);
                const uint32_t side = 8u >> d, pitch = 32 * side;
                for (uint32_t r = 0; r < 32; ++r) {
                    for (uint32_t x = 0; x < 32; ++x) {
                        const uint32_t gx = uint32_t(cx) * 32 + x, gy = uint32_t(cy) * 32 + r;
                        uint8_t types[4];
                        TrnTexCellTypes(map, gx, gy, types);
                        TrnTexBlendCell(&set, map, d, types, set.cornerOrder[r * 32 + x], TrnTexBlendCode(map, gx, gy),
                                        pitch, &image[(size_t(r) * side * pitch + x * side) * TRN_DXT_BLOCK_BYTES]);
                    }
                }
            }
        }
        cut += terrain->texSet.layersCut;
    }
    for (const std::string & line : log.Lines())
        EXPECT_NE(line.find(CUT), std::string::npos) << line;
    EXPECT_GT(cut, 0u);
}

} // namespace
