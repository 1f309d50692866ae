// Run by tools/terrain_codec.py with its folder in OV_TRN_DIR: the generated section bloated
// (bloated.out) and that body imported, the terrain's arrays dumped (import.out) for the script
// to compare with its own reading of the bloated body.
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// Writes an imported terrain out as plain bytes, in a fixed order without names or markers, so a
// reader must follow the same sequence. Each grid goes row by row and includes the last column and
// row, (w + 1) x (h + 1) samples. The size written first is what tells a reader how long the grids
// are.
void DumpGrid(COutput & out, const MapIterGrid & grid, uint32_t w, uint32_t h) {
    for (uint32_t y = 0; y <= h; ++y) {
        for (uint32_t x = 0; x <= w; ++x)
            out.Bytes(MapIterGridSample(&grid, x, y), grid.sampleSize);
    }
}

} // namespace

// The prefix makes GoogleTest skip this test unless disabled tests are asked for.
TEST(TrnSectionForPython, DISABLED_BloatAndImport) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    TArray<uint8_t> bloated;
    ITerrain::CTerrain * t = TrnImportGenerated(folder, &bloated);
    // Written before the import is checked, so the body is there even when the import failed.
    COutput out(folder + "\\bloated.out");
    out.Bytes(bloated.Data(), bloated.Count());
    ASSERT_TRUE(t);
    const TrnMap & map = t->map;
    COutput dump(folder + "\\import.out");
    dump.U32(t->width);
    dump.U32(t->height);
    DumpGrid(dump, map.heights, t->width, t->height);
    DumpGrid(dump, map.textureIndices, t->width, t->height);
    DumpGrid(dump, map.intensity, t->width, t->height);
    dump.U32(uint32_t(map.textureOrder.Count()));
    dump.Bytes(map.textureOrder.Data(), map.textureOrder.Count());
    dump.U32(uint32_t(map.groundTypes.Count()));
    dump.Bytes(map.groundTypes.Data(), map.groundTypes.Count() * 4);
    // No count goes before these bits, the shadows or the chunk ranges, unlike the two arrays
    // above.
    dump.Bytes(map.blendBits.Data(), map.blendBits.Count());
    for (const TrnShadowRecord & s : map.shadows) {
        dump.U32(s.size);
        dump.Bytes(s.coded, s.size);
        dump.Bytes(s.block, TRN_SHADOW_BLOCK_BYTES);
    }
    dump.Bytes(map.chunkRanges.Data(), map.chunkRanges.Count() * sizeof(TrnChunkRange));
    const TrnTexSet & set = t->texSet;
    const float values[] = {t->viewDistance, set.lightElevation, set.ambient,     set.diffuse,
                            set.normalScale, set.shinyHeight,    set.shinyScale,  set.shinyStrength};
    dump.Bytes(values, sizeof(values));
    dump.U32(set.shadowColour);
    dump.U32(uint32_t(set.names.size()));
    TrnDestroyTerrain(t);
}
