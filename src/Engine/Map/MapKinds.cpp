// Which sections each kind of map has, in reading order, and the ids of their chunks.
#include "Engine/Map/MapFile.h"
#include "Base/rtl/EdError.h"

#include <iterator>

namespace IMapKinds {
namespace {

constexpr uint32_t SECTION_LIMIT = 0x01000000;
constexpr uint32_t VARIANT_LIMIT = 16;

// Map Parameters comes second so that the rectangle is known to every later section; Zones
// before Terrain, which is handed to it; Terrain and Water before Environment, Environment
// before Sound; what Path and Sight are converted from before them.
constexpr MapKindEntry CLIENT[] = {
    {MAP_SECTION_HEADER, 0},    {MAP_SECTION_PARAMS, 0},    {MAP_SECTION_PROPS, 0},       {MAP_SECTION_ZONES, 0},
    {MAP_SECTION_COLLISION, 0}, {MAP_SECTION_CUBEMAP, 0},   {MAP_SECTION_TERRAIN, 0},     {MAP_SECTION_MISSION, 0},
    {MAP_SECTION_WATER, 0},     {MAP_SECTION_PATH, 0},      {MAP_SECTION_ENVIRONMENT, 0}, {MAP_SECTION_LOCATIONS, 0},
    {MAP_SECTION_LIGHT, 0},     {MAP_SECTION_SHORE, 0},     {MAP_SECTION_SIGHT, 0},       {MAP_SECTION_SOUND, 0},
    {MAP_SECTION_VISDATA, 0},   {MAP_SECTION_OCCLUDERS, 0}, {MAP_SECTION_PATHENGINE, 0},
};

constexpr MapKindEntry EDIT[] = {
    {MAP_SECTION_HEADER, 0},      {MAP_SECTION_PARAMS, 0},    {MAP_SECTION_EDITOR_OLD, 0},
    {MAP_SECTION_PROPS, 0},       {MAP_SECTION_ZONES, 0},     {MAP_SECTION_COLLISION, 0},
    {MAP_SECTION_CUBEMAP, 0},     {MAP_SECTION_TERRAIN, 0},   {MAP_SECTION_MISSION, 0},
    {MAP_SECTION_WATER, 0},       {MAP_SECTION_PATH, 0},      {MAP_SECTION_ENVIRONMENT, 0},
    {MAP_SECTION_LOCATIONS, 0},   {MAP_SECTION_LIGHT, 0},     {MAP_SECTION_SHORE, 0},
    {MAP_SECTION_SIGHT, 0},       {MAP_SECTION_SOUND, 0},     {MAP_SECTION_VISDATA, 0},
    {MAP_SECTION_OCCLUDERS, 0},   {MAP_SECTION_PATHENGINE, 0}, {MAP_SECTION_EDITOR, 0},
};

constexpr MapKindEntry SERVER[] = {
    {MAP_SECTION_HEADER, 0},
    {MAP_SECTION_PARAMS, 0},
    {MAP_SECTION_PROPS, MAP_ENTRY_NO_DEPENDENCIES},
    {MAP_SECTION_TERRAIN, MAP_ENTRY_NO_DEPENDENCIES},
    {MAP_SECTION_MISSION, 0},
    {MAP_SECTION_PATH, 0},
    {MAP_SECTION_LOCATIONS, 0},
    {MAP_SECTION_SIGHT, 0},
    {MAP_SECTION_PATHENGINE, 0},
};

const MapKindInfo KINDS[MAP_KIND_COUNT] = {
    {MAP_VARIANT_BLOATED, 3, uint32_t(std::size(CLIENT)), CLIENT},
    {MAP_VARIANT_RAW, 1, uint32_t(std::size(EDIT)), EDIT},
    {MAP_VARIANT_BLOATED, 1, uint32_t(std::size(SERVER)), SERVER},
    {MAP_VARIANT_BLOATED, 1, uint32_t(std::size(EDIT)), EDIT},
};

} // namespace
} // namespace IMapKinds

uint32_t MapChunkId(uint32_t section, uint32_t variant, bool dependencies) {
    using namespace IMapKinds;
    ASSERT(section < SECTION_LIMIT);
    ASSERT(variant < VARIANT_LIMIT);
    return section | variant << 28 | (dependencies ? MAP_CHUNK_DEPENDENCIES : 0);
}

const MapKindInfo & MapGetKind(uint32_t kind) {
    ASSERT(kind < MAP_KIND_COUNT);
    return IMapKinds::KINDS[kind];
}
