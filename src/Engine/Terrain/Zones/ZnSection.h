// The records of the "Zones" section as both of its forms hold them, read with every length
// checked against the bytes that are left.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Terrain/Zones/ZnCoverage.h"
#include "Engine/Terrain/Zones/ZnDef.h"
#include "Engine/Terrain/Zones/ZnModel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

struct ZnZones;

struct ZnCursor {
    const uint8_t * at;
    const uint8_t * end;

    size_t Left() const { return size_t(end - at); }
    // The next n bytes, or null (the cursor unmoved) when fewer are left.
    const uint8_t * Take(size_t n) {
        if (n > Left())
            return nullptr;
        const uint8_t * taken = at;
        at += n;
        return taken;
    }
    template <class T>
    bool Read(T * value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const uint8_t * p = Take(sizeof(T));
        if (p)
            std::memcpy(value, p, sizeof(T));
        return p != nullptr;
    }
    template <class T>
    bool ReadArray(std::vector<T> * values, size_t count) {
        const uint8_t * p = count <= Left() / sizeof(T) ? Take(count * sizeof(T)) : nullptr;
        if (!p)
            return false;
        values->resize(count);
        if (count)
            std::memcpy(values->data(), p, count * sizeof(T));
        return true;
    }
};

// A definition record; a raw one has its name after the id. `arrays` gets the record's bytes
// from the entry count on (what a bloated record holds after the id).
bool ZnReadDefinition(ZnCursor * in, bool raw, ZnDefSource * out, const uint8_t ** arrays);
// The cluster table: texture sizes of the names at the indices, which must be below `names`.
bool ZnReadClusters(ZnCursor * in, size_t names, std::vector<uint32_t> * indices, std::vector<ZnSize> * sizes);

struct ZnZoneRecord {
    uint32_t          definitionId = 0;
    uint8_t           seed = 0;
    float             altitude = 0.0f;
    std::vector<Vec2> vertices;
    ZnCoverageGrid    grid;  // bloated records only
};

enum ZnZoneRead { ZN_ZONE_FAILED, ZN_ZONE_SKIPPED, ZN_ZONE_READ };

// A zone record; one of too many or too few vertices is passed over with a message.
ZnZoneRead ZnReadZone(ZnCursor * in, bool raw, ZnZoneRecord * out);
// Creates the zone of a record in the object (its grid stored, or computed when `stored` is
// false); false when the record names no definition or the object has no room for it.
bool ZnAddZone(ZnZones * zones, const ZnZoneRecord & record, bool stored);
