// Run by tools/visdata_check.py with its folder in OV_TRN_DIR: the generator's map opened as the
// program opens it and updated low over its centre; map.dat takes the stored map it opened,
// heights.out the grid origin (base cells) and two height grids of the same camera: with the
// VisData section, and of the terrain alone with the section's bias.
#include "Engine/Terrain/TrnPythonIo.h"
#include "VisTestMap.h"

#include <algorithm>

namespace {

constexpr int32_t N = int32_t(MAP_VIS_CELLS);

class VisDataForPython : public CVisTestMap {
protected:
    VisDataForPython() : CVisTestMap(true) {}

    static void Dump(COutput & out) {
        for (int32_t r = 0; r < N; ++r)
            out.Bytes(MapDevVisHeights() + size_t(r) * IMapVis::HEIGHT_COLUMNS, sizeof(IMapVis::Bounds) * N);
    }
};

TEST_F(VisDataForPython, DISABLED_Heights) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    const Bytes stored = Generated();
    COutput map(folder + "\\map.dat");
    map.Bytes(stored.data(), stored.size());
    const Vec3 eye = {12288.0f, 2000.0f, -100.0f}, target = {12288.0f, 10000.0f, 0.0f};
    const float bias = IMapVis::Vis().heightBias;
    Update(eye, target);
    COutput heights(folder + "\\heights.out");
    heights.U32(uint32_t(IMapVis::Vis().originColumn));
    heights.U32(uint32_t(IMapVis::Vis().originRow));
    heights.Bytes(&bias, 4);
    Dump(heights);
    MapToggleVisDebug();
    MapVisSetHeightBias(bias);
    Update(eye, target);
    Dump(heights);
    MapToggleVisDebug();
}

} // namespace
