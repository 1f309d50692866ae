// The section handler table: what creating, loading, converting and destroying each section
// does. Sections whose owners are not built yet accept their bodies and build nothing.
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/PathData.h"
#include "Engine/Map/Props.h"
#include "Engine/Map/Visibility/Occluders.h"
#include "Engine/Map/Visibility/VisData.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/Env.h"
#include "Engine/Map/Sections/MapSmallSections.h"
#include "Engine/Map/Water/CubeMap.h"
#include "Engine/Map/Water/MapWater.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnSection.h"
#include "Engine/Terrain/Zones/Zones.h"

namespace IMapSections {
namespace {

// Handed to the terrain loader when a section comes without names, so that it gets a string
// pointer rather than null.
constexpr wchar_t NO_NAMES[] = L"";
constexpr wchar_t BLOAT_NAME[] = L"FILT";

// Both edit kinds count; LoadTerrain refuses them.
bool IsEditKind(uint32_t kind) {
    return kind == MAP_KIND_EDIT || kind == MAP_KIND_EDIT_BLOATED;
}

// Leaves the map untouched. It fills the create slot of sections that have nothing to build, among
// them the visibility data, whose pointer may stay null.
void CreateNothing(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject *) {}

// Reports success without looking at the body, so a section that has no owner does not fail its
// load.
bool LoadNothing(uint32_t, const wchar_t[], uint32_t, size_t, const uint8_t *, const wchar_t *, MsProgress *,
                 MapObject *) {
    return true;
}

// Reads the map's rectangle and flags, so the parameters must be in place first.
void CreateTerrain(const MapExtent &, uint32_t kind, uint32_t, MsProgress *, MapObject * map) {
    ASSERTMSG(kind == MAP_KIND_CLIENT, "Client cannot create server maps");
    // The zones must exist already, although Terrain stands before Zones in TABLE: the caller may
    // not simply create sections in table order.
    ASSERT(!map->terrain && map->zones);
    map->terrain = TrnCreateTerrain(map->params.rect, map->params.flags);
    ZnSetTerrain(map->zones, map->terrain);
}

bool LoadTerrain(uint32_t variant, const wchar_t[], uint32_t kind, size_t size, const uint8_t * body,
                 const wchar_t * names, MsProgress * progress, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->terrain);
    ASSERTMSG(kind != MAP_KIND_SERVER, "Clients cannot create server maps");
    // Edit maps and missing or empty bodies are turned down before the terrain loader sees them.
    if (IsEditKind(kind) || !body || !size)
        return false;
    map->terrain = TrnLoadSection(map->params.rect, map->params.flags, body, size, names ? names : NO_NAMES, progress);
    // On failure map->terrain is null and the zones have not been told of any terrain.
    if (!map->terrain)
        return false;
    ASSERT(map->zones);
    // The zones are loaded before the terrain, and it is this step that connects the two;
    // LoadZones does not do it.
    ZnSetTerrain(map->zones, map->terrain);
    return true;
}

void DestroyTerrain(uint32_t, MapObject * map) {
    ASSERT(map->terrain);
    TrnDestroyTerrain(map->terrain);
    // Cleared so that MapCurrentTerrain answers null and a later create or load passes its
    // assertion.
    map->terrain = nullptr;
}

// Converts the section into out, then loads the converted bytes into the context, where BloatPath
// needs the terrain. A failure in either step fails the section, even if out has been filled by
// then.
bool BloatTerrain(uint32_t variant, uint32_t kind, size_t size, const uint8_t * body, const wchar_t * names,
                  MapBloatContext * context, MsProgress * progress, TArray<uint8_t> * out) {
    // Other variants are not converted: they count as done and leave out as it was.
    if (variant != MAP_VARIANT_BLOATED)
        return true;
    ASSERTMSG(kind == MAP_KIND_CLIENT || kind == MAP_KIND_EDIT_BLOATED, "Clients cannot bloat server maps");
    if (!body || !size)
        return false;
    // Conversion and reading back are each given a share of 0.5 of the progress.
    MsProgressPush(progress, 0.5f);
    const bool bloated = TrnBloatSection(context->params.rect, size, body, progress, out) && !out->Empty();
    // Popped before the result is tested, so push and pop stay paired on failure too.
    MsProgressPop(progress);
    if (!bloated)
        return false;
    ASSERT(!context->terrain);
    MsProgressPush(progress, 0.5f);
    // Loads the new bytes in out, not the original body, so a result that cannot be read is
    // noticed here.
    context->terrain = TrnLoadSection(context->params.rect, context->params.flags, out->Data(), out->Count(),
                                      names ? names : NO_NAMES, progress);
    MsProgressPop(progress);
    if (!context->terrain)
        return false;
    // Zones are optional during conversion, unlike in LoadTerrain. BloatZones does not make this
    // link, so it exists only when the zones were converted first.
    if (context->zones)
        ZnSetTerrain(context->zones, context->terrain);
    return true;
}

void CreateZones(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    // Runs after the parameters and before CreateTerrain, which asserts that the zones are there.
    ASSERT(!map->zones);
    map->zones = ZnCreate(map->params.rect, map->params.flags);
}

bool LoadZones(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body, const wchar_t * names,
               MsProgress *, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->zones);
    // Only a missing body is refused here; the size goes to ZnLoad unchecked, and names may be
    // passed on as null.
    if (!body)
        return false;
    map->zones = ZnLoad(map->params.rect, map->params.flags, body, size, names);
    return map->zones != nullptr;
}

