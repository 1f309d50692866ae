// The raw "Zones" section converted to the bloated one: definitions lose their names, the zones
// are created in a temporary object whose coverage grids are written beside them.
#include "Engine/Terrain/Zones/Zones.h"

#include "Base/rtl/EdError.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Terrain/Zones/ZnSection.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <vector>

namespace IZnBloat {
namespace {

constexpr uint32_t RAW = MAP_VARIANT_RAW;
constexpr uint32_t BLOATED = MAP_VARIANT_BLOATED;

// State handed from step to step: `at` moves through the input, while `out` gathers the result
// privately, so a failure halfway leaves the caller's array untouched.
struct Bloater {
    ZnZones *       zones = nullptr;  // the temporary object
    const uint8_t * at = nullptr;
    const uint8_t * end = nullptr;
    TArray<uint8_t> out;
    size_t          models = 0;      // names the definitions take
    std::vector<float> altitudes;    // of the zones created, as the section gives them
};

using Step = bool (*)(Bloater *);

// Writes the value's bytes as they lie in memory. The argument's type sets the width in the
// section, which is why some callers cast first.
template <class T>
void Put(TArray<uint8_t> * out, const T & value) {
    out->Append(reinterpret_cast<const uint8_t *>(&value), sizeof(value));
}

// The next sub-chunk of that tag: its body, and the bytes from its header to its end.
bool SubChunk(Bloater * b, uint32_t tag, CMdlCursor * body, CMdlCursor * whole) {
    // Kept before the read moves `at` past the sub-chunk, so that `whole` can begin at the header.
    const uint8_t * header = b->at;
    if (!ZnReadSubChunk(RAW, &b->at, b->end, tag, body))
        return false;
    *whole = CMdlCursor(header, body->End());
    return true;
}

bool Header(Bloater * b) {
    if (!ZnReadHeader(&b->at, b->end))
        return false;
    Put(&b->out, ZN_SECTION_SIGNATURE);
    Put(&b->out, ZN_SECTION_VERSION);
    return true;
}

bool Definitions(Bloater * b) {
    CMdlCursor in(nullptr, nullptr), whole(nullptr, nullptr);
    uint32_t count = 0;
    if (!SubChunk(b, 1, &in, &whole) || !in.Read(&count))
        return false;
    size_t lengthAt = 0;
    // The length is written as 0 here and filled in by MsChunkEndWrite through lengthAt.
    MsChunkBeginWrite(BLOATED, 1, 0, &lengthAt, &b->out);
    Put(&b->out, count);
    for (uint32_t i = 0; i < count; ++i) {
        ZnDefSource source;
        const uint8_t * arrays = nullptr;
        // Each source is checked against the definitions created so far, then created itself,
        // because the zones read later need them.
        if (!ZnReadDefinition(&in, true, &source, &arrays) || !ZnDefSourceValid(&b->zones->definitions, source))
            return false;
        ZnDefCreate(&b->zones->definitions, source);
        b->models += source.thresholds.size();
        Put(&b->out, source.id);
        // Copies from `arrays` to where the reader stopped, so whatever the reader passed before
        // `arrays` is left out; only the id is written again.
        b->out.Append(arrays, size_t(in.Pos() - arrays));
    }
    MsChunkEndWrite(BLOATED, lengthAt, &b->out);
    return true;
}

// Checked against the names the definitions take, then copied as it is.
bool Clusters(Bloater * b) {
    CMdlCursor in(nullptr, nullptr), whole(nullptr, nullptr);
    std::vector<uint32_t> indices;
    std::vector<ZnSize> sizes;
    // The indices and sizes are read only to check the sub-chunk and are then dropped.
    if (!SubChunk(b, 2, &in, &whole) || !ZnReadClusters(&in, b->models, &indices, &sizes))
        return false;
    b->out.Append(whole.Pos(), whole.Left());
    return true;
}

bool Zones(Bloater * b) {
    uint32_t length = 0, count = 0;
    // The length is not used: the cursor runs to the end of the section, and `at` is then set to
    // where the last record ended.
    if (!MsChunkReadTag(RAW, &b->at, b->end, 3, &length))
        return false;
    CMdlCursor in(b->at, b->end);
    if (!in.Read(&count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        ZnZoneRecord record;
        const ZnZoneRead read = ZnReadZone(&in, true, &record);
        // A record that is neither read nor failed is passed over without an error. Altitudes are
        // pushed only for zones added, so entry z belongs to set.zones[z].
        if (read == ZN_ZONE_FAILED || (read == ZN_ZONE_READ && !ZnAddZone(b->zones, record, false)))
            return false;
        if (read == ZN_ZONE_READ)
            b->altitudes.push_back(record.altitude);
    }
    b->at = in.Pos();

    const ZnZoneSet & set = b->zones->zones;
    size_t lengthAt = 0;
    MsChunkBeginWrite(BLOATED, 3, 0, &lengthAt, &b->out);
    // Counts the zones created, not the records read: five records with one passed over give 4.
    // The chunk is closed straight after, so its length covers the count alone and the zone
    // records follow outside it.
    Put(&b->out, uint32_t(set.zones.size()));
    MsChunkEndWrite(BLOATED, lengthAt, &b->out);
    for (size_t z = 0; z < set.zones.size(); ++z) {
        const IZones::Zone & zone = *set.zones[z];
        const CellRect & c = zone.coverage.cells;
        Put(&b->out, zone.definition->id);
        Put(&b->out, uint8_t(zone.seed));
        Put(&b->out, b->altitudes[z]);
        Put(&b->out, zone.vertexCount);
        b->out.Append(reinterpret_cast<const uint8_t *>(&set.vertices[zone.firstVertex]), zone.vertexCount * sizeof(Vec2));
        Put(&b->out, zone.coverage.offset);
        for (int32_t cell : {c.x0, c.y0, c.x1, c.y1})
            Put(&b->out, uint32_t(cell));
    }
    // The size is already known here, so there is no length to fill in later. The grids are copied
    // whole and in order, which keeps the coverage offsets written with the zones valid.
    MsChunkBeginWrite(BLOATED, 4, uint32_t(set.coverage.Count()), nullptr, &b->out);
    b->out.Append(set.coverage.Data(), set.coverage.Count());
    return true;
}

bool End(Bloater * b) {
    CMdlCursor in(nullptr, nullptr), whole(nullptr, nullptr);
    if (!SubChunk(b, 255, &in, &whole))
        return false;
    b->out.Append(whole.Pos(), whole.Left());
    return true;
}

// The order matters: Clusters needs the model count from Definitions, and Zones needs the
// definitions created there.
constexpr Step STEPS[] = {Header, Definitions, Clusters, Zones, End};

} // namespace
} // namespace IZnBloat

bool ZnBloat(const RectF & mapRect, uint32_t mapFlags, const uint8_t * body, size_t size, TArray<uint8_t> * out) {
    using namespace IZnBloat;
    ASSERT(out);
    ASSERT(!body || size);
    Bloater bloater;
    bloater.zones = ZnCreateObject(mapRect, mapFlags, false);
    bloater.at = body;
    bloater.end = body + size;
    bool ok = true;
    // After the first failure the remaining steps are not run, but the temporary object is still
    // destroyed below.
    for (Step step : STEPS)
        ok = ok && step(&bloater);
    ZnDestroy(bloater.zones);
    if (ok)
        out->Append(bloater.out.Data(), bloater.out.Count());
    return ok;
}
