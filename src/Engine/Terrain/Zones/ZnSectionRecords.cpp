/*
 * Decodes the section's records from a bounded cursor into plain structures and hands finished
 * zones to the zone set. The raw and bloated forms share one path and differ only in a
 * definition's name, the altitude's encoding and the stored coverage grid. Fields are read
 * strictly in stream order, so a reader that succeeds leaves the cursor at the next record.
 * Definitions must be in the object before ZnAddZone runs, because it refuses a zone whose
 * definition it cannot find.
 */
#include "Engine/Terrain/Zones/ZnSection.h"

#include "Base/rtl/Log.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <cmath>

namespace IZnSection {
namespace {

constexpr size_t ENTRY_BYTES = 6 * 4 + 1;  // five arrays of 32 bits, one of bytes, the model counts
constexpr size_t MODEL_BYTES = 2 * 4;
// Code 0 is -25000, 32768 is 0 and 65535 is about 24999.24.
constexpr double ALTITUDE_STEP = 0.762939453125;  // raw altitude codes: 50,000 units over 16 bits
constexpr double ALTITUDE_LOW = -25000.0;

// Consumes 16-bit characters up to and including the terminating zero; false when the bytes end
// first.
bool SkipName(CMdlCursor * in) {
    for (uint16_t c = 1; c;)
        if (!in->Read(&c))
            return false;
    return true;
}

} // namespace
} // namespace IZnSection

// The caller's position moves only when both values match.
bool ZnReadHeader(const uint8_t ** at, const uint8_t * end) {
    CMdlCursor in(*at, end);
    uint32_t signature = 0, version = 0;
    if (!in.Read(&signature) || !in.Read(&version) || signature != ZN_SECTION_SIGNATURE || version != ZN_SECTION_VERSION)
        return false;
    *at = in.Pos();
    return true;
}

bool ZnReadSubChunk(uint32_t variant, const uint8_t ** at, const uint8_t * end, uint32_t tag, CMdlCursor * body) {
    uint32_t length = 0;
    if (!MsChunkReadTag(variant, at, end, tag, &length))
        return false;
    *body = CMdlCursor(*at, *at + length);
    *at += length;
    return true;
}

bool ZnReadDefinition(CMdlCursor * in, bool raw, ZnDefSource * out, const uint8_t ** arrays) {
    using namespace IZnSection;
    uint32_t n = 0, m = 0;
    if (!in->Read(&out->id) || (raw && !SkipName(in)))
        return false;
    *arrays = in->Pos();
    // The sum is taken in 64 bits so that huge counts cannot wrap past the check. Two entries and
    // three models need 2 * 25 + 3 * 8 = 74 bytes. Once this holds, the array reads below cannot
    // run short, so their results are not tested.
    if (!in->Read(&n) || !in->Read(&m) || uint64_t(n) * ENTRY_BYTES + uint64_t(m) * MODEL_BYTES > in->Left())
        return false;
    std::vector<uint32_t> fadeClasses, modelCounts;
    std::vector<float> radii, exclusions, densities, scales;
    std::vector<uint8_t> distributions;
    ZnReadVector(in, &fadeClasses, n);
    ZnReadVector(in, &radii, n);
    ZnReadVector(in, &exclusions, n);
    ZnReadVector(in, &densities, n);
    ZnReadVector(in, &scales, n);
    ZnReadVector(in, &distributions, n);
    ZnReadVector(in, &modelCounts, n);
    ZnReadVector(in, &out->thresholds, m);
    ZnReadVector(in, &out->flags, m);
    out->entries.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        out->entries[i] = {fadeClasses[i], radii[i], exclusions[i], densities[i], scales[i], distributions[i],
                           modelCounts[i]};
    return true;
}

bool ZnReadClusters(CMdlCursor * in, size_t names, std::vector<uint32_t> * indices, std::vector<ZnSize> * sizes) {
    uint8_t count = 0;
    std::vector<uint8_t> codes;
    if (!in->Read(&count) || !ZnReadVector(in, indices, count) || !ZnReadVector(in, &codes, (count + 1u) / 2))
        return false;
    sizes->clear();
    for (uint32_t i = 0; i < count; ++i) {
        if ((*indices)[i] >= names)
            return false;
        // Size codes are packed two to a byte, low half first: five names take three bytes, and
        // name 3 uses the high half of byte 1.
        sizes->push_back(ZnClusterTextureSize(codes[i / 2] >> (i % 2 * 4) & 0xF));
    }
    return true;
}

ZnZoneRead ZnReadZone(CMdlCursor * in, bool raw, ZnZoneRecord * out) {
    using namespace IZnSection;
    uint32_t count = 0;
    if (!in->Read(&out->definitionId) || !in->Read(&out->seed))
        return ZN_ZONE_FAILED;
    if (raw) {
        uint16_t code = 0;
        if (!in->Read(&code))
            return ZN_ZONE_FAILED;
        // Exact in double: the float nearest the code's altitude.
        out->altitude = float(double(code) * ALTITUDE_STEP + ALTITUDE_LOW);
    } else if (!in->Read(&out->altitude)) {
        return ZN_ZONE_FAILED;
    }
    uint32_t cells[4] = {};
    if (!in->Read(&count) || !ZnReadVector(in, &out->vertices, count) ||
        (!raw && (!in->Read(&out->grid.offset) || !in->Read(&cells))))
        return ZN_ZONE_FAILED;
    out->grid.cells = {int32_t(cells[0]), int32_t(cells[1]), int32_t(cells[2]), int32_t(cells[3])};
    // The count is judged only after the whole record has been read, so a skipped zone leaves the
    // cursor at the next one. A failed read gives no such promise.
    if (count > ZN_MAX_ZONE_VERTICES) {
        LogPrintA(LOG_LEVEL_ERROR, "Zone vertex count exceeded 100");
        return ZN_ZONE_SKIPPED;
    }
    if (count < 3) {
        LogPrintA(LOG_LEVEL_ERROR, "Zone vertex count below 3");
        return ZN_ZONE_SKIPPED;
    }
    for (const Vec2 & v : out->vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return ZN_ZONE_FAILED;
    return ZN_ZONE_READ;
}

bool ZnAddZone(ZnZones * zones, const ZnZoneRecord & record, bool stored) {
    const RectF bounds = ZnZoneBounds(record.vertices.data(), uint32_t(record.vertices.size()));
    // A stored grid adds nothing to the coverage blob here; a computed one must fit before it is
    // built.
    const size_t grid = stored ? 0 : ZnCoverageBytes(ZnCoverageCells(bounds, zones->mapRect));
    // ZnZoneCreate asserts that the definition exists, so an unknown id from the data has to be
    // turned away first.
    if (!record.definitionId || !ZnDefFind(&zones->definitions, record.definitionId) ||
        !ZnZoneSetHasRoom(&zones->zones, grid))
        return false;
    ZnZoneSource source;
    source.definitionId = record.definitionId;
    source.vertexCount = uint32_t(record.vertices.size());
    source.vertices = record.vertices.data();
    source.seed = record.seed;
    source.altitude = record.altitude;
    // Points into the record, which need only last for the call: ZnZoneCreate copies the grid.
    source.grid = stored ? &record.grid : nullptr;
    ZnZoneCreate(&zones->zones, &zones->definitions, source);
    return true;
}
