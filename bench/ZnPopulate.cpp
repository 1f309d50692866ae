// Ground-cover placement over the generated map (its zones over its terrain, OV_BENCH_TERRAIN's
// folder): the whole map's level-0 and level-1 cells populated, each with the coarser cells its
// exclusion test reads, as the export run does (no models). Cells of that level per second,
// median of 5 runs; informative.
#include "BenchUtil.h"
#include "Engine/Terrain/Zones/ZnZones.h"
#include "TrnBench.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadBeside(const char * path, const char * name) {
    std::string folder = path ? path : "";
    folder = folder.substr(0, folder.find_last_of("\\/") + 1);
    std::ifstream file(folder + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

int main() {
    ITerrain::CTerrain * t = TrnBenchImport();
    const char * path = std::getenv("OV_BENCH_TERRAIN");
    const std::string raw = ReadBeside(path, "zones.raw"), names = ReadBeside(path, "zones.names");
    if (!t || raw.empty() || names.size() < 2) {
        std::printf("BENCH zn_populate ours=- ref=- unit=cells/s ratio=- (no generated map beside OV_BENCH_TERRAIN)\n");
        return 1;
    }
    TArray<uint8_t> bloated;
    const std::wstring list(reinterpret_cast<const wchar_t *>(names.data()), names.size() / 2);
    ZnZones * zones = nullptr;
    if (ZnBloat(t->extent, 0, reinterpret_cast<const uint8_t *>(raw.data()), raw.size(), &bloated))
        zones = ZnLoad(t->extent, 0, bloated.Data(), bloated.Count(), list.c_str());
    if (!zones) {
        std::printf("BENCH zn_populate ours=- ref=- unit=cells/s ratio=- (the zones do not load)\n");
        return 1;
    }
    ZnSetTerrain(zones, t);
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
