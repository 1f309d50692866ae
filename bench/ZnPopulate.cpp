// Ground-cover placement over the generated map (its zones over its terrain, OV_BENCH_TERRAIN's
// folder): the whole map's level-0 and level-1 cells populated, each with the coarser cells its
// exclusion test reads, as the export run does (no models). Cells of that level per second,
// median of 5 runs; informative.
#include "BenchUtil.h"
#include "ZnBench.h"

#include <cstdio>
#include <vector>

int main() {
    ITerrain::CTerrain * t = nullptr;
    ZnZones * zones = ZnBenchLoad("zn_populate", "cells/s", &t);
    if (!zones)
        return 1;
    for (uint32_t level : {0u, 1u}) {
        const CellRect & b = zones->map.levels[level].bounds;
        const double cells = double(b.x1 - b.x0) * double(b.y1 - b.y0);
        size_t objects = 0;
        const double seconds = BenchMedianSeconds(5, [&] {
            std::vector<ZnExportRecord> records;
            ZnPopulateArea(zones, level, 0, &records);
            objects = records.size();
        });
        char name[32];
        std::snprintf(name, sizeof name, "zn_populate_level%u", level);
        BenchReportEnv(name, cells / seconds, nullptr, "cells/s");
        std::printf("# %s: %.0f cells, %zu objects exported\n", name, cells, objects);
    }
    ZnDestroy(zones);
    TrnDestroyTerrain(t);
    return 0;
}
