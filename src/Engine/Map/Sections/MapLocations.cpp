/*
 * Reads the two lists of oriented points from the bloated body, and converts the compact stripped
 * body into that form. Both bodies open with the same eight bytes of signature and version,
 * followed by tagged chunks up to an end tag. LocLoad takes what LocBloat writes: the tag is the
 * index of the list, and the records are copied whole into MapLocation.
 */
#include "Engine/Map/Sections/MapLocations.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/PathReader.h"

namespace IMapLocations {
namespace {

constexpr uint32_t SIGNATURE = 0x090923F8;
constexpr uint32_t VERSION = 0;
constexpr uint32_t TAG_END = 255;
// x 4, y 4, angle code 1, value code 2.
constexpr size_t   STRIPPED_RECORD = 11;
// Angle codes in steps of 2 pi / 256; value codes scaled to 0..65534.
constexpr float    ANGLE_STEP = 0.024543693f;
constexpr float    VALUE_STEP = 0.99998474f;

bool HeaderOk(IPath::Reader * r) {
    uint32_t signature = 0, version = 1;
    return r->Get(&signature) && r->Get(&version) && signature == SIGNATURE && version == VERSION;
}

// Appends the value's bytes as they lie in memory.
template <typename T> void Put(TArray<uint8_t> * out, T value) {
    out->Append(reinterpret_cast<const uint8_t *>(&value), sizeof value);
}

} // namespace
} // namespace IMapLocations

MapLocations * LocCreate() {
    return new MapLocations;
}

MapLocations * LocLoad(size_t size, const uint8_t * body) {
    using namespace IMapLocations;
    IPath::Reader r{body, body + (body ? size : 0), MAP_VARIANT_BLOATED};
    if (!body || !HeaderOk(&r))
        return nullptr;
    auto * locations = new MapLocations;
    for (;;) {
        uint32_t tag = 0, length = 0;
        // Only the end tag leads to success. Leaving the loop in any other way frees the object
        // and returns null.
        if (!MsChunkReadNextTag(MAP_VARIANT_BLOATED, &r.at, r.end, &tag, &length) || (tag != 0 && tag != 1 && tag != TAG_END))
            break;
        if (tag == TAG_END)
            return locations;
        // Reads are confined to this chunk, while `r` moves past all of it, so spare bytes after
        // the records are skipped.
        IPath::Reader in{r.at, r.at + length, MAP_VARIANT_BLOATED};
        r.at += length;
        uint16_t count = 0;
        if (!in.Get(&count) || size_t(count) * sizeof(MapLocation) > in.Left())
            break;
        std::vector<MapLocation> & list = locations->lists[tag];
        // A tag may occur more than once; its records then join the same list.
        list.reserve(list.size() + count);
        for (uint32_t i = 0; i < count; ++i) {
            MapLocation location{};
            in.Get(&location);
            list.push_back(location);
        }
        list.shrink_to_fit();
    }
    LocDestroy(locations);
    return nullptr;
}

void LocDestroy(MapLocations * locations) {
    ASSERT(locations);
    delete locations;
}

// Output is appended as the input is read, so a false result can leave part of a body in `out`.
bool LocBloat(size_t size, const uint8_t * body, TArray<uint8_t> * out) {
    using namespace IMapLocations;
    ASSERT(out);
    IPath::Reader r{body, body + (body ? size : 0), MAP_VARIANT_STRIPPED};
    if (!body || !HeaderOk(&r))
        return false;
    out->Append(body, 8);
    for (;;) {
        uint8_t tag = 0;
        // A stripped chunk has a one-byte tag and no length, so an unknown tag cannot be skipped
        // and ends the conversion.
        if (!r.Get(&tag) || (tag != 0 && tag != 1 && tag != TAG_END))
            return false;
        size_t lengthAt = 0;
        // The length is not known yet; `lengthAt` is kept for MsChunkEndWrite, called once the
        // records are out. The end tag returns without that call.
        MsChunkBeginWrite(MAP_VARIANT_BLOATED, tag, 0, &lengthAt, out);
        if (tag == TAG_END)
            return true;
        uint16_t count = 0;
        // Covers every read in the loop below, which is why their results are not tested. Each
        // record grows from 11 to 16 bytes.
        if (!r.Get(&count) || size_t(count) * STRIPPED_RECORD > r.Left())
            return false;
        Put(out, count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t x = 0, y = 0;
            uint8_t angle = 0;
            uint16_t value = 0;
            r.Get(&x), r.Get(&y), r.Get(&angle), r.Get(&value);
            // The coordinates are float bits already.
            Put(out, x);
            Put(out, y);
            // Code 64 becomes about 1.5708, a quarter turn.
            Put(out, float(angle) * ANGLE_STEP);
            Put(out, float(value) * VALUE_STEP);
        }
        MsChunkEndWrite(MAP_VARIANT_BLOATED, lengthAt, out);
    }
}
