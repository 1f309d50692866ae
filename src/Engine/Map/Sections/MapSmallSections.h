// The section handlers of the light, collision, locations and sound sections.
#pragma once
#include "Engine/Map/MapFile.h"

// Gives the map an empty light object; only `map` is used.
void MapLightSectionCreate(const MapExtent & extent, uint32_t kind, uint32_t variant, MsProgress * progress,
                           MapObject * map);
void MapLightSectionDestroy(uint32_t variant, MapObject * map);
// False when the body is damaged. The map must not have a light object yet.
bool MapLightSectionLoad(uint32_t variant, const wchar_t name[], uint32_t kind, size_t size, const uint8_t * body,
                         const wchar_t * dependencies, MsProgress * progress, MapObject * map);

// Makes an empty object, the same result as the load below.
void MapCollisionSectionCreate(const MapExtent & extent, uint32_t kind, uint32_t variant, MsProgress * progress,
                               MapObject * map);
void MapCollisionSectionDestroy(uint32_t variant, MapObject * map);
// Ignores the body and succeeds for the bloated variant, so damage in it goes unnoticed here; the
// bloat step is where it is parsed.
bool MapCollisionSectionLoad(uint32_t variant, const wchar_t name[], uint32_t kind, size_t size,
                             const uint8_t * body, const wchar_t * dependencies, MsProgress * progress,
                             MapObject * map);
// Needs a context without collision data and fills it. Fails for server kinds, for a null body and
// for a damaged one.
bool MapCollisionSectionBloat(uint32_t variant, uint32_t kind, size_t size, const uint8_t * body,
                              const wchar_t * dependencies, MapBloatContext * context, MsProgress * progress,
                              TArray<uint8_t> * out);

void MapLocationsSectionCreate(const MapExtent & extent, uint32_t kind, uint32_t variant, MsProgress * progress,
                               MapObject * map);
void MapLocationsSectionDestroy(uint32_t variant, MapObject * map);
// Expects the bloated layout, which the bloat step below produces from the stripped one.
bool MapLocationsSectionLoad(uint32_t variant, const wchar_t name[], uint32_t kind, size_t size,
                             const uint8_t * body, const wchar_t * dependencies, MsProgress * progress,
                             MapObject * map);
// On false, discard what was appended to `out`, since a body damaged midway is found only after
// its first part has been written.
bool MapLocationsSectionBloat(uint32_t variant, uint32_t kind, size_t size, const uint8_t * body,
                              const wchar_t * dependencies, MapBloatContext * context, MsProgress * progress,
                              TArray<uint8_t> * out);

// Call after the map's environment and parameters are set up, as it reads both.
void MapSoundSectionCreate(const MapExtent & extent, uint32_t kind, uint32_t variant, MsProgress * progress,
                           MapObject * map);
void MapSoundSectionDestroy(uint32_t variant, MapObject * map);
// False when the import yields no object; the map's sound is then null.
bool MapSoundSectionLoad(uint32_t variant, const wchar_t name[], uint32_t kind, size_t size, const uint8_t * body,
                         const wchar_t * dependencies, MsProgress * progress, MapObject * map);
