// Development builds: the terrain of a map file, bloated and loaded in place of the map's section
// handlers (the -devterrain option), freed at the UI's end.
#pragma once
#ifdef OV_DEV
#include <cstdint>

// Reads the stored form of archive file `fileId`, finds its "Terrain" chunk and texture-name
// list, bloats and loads it; false for id 0 or when any of that fails (logged).
bool UiTerrainViewCreate(uint32_t fileId);
bool UiTerrainViewActive();
void UiTerrainViewRelease();
#endif
