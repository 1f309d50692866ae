// The walks over a kind's sections that load, create, convert and destroy a map.
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Engine/Map/Props.h"
#include "Engine/Map/Sections/MapCollision.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/Zones/Zones.h"

namespace IMapData {
namespace {

// Each operation looks up the kind's entry table and visits its sections in table order, calling
// the handler that each section id selects. Loading and conversion read a section's dependency
// list before its body, and hand both to the handler. Sections may rely on earlier ones, through
// the map object when loading and through the shared context when converting, so the table's order
// matters, and destruction runs it backwards. A failing section ends the walk: it is logged, and
// what was built so far is released.
constexpr uint32_t LOAD_LIST_GROWTH = 4096;
constexpr uint32_t BLOAT_LIST_GROWTH = 128;
constexpr uint32_t BLOAT_OUTPUT_GROWTH = 0x20000;

// The section steps return a pointer to one of the constants below, or null for success, so a
// result needs no freeing and stays valid after the step returns.
struct Failure {
    const char * what;  // "corrupt" or "missing"
    const char * part;  // "Data" or "Dependencies"
};

constexpr Failure CORRUPT_DATA = {"corrupt", "Data"};
constexpr Failure CORRUPT_LIST = {"corrupt", "Dependencies"};
constexpr Failure MISSING_DATA = {"missing", "Data"};

const char * VariantName(uint32_t variant) {
    static const char * const names[] = {"Raw", "Stripped", "Bloated"};
    ASSERT(variant < std::size(names));
    return names[variant];
}

// With CORRUPT_LIST and variant 1, the quoted chunk name is the section's display name followed by
// "Stripped Dependencies".
void LogFailure(const wchar_t name[], const Failure & failure, uint32_t section, uint32_t variant) {
    LogPrintW(LOG_LEVEL_ERROR, L"Map '%ls' %hs chunk '%ls %hs %hs'", MapDisplayName(name).c_str(), failure.what,
              MapGetSectionHandler(section).displayName, VariantName(variant), failure.part);
}

// Opens the image in place; null (logged) when it is not a map container.
HRiff OpenMap(const wchar_t name[], size_t size, const uint8_t * image) {
    const uint8_t type = RiffGetType(size, image);
    HRiff riff = type == 1 || type == 3 ? RiffOpen(RIFF_OPEN_BORROW, size, image) : nullptr;
    if (!riff)
        LogPrintW(LOG_LEVEL_ERROR, L"Map '%ls' is not a valid riff type", MapDisplayName(name).c_str());
    return riff;
}

// Reads the section's dependency-list chunk, when there is one, into `list` (emptied first),
// ended by the empty name; false when it is unreadable.
bool ReadList(HRiff riff, uint32_t id, MapDependencyList * list) {
    list->Truncate(0);
    size_t size = 0;
    const auto * body = static_cast<const uint8_t *>(RiffFindChunk(riff, id, &size));
    if (!body)
        return true;
    const bool read = MapPathRead(size, body, list);
    RiffReleaseChunk(riff, id);
    // MapPathRead leaves out the final empty name, so its zero is added here. A chunk without
    // names thus gives a list of one element, an absent chunk a list of none.
    if (read)
        list->Push(0);
    return read;
}

// The list as handlers take it: null without names.
const wchar_t * Names(const MapDependencyList & list) {
    // A count of 1 is the closing zero alone. The single name "a" takes three elements: the
    // letter, its own zero and the list's.
    return list.Count() > 1 ? list.Data() : nullptr;
}

MapObject * NewMap(uint32_t kind) {
    auto * map = new MapObject;
    MapObjectInit(map);
    map->kind = kind;
    return map;
}

// Meaningful only once the map's parameters are filled in, so a section created during a load gets
// its size from what earlier sections left there.
MapExtent ExtentOf(const MapObject & map) {
    const RectF & r = map.params.rect;
    return {r.maxX - r.minX, r.maxY - r.minY};
}

// Destroys the sections of the kind's list before `end`, the last first, and the object.
void DestroySections(MapObject * map, uint32_t end) {
    const MapKindInfo & kind = MapGetKind(map->kind);
    // The index is tested before it is decremented, which keeps the unsigned loop from wrapping:
    // an end of 3 visits 2, 1, 0, and an end of 0 visits nothing.
    for (uint32_t i = end; i-- > 0;) {
        const MapSectionHandler & handler = MapGetSectionHandler(kind.entries[i].section);
        if (handler.destroy)
            handler.destroy(kind.loadVariant, map);
    }
    delete map;
}

// Loads one section; null on success, else what failed.
const Failure * LoadSection(HRiff riff, const wchar_t name[], MapObject * map, uint32_t section, uint32_t variant,
                            MapDependencyList * list, MsProgress * progress) {
    const MapSectionHandler & handler = MapGetSectionHandler(section);
    ASSERT(handler.load);
    if (!ReadList(riff, MapChunkId(section, variant, true), list))
        return &CORRUPT_LIST;
    const uint32_t id = MapChunkId(section, variant);
    size_t size = 0;
    const auto * body = static_cast<const uint8_t *>(RiffFindChunk(riff, id, &size));
    // Names without a body are enough to load a section; the handler then gets a null body and
    // size 0.
    if (body || Names(*list)) {
        const bool loaded = handler.load(variant, name, map->kind, size, body, Names(*list), progress, map);
        if (body)
            RiffReleaseChunk(riff, id);
        return loaded ? nullptr : &CORRUPT_DATA;
    }
    // Neither body nor names: the section is optional if its handler can create a default,
    // otherwise the load fails.
    if (!handler.create)
        return &MISSING_DATA;
    handler.create(ExtentOf(*map), map->kind, variant, progress, map);
    return nullptr;
}

// Converts one section into `out`; null on success, else what failed.
const Failure * BloatSection(HRiff source, HRiff out, uint32_t kind, const MapKindEntry & entry, uint32_t variant,
                             MapBloatContext * context, MapDependencyList * list, MsProgress * progress) {
    const MapSectionHandler & handler = MapGetSectionHandler(entry.section);
    // Conversion goes one step at a time: variant 2 reads the chunks of variant 1, variant 1 those
    // of 0, and variant 0 reads its own.
    const uint32_t from = variant ? variant - 1 : 0;
    // The list is shared by the whole walk and ReadList is skipped for entries flagged as having
    // no dependencies, so without this they would inherit the previous section's names.
    list->Truncate(0);
    if (!(entry.flags & MAP_ENTRY_NO_DEPENDENCIES) && !ReadList(source, MapChunkId(entry.section, from, true), list))
        return &CORRUPT_LIST;
    const uint32_t sourceId = MapChunkId(entry.section, from);
    size_t size = 0;
    const auto * body = static_cast<const uint8_t *>(RiffFindChunk(source, sourceId, &size));
    // An absent section that can be created is left out of the output as well; LoadSection creates
    // it when the result is loaded.
    if (!body && !Names(*list))
        return handler.create ? nullptr : &MISSING_DATA;
    const uint32_t id = MapChunkId(entry.section, variant);
    TArray<uint8_t> * chunk = RiffBeginChunk(out, id);
    chunk->SetGrowth(BLOAT_OUTPUT_GROWTH);
    bool ok = true;
    if (handler.bloat)
        ok = handler.bloat(variant, kind, size, body, Names(*list), context, progress, chunk);
    // An empty result means the body carries over unchanged, either because the handler has no
    // conversion or because its conversion wrote nothing.
    if (ok && chunk->Empty() && body)
        chunk->Append(body, size);
    if (body)
        RiffReleaseChunk(source, sourceId);
    RiffEndChunk(out, id);
    if (!ok)
        return &CORRUPT_DATA;
    // The names are written again under the new variant's id, since a load looks for the list
    // under the variant it reads.
    if (Names(*list)) {
        const uint32_t listId = MapChunkId(entry.section, variant, true);
        MapPathWrite(list->Data(), RiffBeginChunk(out, listId));
        RiffEndChunk(out, listId);
    }
    return nullptr;
}

} // namespace
} // namespace IMapData