void DestroyZones(uint32_t variant, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && map->zones);
    ZnDestroy(map->zones);
    // The null pointer matters to DestroyEnvironment, which tests it before it detaches the
    // environment.
    map->zones = nullptr;
}

bool BloatZones(uint32_t variant, uint32_t, size_t size, const uint8_t * body, const wchar_t * names,
                MapBloatContext * context, MsProgress *, TArray<uint8_t> * out) {
    if (variant != MAP_VARIANT_BLOATED)
        return true;
    // An empty result counts as a failure, even when ZnBloat itself reports success.
    if (!body || !ZnBloat(context->params.rect, context->params.flags, body, size, out) || out->Empty())
        return false;
    ASSERT(!context->zones);
    // The zones read back stay in the context, where BloatTerrain picks them up to attach its
    // terrain.
    context->zones = ZnLoad(context->params.rect, context->params.flags, out->Data(), out->Count(), names);
    return context->zones != nullptr;
}

void CreateProps(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    ASSERT(!map->props);
    // Needs only the map's rectangle, not the terrain or the zones.
    map->props = PropsCreate(map->params.rect);
}

bool LoadProps(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body, const wchar_t * names,
               MsProgress *, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->props);
    if (!body || !size)
        return false;
    // The last argument is false here and true in BloatProps, which wants the path data as well.
    map->props = PropsLoad(map->params.rect, body, size, names, false);
    return map->props != nullptr;
}

void DestroyProps(uint32_t, MapObject * map) {
    ASSERT(map->props);
    PropsDestroy(map->props);
    // With the pointer null, prop calls by key find no props and do nothing.
    map->props = nullptr;
}

// Read again at once, with the path data, for the sections built from the props.
bool BloatProps(uint32_t variant, uint32_t, size_t size, const uint8_t * body, const wchar_t * names,
                MapBloatContext * context, MsProgress * progress, TArray<uint8_t> * out) {
    if (variant != MAP_VARIANT_BLOATED)
        return true;
    // The tests run left to right, so PropsBloat gets neither a null nor an empty body, and out is
    // looked at only after it succeeds.
    if (!body || !size || !PropsBloat(body, size, names, progress, out) || out->Empty())
        return false;
    ASSERT(!context->props);
    // The context holds one set of props, so this section may be converted once per context.
    context->props = PropsLoad(context->params.rect, out->Data(), out->Count(), names, true);
    return context->props != nullptr;
}

void CreateMission(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    // The mission is a member of the map, not a pointer, which is why TABLE has no destroy
    // function for it.
    MapMissionCreate(&map->mission);
}

bool LoadMission(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body, const wchar_t *,
                 MsProgress *, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED);
    // A missing body fails the load; MapMissionLoad is then not called and the mission stays as it
    // was.
    return body && MapMissionLoad(&map->mission, size, body);
}

// The other sections read the rectangle, flags and guid from map->params, so this one has to run
// ahead of them although it stands later in TABLE.
void CreateParams(const MapExtent & extent, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    MapParamsCreate(&map->params, extent.width, extent.height);
}

bool LoadParams(uint32_t, const wchar_t name[], uint32_t, size_t size, const uint8_t * body, const wchar_t *,
                MsProgress *, MapObject * map) {
    // Takes any variant and does not test the body itself. The name is passed along because
    // reading the guid depends on it.
    return MapParamsLoad(&map->params, name, size, body);
}

bool BloatParams(uint32_t variant, uint32_t, size_t size, const uint8_t * body, const wchar_t *,
                 MapBloatContext * context, MsProgress *, TArray<uint8_t> * out) {
    // For other variants context->params is not filled either.
    if (variant != MAP_VARIANT_BLOATED)
        return true;
    // The conversion does not know the map's name; the guid it unmasks is not used.
    if (!MapParamsLoad(&context->params, BLOAT_NAME, size, body))
        return false;
    // The parameters need no conversion, so the body is copied as it is. Loading it above serves
    // the other conversions, which take the rectangle and flags from the context.
    out->Append(body, size);
    return true;
}

