// The generic map operations over the section table: loading a container into a map object,
// a default map, conversion to another variant, destruction, and a map file's load with one
// re-bloat of its cache stream.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Map/MapFile.h"

#include <cstddef>
#include <cstdint>

struct MapObject;
struct MsProgress;

// Null (logged) when the container is not a map or a section fails or is missing.
MapObject * MapDataLoad(uint32_t kind, const wchar_t name[], size_t size, const uint8_t * image, MsProgress * progress);
MapObject * MapDataCreateDefault(uint32_t kind, const MapExtent & extent, MsProgress * progress);
void        MapDataDestroy(MapObject * map);
// Appends the container converted to `variant`; false (logged) with nothing appended.
bool        MapDataBloat(const wchar_t name[], size_t size, const uint8_t * image, uint32_t kind, uint32_t variant,
                         MsProgress * progress, TArray<uint8_t> * out);
// "(null)" is a default map. An archive file is loaded from its cache stream (1), which is
// rewritten once from the stored stream (0) when it does not load; a disk path is loaded as it is.
MapObject * MapLoadFile(const wchar_t name[], uint32_t kind, MsProgress * progress);
// Bloats a stored image into `out` and writes it as the file's cache stream.
bool        MapWriteBloated(uint32_t fileId, uint32_t kind, size_t size, const uint8_t * image, TArray<uint8_t> * out,
                            MsProgress * progress);
