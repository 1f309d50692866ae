// Texture task phase 2: the chunk's light map, strip by strip, then its DXT5 image; and the
// image's hand-over to the chunk in phase 5.
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "Engine/Terrain/TrnLodTables.h"
#include "Engine/Terrain/TrnUpdate.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexture.h"

#include <algorithm>
#include <bit>
#include <vector>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// By texture level: the cost of a strip (capped at 1000) and of the encoder.
constexpr int64_t STRIP_COST[TRN_LIGHT_LEVELS] = {1000, 1000, 210, 125};
constexpr int64_t ENCODE_COST[TRN_LIGHT_LEVELS] = {1000, 601, 151, 38};
constexpr uint32_t LAST_SUB_STEP = 0x1FFFF;

// The shadow value: a texel wholly in shadow.
constexpr int32_t SHADOW = 0;

// Set sub-samples of bitmap row y among the w (1, 2, 4 or 8) from x, a multiple of w.
uint32_t RowBits(const uint8_t * shadow, uint32_t x, uint32_t y, uint32_t w) {
    const uint8_t byte = shadow[y * TRN_SHADOW_PITCH + x / 8];
    return TrnLod().bitCount[(byte >> (8 - x % 8 - w)) & ((1u << w) - 1)];
}

// How much of each texel of rows [row0, row1) lies in shadow, out of `whole`: the set sub-samples
// of its s x s group, at levels 0 and 1 with the eight groups around it weighted 1 2 1 / 2 4 2 /
// 1 2 1. Groups beyond the chunk come from the bitmap's border.
class CShade {
public:
    CShade(const uint8_t * shadow, uint32_t level, uint32_t row0, uint32_t row1)
        : m_s(1u << level), m_side(TRN_LIGHT_SIDE >> level), m_row0(row0), m_filtered(level <= 1),
          m_whole(m_filtered ? 16 * m_s * m_s : m_s * m_s) {
        // Group counts with a margin of one group on every side; most chunks have no shadow there.
        const uint32_t rows = row1 - row0 + 2, width = m_side + 2;
        const uint8_t * first = shadow + size_t(8 + row0 * m_s - m_s) * TRN_SHADOW_PITCH;
        m_none = std::all_of(first, first + size_t(rows) * m_s * TRN_SHADOW_PITCH, [](uint8_t b) { return b == 0; });
        if (m_none)
            return;
        std::vector<uint8_t> groups(size_t(rows) * width);
        for (uint32_t gy = 0; gy < rows; ++gy) {
            for (uint32_t gx = 0; gx < width; ++gx) {
                uint32_t count = 0;
                const uint32_t x = 8 + gx * m_s - m_s, y = 8 + (row0 + gy) * m_s - m_s;
                for (uint32_t r = 0; r < m_s; ++r)
                    count += RowBits(shadow, x, y + r, m_s);
                groups[size_t(gy) * width + gx] = uint8_t(count);
            }
        }
        m_counts.resize(size_t(row1 - row0) * m_side);
        if (!m_filtered) {
            for (uint32_t y = 0; y < row1 - row0; ++y)
                std::copy_n(&groups[size_t(y + 1) * width + 1], m_side, &m_counts[size_t(y) * m_side]);
            return;
        }
        // The 1 2 1 weights along the rows, then across them.
        std::vector<uint16_t> across(size_t(rows) * m_side);
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t * g = &groups[size_t(y) * width];
            for (uint32_t x = 0; x < m_side; ++x)
                across[size_t(y) * m_side + x] = uint16_t(g[x] + 2 * g[x + 1] + g[x + 2]);
        }
        for (uint32_t y = 0; y < row1 - row0; ++y) {
            const uint16_t * a = &across[size_t(y) * m_side];
            for (uint32_t x = 0; x < m_side; ++x)
                m_counts[size_t(y) * m_side + x] = uint16_t(a[x] + 2 * a[x + m_side] + a[x + 2 * m_side]);
        }
    }

    // The texel at (x, y) pulled toward the shadow value by its shadowed part.
    int32_t Apply(int32_t texel, uint32_t x, uint32_t y) const {
        if (m_none)
            return texel;
        const int32_t c = m_counts[size_t(y - m_row0) * m_side + x];
        return ((int32_t(m_whole) - c) * texel + c * SHADOW) >> std::countr_zero(m_whole);
    }

private:
    uint32_t m_s;
    uint32_t m_side;
    uint32_t m_row0;
    bool     m_filtered;
    uint32_t m_whole;
    bool     m_none;  // no sub-sample set
    std::vector<uint16_t> m_counts;
};