void CreatePath(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    ASSERT(!map->path);
    const Vec2 seed = {0.0f, 0.0f};
    // The empty path data is given a single seed point at (0, 0) and the map's guid, so the
    // parameters must come first.
    map->path = PathCreateEmpty(map->params.guid, 1, &seed);
}

bool LoadPath(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body, const wchar_t *,
              MsProgress * progress, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->path);
    // A missing body is passed on with size 0, whatever size was given, and PathLoad decides
    // whether that is acceptable.
    map->path = PathLoad(map->params.guid, body ? size : 0, body, progress);
    return map->path != nullptr;
}

void DestroyPath(uint32_t, MapObject * map) {
    ASSERT(map->path);
    PathDestroy(map->path);
    // Cleared so that CreatePath or LoadPath can run again on this map.
    map->path = nullptr;
}

bool BloatPath(uint32_t variant, uint32_t kind, size_t size, const uint8_t * body, const wchar_t *,
               MapBloatContext * context, MsProgress * progress, TArray<uint8_t> * out) {
    if (variant != MAP_VARIANT_BLOATED)
        return true;
    ASSERTMSG(kind != MAP_KIND_SERVER, "Only servers can bloat server maps");
    // The terrain must have been converted into the context before the path data; without it the
    // conversion fails rather than going on.
    if (kind == MAP_KIND_SERVER || !context->terrain || !body)
        return false;
    // PathBloat gets the whole context, so the sections converted so far are within its reach.
    return PathBloat(context->params.flags, context, body, size, progress, out);
}

void CreateEnvironment(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    // The terrain has to be created first, though the default environment itself is built from the
    // rectangle alone.
    ASSERT(map->terrain && !map->environment);
    map->environment = EnvCreateDefault(map->params.rect);
}

bool LoadEnvironment(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body,
                     const wchar_t * names, MsProgress *, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->environment);
    // Import only reads the body; the environment is tied to the map by EnvInit below.
    map->environment = EnvImport(size, body, names);
    if (!map->environment)
        return false;
    // Terrain and water are handed over as they stand at this moment, so both sections should be
    // loaded by now. The water pointer is not checked and may be null.
    EnvInit(map->environment, map->params.rect, map->terrain, map->water);
    ASSERT(map->zones);
    // The zones keep this pointer until DestroyEnvironment takes it back.
    ZnSetEnvironment(map->zones, map->environment);
    return true;
}

void DestroyEnvironment(uint32_t variant, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && map->environment);
    // Detached before the environment is destroyed, or the zones would be left with a dangling
    // pointer. The zones may be gone already, hence the test.
    if (map->zones)
        ZnSetEnvironment(map->zones, nullptr);
    EnvDestroy(map->environment);
    map->environment = nullptr;
}

void CreateWater(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    ASSERT(!map->water);
    // Takes nothing from the map, so it does not depend on the other sections.
    map->water = MapWaterCreate();
}

bool LoadWater(uint32_t, const wchar_t[], uint32_t, size_t size, const uint8_t * body, const wchar_t * names,
               MsProgress *, MapObject * map) {
    ASSERT(!map->water);
    // Any variant is accepted, and a missing body becomes size 0 for MapWaterLoad to judge.
    map->water = MapWaterLoad(body ? size : 0, body, names);
    return map->water != nullptr;
}

void DestroyWater(uint32_t, MapObject * map) {
    ASSERT(map->water);
    MapWaterDestroy(map->water);
    // LoadEnvironment passes this pointer on, so it must not keep a destroyed object's address.
    map->water = nullptr;
}

void CreateCubeMap(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    ASSERT(!map->cubeMap);
    // Built without parameters, so its place among the other sections does not matter.
    map->cubeMap = CubeMapCreate();
}

bool LoadCubeMap(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body,
                 const wchar_t * names, MsProgress *, MapObject * map) {
    ASSERT(!map->cubeMap);
    // Only bloated maps carry samples in this form.
    if (variant != MAP_VARIANT_BLOATED)
        return false;
    // The body is not tested here; CubeMapLoad receives it as it comes, and a null result fails
    // the section.
    map->cubeMap = CubeMapLoad(size, body, names);
    return map->cubeMap != nullptr;
}

void DestroyCubeMap(uint32_t, MapObject * map) {
    ASSERT(map->cubeMap);
    CubeMapDestroy(map->cubeMap);
    // Nulled so that the assertions in CreateCubeMap and LoadCubeMap hold if the section is built
    // again.
    map->cubeMap = nullptr;
}

// Always succeeds: a map whose visibility data is unusable runs on the terrain alone.
bool LoadVisData(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body, const wchar_t *,
                 MsProgress *, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->visData);
    // The pointer stays null without a body or when VisDataLoad gives null, so users of visData
    // must expect that.
    if (body)
        map->visData = VisDataLoad(map->params.rect, size, body);
    return true;
}

