// Run by tools/vis_check.py with its folder in OV_TRN_DIR: the generated terrain section imported
// as the current map's terrain, and for each of the script's eyes (eyes.bin) the visibility update
// over it, or the sweep over one of the script's synthetic height grids (synth.bin); sweeps.out
// takes each sweep's camera cell, eye height, highest top, reflection height and both raw grids,
// heights.out each height grid of the map the update built (when it changed), for the script's
// model of the sweep to check.
#include "Base/rtl/Prop.h"
#include "Engine/Map/MapTestGenerated.h"
#include "Engine/Map/MapVisInt.h"

#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using IMapVis::Bounds;
constexpr int32_t N = IMapVis::CELLS;

std::vector<Bounds> Used() {
    std::vector<Bounds> used(size_t(N) * N);
    const Bounds * heights = MapDevVisHeights();
    for (int32_t r = 0; r < N; ++r)
        std::memcpy(&used[size_t(r) * N], heights + size_t(r) * IMapVis::HEIGHT_COLUMNS, sizeof(Bounds) * N);
    return used;
}

} // namespace

TEST(MapVisForPython, DISABLED_Sweeps) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
    TArray<uint8_t> bloated;
    ASSERT_TRUE(MapTestOpenGenerated(folder, &bloated));
    MapVisReset();

    // Synthetic grids: count, then N x N (top, bottom) pairs by rows.
    CInput synthIn(TestReadFile(folder + "\\synth.bin"));
    std::vector<std::vector<Bounds>> synth(synthIn.U32());
    for (std::vector<Bounds> & grid : synth) {
        grid.resize(size_t(N) * N);
        for (Bounds & b : grid)
            b = {F32(synthIn), F32(synthIn)};
    }
    ASSERT_TRUE(synthIn.Good());

    CInput eyes(TestReadFile(folder + "\\eyes.bin"));
    COutput sweeps(folder + "\\sweeps.out");
    COutput heights(folder + "\\heights.out");
    std::vector<Bounds> last;
    uint32_t dumped = 0;
    for (uint32_t i = 0, count = eyes.U32(); i < count; ++i) {
        const uint32_t kind = eyes.U32();
        const float a = F32(eyes), b = F32(eyes), z = F32(eyes), reflection = F32(eyes);
        ASSERT_TRUE(eyes.Good());
        uint32_t grid = 0;
        if (kind == 0) {
            MapVisUpdate(a, b, z, reflection);
            std::vector<Bounds> used = Used();
            if (used.size() != last.size() || std::memcmp(used.data(), last.data(), used.size() * sizeof(Bounds))) {
                heights.Bytes(used.data(), used.size() * sizeof(Bounds));
                last = std::move(used);
                ++dumped;
            }
            grid = dumped - 1;
        } else {
            ASSERT_LE(kind, synth.size());
            const std::vector<Bounds> & shape = synth[kind - 1];
            Bounds * cells = MapDevVisHeights();
            float highest = IMapVis::INF;
            for (int32_t r = 0; r < N; ++r) {
                std::memcpy(cells + size_t(r) * IMapVis::HEIGHT_COLUMNS, &shape[size_t(r) * N], sizeof(Bounds) * N);
                for (int32_t c = 1; c < N - 1; ++c)
                    highest = r > 0 && r < N - 1 && shape[size_t(r) * N + c].top > IMapVis::OUTSIDE
                                  ? std::min(highest, shape[size_t(r) * N + c].top)
                                  : highest;
            }
            MapDevVisSweep(int32_t(a), int32_t(b), z, highest, reflection);
        }
        const IMapVis::State & s = IMapVis::Vis();
        sweeps.U32(kind);
        sweeps.U32(grid);
        sweeps.U32(uint32_t(s.cameraColumn));
        sweeps.U32(uint32_t(s.cameraRow));
        sweeps.Bytes(&s.eyeHeight, 4);
        sweeps.Bytes(&s.highestTop, 4);
        sweeps.Bytes(&s.reflectionHeight, 4);
        for (uint32_t g = 0; g < 2; ++g)
            sweeps.Bytes(MapDevVisRaw(g), size_t(N) * IMapVis::RAW_WORDS * 4);
        // After a synthetic grid the next update builds the map's grid again.
        if (kind != 0) {
            MapVisReset();
            last.clear();
        }
    }
    MapSetCurrent(nullptr);
}
