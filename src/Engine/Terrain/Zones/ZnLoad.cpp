// The bloated "Zones" section read into a new zones object: header, definitions, cluster table,
// zones, coverage blob and end marker, each reader in turn.
#include "Engine/Terrain/Zones/Zones.h"

#include "Base/rtl/EdError.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Terrain/Zones/ZnSection.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <cwchar>

namespace IZnLoad {
namespace {

constexpr uint32_t BLOATED = MAP_VARIANT_BLOATED;

// The state the steps hand on: `at` moves along the body from step to step, and later steps rely
// on what earlier ones put into zones and consumed.
struct Reader {
    ZnZones *       zones;
    const uint8_t * at;
    const uint8_t * end;
    const wchar_t * names;                   // the dependency list not yet consumed
    // Pointers into the name list, not copies, so that list must stay alive during the load.
    std::vector<const wchar_t *> consumed;   // model names, in the order the definitions took them
};

using Step = bool (*)(Reader *);

bool SubChunk(Reader * r, uint32_t tag, CMdlCursor * body) {
    return ZnReadSubChunk(BLOATED, &r->at, r->end, tag, body);
}

// The list is strings laid end to end and closed by an empty one: with "a", "b", "" two calls
// succeed and the third fails without moving on.
bool TakeName(Reader * r, const wchar_t ** name) {
    if (!r->names || !*r->names)
        return false;
    *name = r->names;
    r->names += std::wcslen(r->names) + 1;
    return true;
}

bool Header(Reader * r) {
    return ZnReadHeader(&r->at, r->end);
}

// Names come from the list, not from the definition record: each definition takes as many as it
// has thresholds, and running out fails the load.
bool Definitions(Reader * r) {
    CMdlCursor in(nullptr, nullptr);
    uint32_t count = 0;
    if (!SubChunk(r, 1, &in) || !in.Read(&count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        ZnDefSource source;
        const uint8_t * arrays = nullptr;
        if (!ZnReadDefinition(&in, false, &source, &arrays))
            return false;
        source.names.resize(source.thresholds.size());
        for (const wchar_t *& name : source.names)
            if (!TakeName(r, &name))
                return false;
        // Checked before creation, against the definitions made so far.
        if (!ZnDefSourceValid(&r->zones->definitions, source))
            return false;
        ZnDefCreate(&r->zones->definitions, source);
        r->consumed.insert(r->consumed.end(), source.names.begin(), source.names.end());
    }
    return true;
}

// Each index picks one of the names the definitions took, so Definitions must run first: index 2
// is the third name taken. The reader gets their number because the lookup below relies on it for
// the range.
bool Clusters(Reader * r) {
    CMdlCursor in(nullptr, nullptr);
    std::vector<uint32_t> indices;
    std::vector<ZnSize> sizes;
    if (!SubChunk(r, 2, &in) || !ZnReadClusters(&in, r->consumed.size(), &indices, &sizes))
        return false;
    std::vector<const wchar_t *> names;
    for (uint32_t index : indices)
        names.push_back(r->consumed[index]);
    ZnClusterSetCreate(&r->zones->models, uint32_t(names.size()), names.data(), sizes.data());
    return true;
}

// The header's length covers the zone count alone: the records are walked by their own sizes.
bool Zones(Reader * r) {
    uint32_t length = 0, count = 0;
    if (!MsChunkReadTag(BLOATED, &r->at, r->end, 3, &length) || length < sizeof(count))
        return false;
    CMdlCursor in(r->at, r->end);
    in.Read(&count);
    for (uint32_t i = 0; i < count; ++i) {
        ZnZoneRecord record;
        const ZnZoneRead read = ZnReadZone(&in, false, &record);
        // A result that is neither failed nor read adds no zone, and the load goes on.
        if (read == ZN_ZONE_FAILED || (read == ZN_ZONE_READ && !ZnAddZone(r->zones, record, true)))
            return false;
    }
    ZnZoneSetTrim(&r->zones->zones);
    // The next tag starts where the cursor stopped; the length cannot tell.
    r->at = in.Pos();
    return true;
}

// The stored grids are checked once the blob they lie in is known.
bool Coverage(Reader * r) {
    CMdlCursor in(nullptr, nullptr);
    if (!SubChunk(r, 4, &in))
        return false;
    ZnZoneSet & set = r->zones->zones;
    // The blob is replaced as a whole before any grid is measured against its size.
    set.coverage.Truncate(0);
    set.coverage.Append(in.Pos(), in.Left());
    for (const auto & zone : set.zones)
        if (!ZnCoverageFits(zone->coverage, set.coverage.Count()))
            return false;
    return true;
}

// Only the marker's presence counts; its body is not looked at.
bool End(Reader * r) {
    CMdlCursor in(nullptr, nullptr);
    return SubChunk(r, 255, &in);
}

// The order is that of the section and also of need: Clusters uses the names Definitions took,
// Coverage the zones that Zones added.
constexpr Step STEPS[] = {Header, Definitions, Clusters, Zones, Coverage, End};

} // namespace
} // namespace IZnLoad

// Returns a complete object or null: the first failing step destroys the partly filled one.
// ZnClusterBuild runs only after every step has passed.
ZnZones * ZnLoad(const RectF & mapRect, uint32_t mapFlags, const uint8_t * body, size_t size, const wchar_t * names) {
    using namespace IZnLoad;
    ASSERT(!body || size);
    Reader reader{ZnCreate(mapRect, mapFlags), body, body + size, names, {}};
    for (Step step : STEPS) {
        if (!step(&reader)) {
            ZnDestroy(reader.zones);
            return nullptr;
        }
    }
    ZnClusterBuild(reader.zones);
    return reader.zones;
}