MapObject * MapDataLoad(uint32_t kind, const wchar_t name[], size_t size, const uint8_t * image, MsProgress * progress) {
    using namespace IMapData;
    ASSERT(kind < MAP_KIND_COUNT && name && size && image && progress);
    HRiff riff = OpenMap(name, size, image);
    if (!riff)
        return nullptr;
    MapObject * map = NewMap(kind);
    const MapKindInfo & info = MapGetKind(kind);
    // Sections weigh the same in the progress, whatever their size: with four of them each takes
    // 0.25.
    const float share = 1.0f / float(info.count);
    MapDependencyList list(LOAD_LIST_GROWTH);
    for (uint32_t i = 0; i < info.count; ++i) {
        const uint32_t section = info.entries[i].section;
        MsProgressPush(progress, share);
        if (const Failure * failure = LoadSection(riff, name, map, section, info.loadVariant, &list, progress)) {
            // The failing section's range stays on the progress stack.
            LogFailure(name, *failure, section, info.loadVariant);
            // Only the sections before the failing one are destroyed: a failure at index 2
            // destroys 1, then 0. The failing section's own destroy handler is not called.
            DestroySections(map, i);
            HandleClose(riff);
            return nullptr;
        }
        MsProgressPop(progress);
    }
    HandleClose(riff);
    MapParamsApplyMaterialMode(map->params);
    return map;
}

