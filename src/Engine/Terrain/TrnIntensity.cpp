/*
 * Turns vertex heights and a sun direction into one light byte per vertex. TrnIntensityOf shades a
 * single vertex from its four neighbours; TrnIntensityTerrain applies it to a whole map that
 * arrives in 32 x 32 tiles, and TrnRelight to a rectangle of the live grid. Both callers put the
 * vertex's own height in place of a neighbour beyond the border, so the ground counts as level on
 * that side.
 */
#include "Engine/Terrain/TrnIntensity.h"

#include "Base/rtl/EdError.h"
#include "Engine/Terrain/Terrain.h"

#include <algorithm>

namespace {

Vec3 UnitNormal(const Vec3 & a, const Vec3 & b) {
    Vec3 n;
    Vec3Cross(&n, a, b);
    Vec3NormalizeFast(&n, n);
    return n;
}

} // namespace

uint8_t TrnIntensityOf(float hC, float hW, float hE, float hN, float hS, const Vec3 & sun) {
    const Vec3 n{0, -TRN_CELL_SIZE, hN - hC};
    const Vec3 w{-TRN_CELL_SIZE, 0, hW - hC};
    const Vec3 e{TRN_CELL_SIZE, 0, hE - hC};
    const Vec3 s{0, TRN_CELL_SIZE, hS - hC};
    // The four triangles around the vertex, each normal pointing up.
    Vec3 sum = UnitNormal(w, n);
    Vec3AddAssign(sum, UnitNormal(s, w));
    Vec3AddAssign(sum, UnitNormal(e, s));
    Vec3AddAssign(sum, UnitNormal(n, e));
    Vec3 normal;
    Vec3NormalizeFast(&normal, sum);
    // The y product is left out because both callers assert that sun.y is zero. The clamp gives
    // zero to slopes turned away from the sun.
    const float l = std::clamp(normal.z * sun.z + normal.x * sun.x, 0.0f, 1.0f);
    const float o = 1.0f - l;
    // The fourth power brightens middling light: l = 0.5 gives 1 - 0.0625 = 0.9375, which is
    // stored as 239.
    return uint8_t(MathRoundToUnsigned((1.0f - o * o * o * o) * 255.0f));
}

void TrnIntensityTerrain(uint32_t w, uint32_t h, const Vec3 & sun, const float * tileHeights, TArray<uint8_t> * out) {
    ASSERT(sun.y == 0.0f && out && w % 32 == 0 && h % 32 == 0);
    TArray<float> linear(size_t(w) * h, ARRAY_DEFAULT_GROWTH);
    // Neighbours across a tile border are far apart in tile order, so the heights are first laid
    // out in plain rows. With w = 64, tile 3 has tx = 1 and ty = 1 and lands at (32, 32).
    for (uint32_t t = 0; t < (w / 32) * (h / 32); ++t) {
        const uint32_t tx = t % (w / 32), ty = t / (w / 32);
        for (uint32_t r = 0; r < 32; ++r)
            std::copy_n(tileHeights + size_t(t) * 1024 + r * 32, 32, &linear[size_t(ty * 32 + r) * w + tx * 32]);
    }
    TArray<uint8_t> bytes(size_t(w) * h, ARRAY_DEFAULT_GROWTH);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const size_t at = size_t(y) * w + x;
            const float c = linear[at];
            bytes[at] = TrnIntensityOf(c, x ? linear[at - 1] : c, x + 1 < w ? linear[at + 1] : c,
                                       y ? linear[at - w] : c, y + 1 < h ? linear[at + w] : c, sun);
        }
    }
    uint8_t * dst = out->Append(size_t(w) * h);
    for (uint32_t ty = 0; ty < h / 32; ++ty) {
        for (uint32_t tx = 0; tx < w / 32; ++tx) {
            for (uint32_t r = 0; r < 32; ++r, dst += 32)
                std::copy_n(&bytes[size_t(ty * 32 + r) * w + tx * 32], 32, dst);
        }
    }
}

void TrnRelight(ITerrain::CTerrain * terrain, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ASSERT(terrain);
    const TrnTexSet & set = terrain->texSet;
    const Vec3 sun{set.lightDir[0], set.lightDir[1], set.lightDir[2]};
    ASSERT(sun.y == 0.0f);
    const int32_t w = int32_t(terrain->width), h = int32_t(terrain->height);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    // The grid has one vertex more than cells along each axis, hence the exclusive bound w + 1.
    x1 = std::min(x1, w + 1);
    y1 = std::min(y1, h + 1);
    const TrnMap & map = terrain->map;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const float c = *TrnMapHeight(map, uint32_t(x), uint32_t(y));
            const auto at = [&](int32_t nx, int32_t ny) {
                return nx < 0 || ny < 0 || nx > w || ny > h ? c : *TrnMapHeight(map, uint32_t(nx), uint32_t(ny));
            };
            *MapIterGridSample(&map.intensity, uint32_t(x), uint32_t(y)) =
                TrnIntensityOf(c, at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1), sun);
        }
    }
}
