// The generated terrain section (OV_BENCH_TERRAIN) bloated and imported, as the terrain benchmarks use it.
#pragma once
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnSection.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// Null when the file is missing or does not import.
inline ITerrain::CTerrain * TrnBenchImport() {
    const char * path = std::getenv("OV_BENCH_TERRAIN");
    std::ifstream file(path ? path : "", std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (stored.size() <= 16)
        return nullptr;
    uint32_t header;
    std::memcpy(&header, &stored[9], 4);
    const RectF rect{0, 0, float(((header >> 24) + 1) * 32) * TRN_CELL_SIZE,
                     float(((header >> 16 & 0xFF) + 1) * 32) * TRN_CELL_SIZE};
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    TArray<uint8_t> bloated;
    if (!TrnBloatSection(rect, stored.size(), stored.data(), &progress, &bloated))
        return nullptr;
    static const wchar_t noNames[] = {0};
    return TrnLoadSection(rect, 0, bloated.Data(), bloated.Count(), noNames, &progress);
}
