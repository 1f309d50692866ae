// Zones section bodies written from a plain description, in the raw or the bloated form, for
// the tests' edge cases and damaged copies.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Terrain/Zones/Zones.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Turns a plain description of a zones section into its bytes, so a test changes one field of the
// defaults and gets a whole body around it. ZnTestBody walks a ZnTestContent in order and appends
// through CZnTestWriter, which frames each tagged sub-chunk and fills in its length afterwards.
// Counts come from the vectors' sizes; the raw flag picks which fields are written and how wide
// they are.
struct ZnTestModel {
    float    threshold = 1.0f;
    uint32_t flags = 0;
};

struct ZnTestEntry {
    uint32_t fadeClass = 0;
    float    radius = 20.0f;
    float    exclusion = 0.0f;
    float    density = 1.0f;
    float    scaleVariation = 0.0f;
    uint8_t  distribution = 0;
    std::vector<ZnTestModel> models{ZnTestModel{}};
};

struct ZnTestDefinition {
    uint32_t     id = 0;
    std::wstring name = L"Def";
    std::vector<ZnTestEntry> entries{ZnTestEntry{}};
};

// Both forms share this description: raw writes the 2-byte altitudeCode, bloated the 4-byte
// altitude followed, after the vertices, by offset and cells.
struct ZnTestZone {
    uint32_t definition = 1;
    uint8_t  seed = 0;
    uint16_t altitudeCode = 32768;  // raw
    float    altitude = 0.0f;       // bloated
    std::vector<Vec2> vertices{{100, 100}, {100, 500}, {500, 500}, {500, 100}};
    uint32_t offset = 0;            // bloated
    uint32_t cells[4] = {0, 0, 4, 3};
};

struct ZnTestContent {
    std::vector<ZnTestDefinition> definitions{ZnTestDefinition{}};
    std::vector<uint32_t> clusterNames;
    std::vector<uint8_t>  clusterCodes;  // one per name; the bytes pack them two to a byte
    std::vector<ZnTestZone> zones{ZnTestZone{}};
    std::vector<uint8_t>  coverage = std::vector<uint8_t>(3);  // bloated
    uint32_t zonesLength = 4;  // bloated: the sub-chunk 3 length (the raw form's is exact)
};

class CZnTestWriter {
public:
    // Copies the object's bytes as they lie in memory, so the argument's type sets the field's
    // width; hence the casts at the calls.
    template <class T>
    void Put(const T & v) {
        const auto * p = reinterpret_cast<const uint8_t *>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(v));
    }
    // Returns the offset of the first payload byte, with the length still zero in the four bytes
    // before it. End must come before the next Begin, since it counts everything up to the end of
    // the buffer.
    size_t Begin(uint8_t tag) {
        bytes.push_back(tag);
        Put(uint32_t(0));
        return bytes.size();
    }
    void End(size_t at) { SetLength(at, uint32_t(bytes.size() - at)); }
    void SetLength(size_t at, uint32_t length) { std::memcpy(&bytes[at - 4], &length, 4); }

    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> ZnTestBody(const ZnTestContent & content, bool raw) {
    CZnTestWriter w;
    w.Put(ZN_SECTION_SIGNATURE);
    w.Put(ZN_SECTION_VERSION);
    size_t at = w.Begin(1);
    w.Put(uint32_t(content.definitions.size()));
    for (const ZnTestDefinition & d : content.definitions) {
        w.Put(d.id);
        if (raw) {
            for (wchar_t c : d.name)
                w.Put(uint16_t(c));
            w.Put(uint16_t(0));
        }
        // The model total goes ahead of the per-entry columns: entries with 2 and 3 models give 5,
        // then five thresholds and five flags.
        uint32_t m = 0;
        for (const ZnTestEntry & e : d.entries)
            m += uint32_t(e.models.size());
        w.Put(uint32_t(d.entries.size()));
        w.Put(m);
        for (const ZnTestEntry & e : d.entries) w.Put(e.fadeClass);
        for (const ZnTestEntry & e : d.entries) w.Put(e.radius);
        for (const ZnTestEntry & e : d.entries) w.Put(e.exclusion);
        for (const ZnTestEntry & e : d.entries) w.Put(e.density);
        for (const ZnTestEntry & e : d.entries) w.Put(e.scaleVariation);
        for (const ZnTestEntry & e : d.entries) w.Put(e.distribution);
        for (const ZnTestEntry & e : d.entries) w.Put(uint32_t(e.models.size()));
        for (const ZnTestEntry & e : d.entries)
            for (const ZnTestModel & model : e.models) w.Put(model.threshold);
        for (const ZnTestEntry & e : d.entries)
            for (const ZnTestModel & model : e.models) w.Put(model.flags);
    }
    w.End(at);
    at = w.Begin(2);
    // The count is one byte, so 256 names would write 0 with all their indices still following.
    w.Put(uint8_t(content.clusterNames.size()));
    for (uint32_t index : content.clusterNames)
        w.Put(index);
    // The first code of a pair takes the low four bits, and missing codes count as 0: three names
    // with codes 1, 2, 3 give 0x21, 0x03. A code above 15 would spill out of its half.
    for (size_t i = 0; i < content.clusterNames.size(); i += 2) {
        const uint8_t low = i < content.clusterCodes.size() ? content.clusterCodes[i] : 0;
        const uint8_t high = i + 1 < content.clusterCodes.size() ? content.clusterCodes[i + 1] : 0;
        w.Put(uint8_t(low | high << 4));
    }
    w.End(at);
    at = w.Begin(3);
    w.Put(uint32_t(content.zones.size()));
    // The default of 4 covers just the zone count; the zone records written below lie beyond it.
    if (!raw)
        w.SetLength(at, content.zonesLength);
    for (const ZnTestZone & z : content.zones) {
        w.Put(z.definition);
        w.Put(z.seed);
        if (raw)
            w.Put(z.altitudeCode);
        else
            w.Put(z.altitude);
        w.Put(uint32_t(z.vertices.size()));
        for (const Vec2 & v : z.vertices)
            w.Put(v);
        if (!raw) {
            w.Put(z.offset);
            w.Put(z.cells);
        }
    }
    // The bloated form skips End here, which would overwrite the length set above.
    if (raw) {
        w.End(at);
    } else {
        at = w.Begin(4);
        w.bytes.insert(w.bytes.end(), content.coverage.begin(), content.coverage.end());
        w.End(at);
    }
    w.End(w.Begin(255));
    return w.bytes;
}

// Names for a dependency list: "m0", "m1", ... each ended by a zero, then an empty one.
inline std::wstring ZnTestNames(uint32_t count) {
    std::wstring names;
    for (uint32_t i = 0; i < count; ++i)
        names += L"m" + std::to_wstring(i) + L'\0';
    // A count of 2 gives m0, zero, m1, zero, zero; a count of 0 gives a lone zero.
    return names + L'\0';
}
