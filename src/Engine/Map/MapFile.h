// The map file: a chunk container whose chunks are section bodies and the file-name lists the
// sections depend on; which sections a map has, in which order and variant, is its kind's.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Services/MsChunk.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct MapObject;
struct MsProgress;
struct ZnZones;
struct Props;
struct MapCollision;
namespace ITerrain {
struct CTerrain;
}

enum MapSectionId : uint32_t {
    MAP_SECTION_HEADER = 0,
    MAP_SECTION_EDITOR_OLD = 1,
    MAP_SECTION_TERRAIN = 2,
    MAP_SECTION_ZONES = 3,
    MAP_SECTION_PROPS = 4,
    MAP_SECTION_OBSOLETE_1 = 5,
    MAP_SECTION_WATER = 6,
    MAP_SECTION_MISSION = 7,
    MAP_SECTION_PATH = 8,
    MAP_SECTION_ENVIRONMENT = 9,
    MAP_SECTION_LOCATIONS = 10,
    MAP_SECTION_OBSOLETE_2 = 11,
    MAP_SECTION_PARAMS = 12,
    MAP_SECTION_EDITOR = 13,
    MAP_SECTION_COLLISION = 14,
    MAP_SECTION_LIGHT = 15,
    MAP_SECTION_SHORE = 16,
    MAP_SECTION_SIGHT = 17,
    MAP_SECTION_SOUND = 18,
    MAP_SECTION_CUBEMAP = 19,
    MAP_SECTION_VISDATA = 20,
    MAP_SECTION_OCCLUDERS = 21,
    MAP_SECTION_PATHENGINE = 22,
    MAP_SECTION_COUNT = 23,
};

enum MapKind : uint32_t {
    MAP_KIND_CLIENT = 0,
    MAP_KIND_EDIT = 1,
    MAP_KIND_SERVER = 2,
    MAP_KIND_EDIT_BLOATED = 3,
    MAP_KIND_COUNT = 4,
};

constexpr uint32_t MAP_CHUNK_DEPENDENCIES = 0x01000000;

// The data chunk of a section in a variant; the section's dependency list with `dependencies`.
uint32_t MapChunkId(uint32_t section, uint32_t variant, bool dependencies = false);

constexpr uint32_t MAP_ENTRY_NO_DEPENDENCIES = 0x1;

struct MapKindEntry {
    uint32_t section;
    uint32_t flags;
};

struct MapKindInfo {
    uint32_t             loadVariant;
    uint8_t              containerType;  // of a container the conversion writes
    uint32_t             count;
    const MapKindEntry * entries;
};

const MapKindInfo & MapGetKind(uint32_t kind);

// Names each ended by a zero, the list by one more zero; empty: that zero alone, or nothing.
using MapDependencyList = TArray<wchar_t>;

// The scratch of one conversion: the parameters, then the objects later sections build from
// their fresh bodies.
struct MapBloatContext {
    MapParams            params;
    ZnZones *            zones;
    ITerrain::CTerrain * terrain;
    Props *              props;  // read again with its path data
    MapCollision *       collision;
};

struct MapExtent {
    float width;
    float height;
};

struct MapSectionHandler {
    void (*create)(const MapExtent & extent, uint32_t kind, uint32_t variant, MsProgress * progress, MapObject * map);
    void (*destroy)(uint32_t variant, MapObject * map);
    bool (*load)(uint32_t variant, const wchar_t name[], uint32_t kind, size_t size, const uint8_t * body,
                 const wchar_t * dependencies, MsProgress * progress, MapObject * map);
    void (*write)(TArray<uint8_t> * out);
    bool (*bloat)(uint32_t variant, uint32_t kind, size_t size, const uint8_t * body, const wchar_t * dependencies,
                  MapBloatContext * context, MsProgress * progress, TArray<uint8_t> * out);
    const wchar_t * displayName;
};

// Indexed by section id.
const MapSectionHandler & MapGetSectionHandler(uint32_t section);

// The Header section: false when shorter than 8 bytes or without the signature; else the version.
bool MapHeaderCheck(size_t size, const uint8_t * body, uint32_t * version);
bool MapSectionHeaderLoad(uint32_t variant, const wchar_t name[], uint32_t kind, size_t size, const uint8_t * body,
                          const wchar_t * dependencies, MsProgress * progress, MapObject * map);
void MapSectionHeaderWrite(TArray<uint8_t> * out);

// Appends the names of a dependency-list body (not the final empty one); on failure (logged)
// the list is cut back to what it held before.
bool MapPathRead(size_t size, const uint8_t * body, MapDependencyList * list);
bool MapPathCheckName(const wchar_t name[]);
void MapPathWrite(const wchar_t * list, TArray<uint8_t> * out);

// How messages name a map file: an encoded archive name as its id, else the name itself.
std::wstring MapDisplayName(const wchar_t name[]);
