// The generated map's zones (zones.raw and zones.names beside OV_BENCH_TERRAIN) bloated and loaded
// over its imported terrain, as the ground-cover benchmarks use them.
#pragma once
#include "Engine/Terrain/Zones/ZnZones.h"
#include "TrnBench.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

inline std::string ZnBenchReadBeside(const char * path, const char * name) {
    std::string folder = path ? path : "";
    folder = folder.substr(0, folder.find_last_of("\\/") + 1);
    std::ifstream file(folder + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The zones standing on the terrain (*terrain, which the caller destroys after them), or null with
// the benchmark's empty BENCH line printed.
inline ZnZones * ZnBenchLoad(const char * bench, const char * unit, ITerrain::CTerrain ** terrain) {
    ITerrain::CTerrain * t = *terrain = TrnBenchImport();
    const char * path = std::getenv("OV_BENCH_TERRAIN");
    const std::string raw = ZnBenchReadBeside(path, "zones.raw"), names = ZnBenchReadBeside(path, "zones.names");
    if (!t || raw.empty() || names.size() < 2) {
        std::printf("BENCH %s ours=- ref=- unit=%s ratio=- (no generated map beside OV_BENCH_TERRAIN)\n", bench, unit);
        return nullptr;
    }
    TArray<uint8_t> bloated;
    const std::wstring list(reinterpret_cast<const wchar_t *>(names.data()), names.size() / 2);
    ZnZones * zones = nullptr;
    if (ZnBloat(t->extent, 0, reinterpret_cast<const uint8_t *>(raw.data()), raw.size(), &bloated))
        zones = ZnLoad(t->extent, 0, bloated.Data(), bloated.Count(), list.c_str());
    if (!zones) {
        std::printf("BENCH %s ours=- ref=- unit=%s ratio=- (the zones do not load)\n", bench, unit);
        return nullptr;
    }
    ZnSetTerrain(zones, t);
    return zones;
}
