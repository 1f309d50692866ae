/*
 * Ties four map sections to their objects: each handler creates, loads or destroys one field of
 * the MapObject and leaves the parsing to that section's own functions. A field must be empty
 * before a create or load and filled before a destroy, so the two ways of filling it exclude each
 * other. The collision and locations sections also have a bloat step, which writes the converted
 * body to `out`.
 */
#include "Engine/Map/Sections/MapSmallSections.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Sections/MapCollision.h"
#include "Engine/Map/Sections/MapLight.h"
#include "Engine/Map/Sections/MapLocations.h"
#include "Engine/Map/Sound/MapSound.h"

void MapLightSectionCreate(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    ASSERT(!map->light);
    map->light = MapLightCreate();
}

void MapLightSectionDestroy(uint32_t variant, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && map->light);
    MapLightDestroy(map->light);
    // Cleared so that a later create or load finds the field empty, as its assertion demands.
    map->light = nullptr;
}

bool MapLightSectionLoad(uint32_t, const wchar_t[], uint32_t, size_t size, const uint8_t * body, const wchar_t *,
                         MsProgress *, MapObject * map) {
    ASSERT(!map->light);
    // A damaged body leaves the field null, and the destroy handler must then not be called for
    // it.
    map->light = MapLightLoad(size, body);
    return map->light != nullptr;
}

void MapCollisionSectionCreate(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    ASSERT(!map->collision);
    map->collision = CollCreate();
}

void MapCollisionSectionDestroy(uint32_t variant, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && map->collision);
    CollDestroy(map->collision);
    map->collision = nullptr;
}

// The walls serve only the path build of the conversion: a client keeps none.
bool MapCollisionSectionLoad(uint32_t variant, const wchar_t[], uint32_t, size_t, const uint8_t *, const wchar_t *,
                             MsProgress *, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->collision);
    map->collision = CollCreate();
    return true;
}

// Reports success without writing when the target is not the bloated variant. Otherwise the body
// is parsed for the path build and passed on unchanged.
bool MapCollisionSectionBloat(uint32_t variant, uint32_t kind, size_t size, const uint8_t * body, const wchar_t *,
                              MapBloatContext * context, MsProgress *, TArray<uint8_t> * out) {
    if (variant != MAP_VARIANT_BLOATED)
        return true;
    const bool client = kind == MAP_KIND_CLIENT || kind == MAP_KIND_EDIT_BLOATED;
    ASSERTMSG(client, "Cannot bloat server collision data");
    // Repeats the asserted condition, so that a wrong kind also fails where the assertion does not
    // stop the program.
    if (!client || !body)
        return false;
    ASSERT(!context->collision);
    // The parsed walls stay in the context for later use instead of being freed here.
    context->collision = CollLoad(size, body);
    if (!context->collision)
        return false;
    // Reached only after a successful parse, so a damaged body adds nothing to `out`.
    out->Append(body, size);
    return true;
}

void MapLocationsSectionCreate(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    ASSERT(!map->locations);
    map->locations = LocCreate();
}

// Takes any variant, unlike the other three destroy handlers.
void MapLocationsSectionDestroy(uint32_t, MapObject * map) {
    ASSERT(map->locations);
    LocDestroy(map->locations);
    map->locations = nullptr;
}

bool MapLocationsSectionLoad(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body,
                             const wchar_t *, MsProgress *, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->locations);
    map->locations = LocLoad(size, body);
    return map->locations != nullptr;
}

bool MapLocationsSectionBloat(uint32_t variant, uint32_t kind, size_t size, const uint8_t * body, const wchar_t *,
                              MapBloatContext *, MsProgress *, TArray<uint8_t> * out) {
    if (variant != MAP_VARIANT_BLOATED)
        return true;
    ASSERTMSG(kind != MAP_KIND_SERVER, "Only servers can bloat server maps");
    // A server map is refused before LocBloat runs, so `out` stays as it was.
    return kind != MAP_KIND_SERVER && LocBloat(size, body, out);
}

void MapSoundSectionCreate(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    // The environment has to be on the map before its sound is created.
    ASSERT(map->environment && !map->sound);
    map->sound = MapSoundCreate(map->params);
}

void MapSoundSectionDestroy(uint32_t variant, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && map->sound);
    MapSoundDestroy(map->sound);
    map->sound = nullptr;
}

// Hands the dependency list to the import along with the body. Unlike the create handler, it does
// not assert an environment.
bool MapSoundSectionLoad(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body,
                         const wchar_t * dependencies, MsProgress *, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->sound);
    map->sound = MapSoundImport(size, body, dependencies);
    return map->sound != nullptr;
}
