// The records of the "Zones" section as both of its forms hold them, read through a cursor that
// checks every length against the bytes that are left.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/MdlCursor.h"
#include "Engine/Terrain/Zones/ZnCoverage.h"
#include "Engine/Terrain/Zones/ZnDef.h"
#include "Engine/Terrain/Zones/ZnModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ZnZones;

// `count` records of the cursor into the vector; false (and no move) when they do not all fit.
template <class T>
bool ZnReadVector(CMdlCursor * in, std::vector<T> * values, size_t count) {
    if (count > in->Left() / sizeof(T))
        return false;
    values->resize(count);
    return in->ReadArray(values->data(), count);
}

// The section's signature and version.
bool ZnReadHeader(const uint8_t ** at, const uint8_t * end);
// The body of the next sub-chunk, which must have that tag; the position moves past it.
bool ZnReadSubChunk(uint32_t variant, const uint8_t ** at, const uint8_t * end, uint32_t tag, CMdlCursor * body);

// A definition record; a raw one has its name after the id. `arrays` gets the record's bytes
// from the entry count on (what a bloated record holds after the id).
bool ZnReadDefinition(CMdlCursor * in, bool raw, ZnDefSource * out, const uint8_t ** arrays);
// The cluster table: texture sizes of the names at the indices, which must be below `names`.
bool ZnReadClusters(CMdlCursor * in, size_t names, std::vector<uint32_t> * indices, std::vector<ZnSize> * sizes);

struct ZnZoneRecord {
    uint32_t          definitionId = 0;
    uint8_t           seed = 0;
    float             altitude = 0.0f;
    std::vector<Vec2> vertices;
    ZnCoverageGrid    grid;  // bloated records only
};

enum ZnZoneRead { ZN_ZONE_FAILED, ZN_ZONE_SKIPPED, ZN_ZONE_READ };

// A zone record; one of too many or too few vertices is passed over with a message.
ZnZoneRead ZnReadZone(CMdlCursor * in, bool raw, ZnZoneRecord * out);
// Creates the zone of a record in the object (its grid stored, or computed when `stored` is
// false); false when the record names no definition or the object has no room for it.
bool ZnAddZone(ZnZones * zones, const ZnZoneRecord & record, bool stored);
