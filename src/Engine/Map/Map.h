// World map: the expanders the content delivery calls for fetched files.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>

// Expands a map file (chunk-container type 3) into the map cache form; application context only.
bool MapBloatFile(uint32_t fileId, uint32_t size, const void * data, uint32_t, uint32_t, uint32_t);
// Converts a terrain texture ("QTTX" first) into the cached texture form in `output`.
void MapBloatTerrainTexture(uint32_t size, const void * data, TArray<uint8_t> * output);
