// Development builds: the terrain of a map file, bloated and loaded in place of the map's section
// handlers (the -devterrain option), freed at the UI's end.
#pragma once
#ifdef OV_DEV
#include "Base/rtl/Handle.h"

#include <cstdint>

// Reads the stored form of archive file `fileId`, finds its "Terrain" chunk and texture-name
// list, bloats and loads it, then its "Zones" chunk and model names when it has them; false for
// id 0 or when the terrain fails (logged).
bool UiTerrainViewCreate(uint32_t fileId);
bool UiTerrainViewActive();
// Renders the terrain models of the last frame's update from its camera.
void UiTerrainViewDraw(HandleRec * device, uint32_t width, uint32_t height);
void UiTerrainViewRelease();
#endif