void DestroyVisData(uint32_t, MapObject * map) {
    // No assertion on the pointer, unlike the other destroy functions above: null is a normal
    // state for this section.
    VisDataDestroy(map->visData);
    map->visData = nullptr;
}

void CreateOccluders(const MapExtent &, uint32_t, uint32_t, MsProgress *, MapObject * map) {
    ASSERT(!map->occluders);
    // Also the fallback in LoadOccluders, so a new map and a section without a body start from the
    // same object.
    map->occluders = OccludersCreate();
}

bool LoadOccluders(uint32_t variant, const wchar_t[], uint32_t, size_t size, const uint8_t * body, const wchar_t *,
                   MsProgress *, MapObject * map) {
    ASSERT(variant == MAP_VARIANT_BLOATED && !map->occluders);
    // A missing body is not an error here, while a body that cannot be read is.
    map->occluders = body ? OccludersLoad(body, size) : OccludersCreate();
    return map->occluders != nullptr;
}

void DestroyOccluders(uint32_t, MapObject * map) {
    OccludersDestroy(map->occluders);
    map->occluders = nullptr;
}

// A section not built yet: created and loaded as nothing.
constexpr MapSectionHandler Pending(const wchar_t * displayName) {
    // The slots are create, destroy, load, write, bloat and name. Destroy stays null because
    // nothing was built, and bloat is null too.
    return {CreateNothing, nullptr, LoadNothing, nullptr, nullptr, displayName};
}

// Only the name is set, so whoever walks the table must test a slot for null before calling it.
constexpr MapSectionHandler None(const wchar_t * displayName) {
    return {nullptr, nullptr, nullptr, nullptr, nullptr, displayName};
}

// Indexed by section number, so an entry's position is its meaning: Header is 0, Terrain 2, Map
// Parameters 12 and NavMesh 22. Moving or inserting an entry would give the later sections the
// wrong handlers. The order is not the order of work, as Terrain needs both Zones and Map
// Parameters.
const MapSectionHandler TABLE[MAP_SECTION_COUNT] = {
    {nullptr, nullptr, MapSectionHeaderLoad, MapSectionHeaderWrite, nullptr, L"Header"},
    None(L"Editor (old)"),
    {CreateTerrain, DestroyTerrain, LoadTerrain, nullptr, BloatTerrain, L"Terrain"},
    {CreateZones, DestroyZones, LoadZones, nullptr, BloatZones, L"Zones"},
    {CreateProps, DestroyProps, LoadProps, nullptr, BloatProps, L"Props"},
    None(L"Obsolete (1)"),
    {CreateWater, DestroyWater, LoadWater, nullptr, nullptr, L"Water"},
    {CreateMission, nullptr, LoadMission, nullptr, nullptr, L"Mission"},
    {CreatePath, DestroyPath, LoadPath, nullptr, BloatPath, L"Path"},
    {CreateEnvironment, DestroyEnvironment, LoadEnvironment, nullptr, nullptr, L"Environment"},
    {MapLocationsSectionCreate, MapLocationsSectionDestroy, MapLocationsSectionLoad, nullptr, MapLocationsSectionBloat,
     L"Locations"},
    None(L"Obsolete (2)"),
    {CreateParams, nullptr, LoadParams, nullptr, BloatParams, L"Map Parameters"},
    None(L"Editor"),
    {MapCollisionSectionCreate, MapCollisionSectionDestroy, MapCollisionSectionLoad, nullptr, MapCollisionSectionBloat,
     L"Collision"},
    {MapLightSectionCreate, MapLightSectionDestroy, MapLightSectionLoad, nullptr, nullptr, L"Light"},
    Pending(L"Shore"),
    Pending(L"Sight"),
    {MapSoundSectionCreate, MapSoundSectionDestroy, MapSoundSectionLoad, nullptr, nullptr, L"Sound"},
    {CreateCubeMap, DestroyCubeMap, LoadCubeMap, nullptr, nullptr, L"CubeMap"},
    {CreateNothing, DestroyVisData, LoadVisData, nullptr, nullptr, L"VisData"},
    {CreateOccluders, DestroyOccluders, LoadOccluders, nullptr, nullptr, L"Occluders"},
    Pending(L"NavMesh"),
};

} // namespace
} // namespace IMapSections

const MapSectionHandler & MapGetSectionHandler(uint32_t section) {
    // Section numbers must be checked by the caller against MAP_SECTION_COUNT. The reference
    // returned points into the constant table and stays valid for the whole run.
    ASSERT(section < MAP_SECTION_COUNT);
    return IMapSections::TABLE[section];
}