MapObject * MapDataCreateDefault(uint32_t kind, const MapExtent & extent, MsProgress * progress) {
    using namespace IMapData;
    MapObject * map = NewMap(kind);
    const MapKindInfo & info = MapGetKind(kind);
    for (uint32_t i = 0; i < info.count; ++i) {
        MsProgressPush(progress, 1.0f / float(info.count));
        const MapSectionHandler & handler = MapGetSectionHandler(info.entries[i].section);
        // A section without a create handler is skipped here, where a load would report it
        // missing.
        if (handler.create)
            handler.create(extent, kind, info.loadVariant, progress, map);
        MsProgressPop(progress);
    }
    return map;
}

void MapDataDestroy(MapObject * map) {
    ASSERT(map);
    MapParamsClearMaterialMode();
    IMapData::DestroySections(map, MapGetKind(map->kind).count);
}

bool MapDataBloat(const wchar_t name[], size_t size, const uint8_t * image, uint32_t kind, uint32_t variant,
                  MsProgress * progress, TArray<uint8_t> * out) {
    using namespace IMapData;
    ASSERT(name && size && image && out);
    ASSERT(kind < MAP_KIND_COUNT && variant <= MAP_VARIANT_BLOATED);
    ASSERT(kind != MAP_KIND_EDIT || variant == MAP_VARIANT_RAW);
    out->SetGrowth(BLOAT_OUTPUT_GROWTH);
    HRiff source = OpenMap(name, size, image);
    if (!source)
        return false;
    const MapKindInfo & info = MapGetKind(kind);
    HRiff converted = RiffCreate(info.containerType);
    // Zeroed so that the cleanup after the loop can tell which objects the sections really built.
    MapBloatContext context{};
    MapDependencyList list(BLOAT_LIST_GROWTH);
    const float share = 1.0f / float(info.count);
    bool ok = true;
    for (uint32_t i = 0; i < info.count; ++i) {
        const MapKindEntry & entry = info.entries[i];
        ASSERT(entry.section < MAP_SECTION_COUNT);
        MsProgressPush(progress, share);
        if (const Failure * failure =
                BloatSection(source, converted, kind, entry, variant, &context, &list, progress)) {
            // The log names the variant that was read, not the one being written.
            LogFailure(name, *failure, entry.section, variant ? variant - 1 : 0);
            ok = false;
            // Leaves the loop rather than the function, so the context's objects and both
            // containers are still released.
            break;
        }
        MsProgressPop(progress);
    }
    if (context.terrain)
        TrnDestroyTerrain(context.terrain);
    if (context.zones)
        ZnDestroy(context.zones);
    if (context.props)
        PropsDestroy(context.props);
    if (context.collision)
        CollDestroy(context.collision);
    // The output gets its bytes only after every section has converted, so a failure leaves its
    // contents as they were.
    if (ok)
        RiffSerialize(converted, out);
    HandleClose(converted);
    HandleClose(source);
    return ok;
}