// The 33 intensities of vertex row y from column x0 (a chunk's first): 32 in one tile, then the
// first of the next.
void IntensityRow(const TrnMap & map, uint32_t x0, uint32_t y, uint8_t row[TRN_CHUNK_CELLS + 1]) {
    std::copy_n(MapIterGridSample(&map.intensity, x0, y), TRN_CHUNK_CELLS, row);
    row[TRN_CHUNK_CELLS] = *MapIterGridSample(&map.intensity, x0 + TRN_CHUNK_CELLS, y);
}

} // namespace

uint32_t TrnTexLightStrips(uint32_t level) {
    ASSERT(level < TRN_LIGHT_LEVELS);
    return level == 0 ? 2 : 1;
}

void TrnTexLightStrip(const CTerrain * terrain, int32_t cx, int32_t cy, uint32_t level, uint32_t strip,
                      const uint8_t * shadow, uint8_t * light) {
    ASSERT(terrain && shadow && light);
    ASSERT(cx >= 0 && cx < terrain->chunksX && cy >= 0 && cy < terrain->chunksY);
    const uint32_t strips = TrnTexLightStrips(level);
    ASSERT(strip < strips);
    const int32_t n = 8 >> level, log2n = 3 - int32_t(level);
    const uint32_t pitch = TRN_LIGHT_SIDE >> level;
    const TrnMap & map = terrain->map;
    const uint8_t * block = map.shadows[size_t(cy) * size_t(terrain->chunksX) + size_t(cx)].block;
    const uint32_t rows = TRN_CHUNK_CELLS / strips;
    const CShade shade(shadow, level, strip * rows * uint32_t(n), (strip + 1) * rows * uint32_t(n));
    const uint32_t x0 = uint32_t(cx) * TRN_CHUNK_CELLS, y0 = uint32_t(cy) * TRN_CHUNK_CELLS;
    uint8_t north[TRN_CHUNK_CELLS + 1], south[TRN_CHUNK_CELLS + 1];
    for (uint32_t j = strip * rows; j < (strip + 1) * rows; ++j) {
        IntensityRow(map, x0, y0 + j, north);
        IntensityRow(map, x0, y0 + j + 1, south);
        for (uint32_t i = 0; i < TRN_CHUNK_CELLS; ++i) {
            uint8_t * out = light + size_t(j) * uint32_t(n) * pitch + i * uint32_t(n);
            if (block[j * 4 + i / 8] & (0x80u >> (i % 8))) {
                for (int32_t r = 0; r < n; ++r)
                    std::fill_n(out + size_t(r) * pitch, n, uint8_t(SHADOW));
                continue;
            }
            const int32_t i00 = north[i], i10 = north[i + 1], i01 = south[i], i11 = south[i + 1];
            for (int32_t r = 0; r < n; ++r) {
                for (int32_t k = 0; k < n; ++k) {
                    // The cell's two triangles meet on its north-east to south-west diagonal.
                    const int32_t texel = k + r <= n
                        ? (n * i00 + n / 2 + k * (i10 - i00) + r * (i01 - i00)) >> log2n
                        : (n * i11 + n / 2 - (n - k) * (i11 - i01) - (n - r) * (i11 - i10)) >> log2n;
                    out[size_t(r) * pitch + uint32_t(k)] =
                        uint8_t(shade.Apply(texel, i * uint32_t(n) + uint32_t(k), j * uint32_t(n) + uint32_t(r)));
                }
            }
        }
    }
}

int32_t TrnTexLightPhase(CTerrain * terrain, int64_t * units) {
    ITerrain::TextureTask * task = TrnTaskRunning<ITerrain::TextureTask>(&terrain->tasks, TRN_TASK_TEXTURE);
    ASSERT(task->subStep <= LAST_SUB_STEP);
    const Chunk * chunk = TrnChunkAt(&terrain->chunks, task->x, task->y);
    ASSERT(chunk);
    const auto level = uint32_t(chunk->previousTextureLevel);
    ASSERT(level < TRN_LIGHT_LEVELS);
    TrnTexSet & set = terrain->texSet;
    ASSERT(set.light.size() == TRN_LIGHT_BYTES);
    if (task->subStep < TRN_LIGHT_ENCODE) {
        if (!TrnTaskPay(units, STRIP_COST[level]))
            return 0;
        TrnTexLightStrip(terrain, task->x, task->y, level, task->subStep, set.shadowBits.data(), set.light.data());
        task->subStep = task->subStep + 1 == TrnTexLightStrips(level) ? TRN_LIGHT_ENCODE : task->subStep + 1;
        return 1;
    }
    if (!TrnTaskPay(units, ENCODE_COST[level]))
        return 0;
    ASSERT(!set.lightImage);
    set.lightImage = TrnTexLightEncode(set.light.data(), level, set.shadowColour);
    set.lightLevel = level;
    task->phase = chunk->flags & TRN_CHUNK_NEAR ? 5 : 3;
    task->subStep = 0;
    return 1;
}
