// Environment section bodies built field by field: pools of entries, the base, regions, tags and
// polygons, each part in the order the section stores it.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/Env.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace EnvTest {

using Bytes = std::vector<uint8_t>;
using Indices = std::array<uint16_t, 8>;
// As a name index it means no texture; as a tag's target it means the base.
constexpr uint16_t NONE = 0xFFFF;

// Appends the bytes as they lie in memory, so numbers keep the host's byte order.
inline void Put(Bytes * b, const void * p, size_t n) {
    const auto * c = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; ++i)
        b->push_back(c[i]);
}
// The argument's type sets the width written, so callers must cast: a bare size() would write
// eight bytes on a 64-bit build where the section has two.
template <typename T> void Put(Bytes * b, T v) {
    Put(b, &v, sizeof v);
}

// 10 bytes: fields are put one at a time because a struct copy would bring padding before the
// altitude.
inline Bytes Cloud(uint8_t opacity, uint8_t fade, uint32_t altitude, uint8_t tiling, uint8_t scroll, uint16_t name) {
    Bytes e{opacity, fade};
    Put(&e, altitude);
    e.push_back(tiling);
    e.push_back(scroll);
    Put(&e, name);
    return e;
}
inline Bytes PostProc(uint8_t scalar, uint8_t p1, uint8_t p2, uint8_t b, uint8_t g, uint8_t r) {
    return {scalar, p1, p2, b, g, r};
}
// 19 bytes, colour first with blue lowest: 16, 32, 64 is sent to the device as 0xFF402010 once
// alpha is added.
inline Bytes Fog(uint8_t b, uint8_t g, uint8_t r, uint32_t start, uint32_t end, int32_t rangeStart, int32_t rangeEnd) {
    Bytes e{b, g, r};
    Put(&e, start);
    Put(&e, end);
    Put(&e, rangeStart);
    Put(&e, rangeEnd);
    return e;
}
inline Bytes Lighting(std::array<uint8_t, 3> second, uint8_t secondIntensity, std::array<uint8_t, 3> sun,
                      uint8_t sunIntensity) {
    return {second[0], second[1], second[2], secondIntensity, sun[0], sun[1], sun[2], sunIntensity};
}
inline Bytes Name(uint16_t name) {
    Bytes e;
    Put(&e, name);
    return e;
}
// 16 bytes with the haze byte; a 15-byte pool drops it.
inline Bytes Sky(uint8_t scale, std::array<uint16_t, 3> layers, uint16_t sun, uint8_t haze, uint16_t scroll1,
                 uint16_t scroll2, uint8_t sunSize, uint8_t hazeOffset) {
    Bytes e{scale};
    for (uint16_t layer : layers)
        Put(&e, layer);
    Put(&e, sun);
    e.push_back(haze);
    Put(&e, scroll1);
    Put(&e, scroll2);
    e.push_back(sunSize);
    // Must stay last: Build() shortens an entry to 15 bytes by cutting its end, which loses this
    // byte alone.
    e.push_back(hazeOffset);
    return e;
}
// 57 bytes: 1 for the mode, 4 and 4, nine floats in 36, two colours in 8, then the names at 53 and
// 55. The mutation test writes to those offsets, so a change of layout must be carried over there.
inline Bytes Water(uint8_t mode, uint32_t flags, float level, std::array<float, 9> parameters,
                   std::array<uint8_t, 4> c1, std::array<uint8_t, 4> c2, uint16_t base, uint16_t bump) {
    Bytes e{mode};
    Put(&e, flags);
    Put(&e, level);
    for (float p : parameters)
        Put(&e, p);
    Put(&e, c1.data(), 4);
    Put(&e, c2.data(), 4);
    Put(&e, base);
    Put(&e, bump);
    return e;
}
inline Bytes Wind(uint8_t azimuth, uint8_t elevation, uint8_t turbulence, uint8_t speed) {
    return {azimuth, elevation, turbulence, speed};
}

// Each index picks an entry from the pool at the same position, so indices[2] is the fog. Stored
// as 32 bytes.
struct Region {
    Indices  indices;
    int32_t  x, y;
    uint32_t inner, outer;
};
struct Tag {
    uint16_t id, target;
    uint8_t  flags;
};
// Refers to its region by index, and several polygons may name the same one. The point count is
// stored in one byte, so 255 is the most it can hold.
struct Polygon {
    uint16_t          region;
    std::vector<Vec2> points;
};

struct Body {
    uint32_t             version = 0x10;
    std::vector<Bytes>   pools[8];
    // Zeros, so the base takes entry 0 of every pool, the one the constructor adds.
    Indices              base{};
    uint8_t              sun = 32;  // pi / 4
    std::vector<Region>  regions;
    std::vector<Tag>     tags;
    bool                 polygonChunk = false;
    std::vector<Polygon> polygons;
    bool                 end = true;

    // One entry in each pool: entry 0 of every group.
    Body() {
        pools[0] = {Cloud(128, 64, 1800, 16, 32, 0)};
        pools[1] = {PostProc(64, 128, 192, 10, 20, 30)};
        pools[2] = {Fog(1, 2, 3, 1000, 9000, -500, -700)};
        pools[3] = {Lighting({40, 50, 60}, 128, {70, 80, 90}, 192)};
        pools[4] = {Name(NONE)};
        pools[5] = {Sky(128, {1, NONE, NONE}, 0, 64, 49152, 16384, 32, 128)};
        pools[6] = {Water(2, 0xFF, -25.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4}, {5, 6, 7, 8}, 1, NONE)};
        pools[7] = {Wind(64, 32, 0, 2)};
    }

    // Each chunk opens with its number: 0 to 7 for the pools, 8 the base, 9 regions, 11 tags, 12
    // polygons and 255 the end. Counts come from the vectors, so they match what follows as long
    // as they fit their width.
    Bytes Build() const {
        Bytes b;
        Put(&b, ENV_SECTION_SIGNATURE);
        Put(&b, version);
        for (uint8_t pool = 0; pool < 8; ++pool) {
            b.push_back(pool);
            Put(&b, uint16_t(pools[pool].size()));
            // Version 0x10 has a zero upper half and cuts sky entries to 15 bytes; 0x00010010
            // shifts to 1 and keeps all 16.
            for (const Bytes & entry : pools[pool])
                Put(&b, entry.data(), pool == 5 && !(version >> 16) ? 15 : entry.size());
        }
        b.push_back(8);
        Put(&b, base.data(), 16);
        b.push_back(sun);
        b.push_back(9);
        Put(&b, uint16_t(regions.size()));
        for (const Region & r : regions) {
            Put(&b, r.indices.data(), 16);
            Put(&b, r.x);
            Put(&b, r.y);
            Put(&b, r.inner);
            Put(&b, r.outer);
        }
        b.push_back(11);
        Put(&b, uint16_t(tags.size()));
        for (const Tag & t : tags) {
            Put(&b, t.id);
            Put(&b, t.target);
            b.push_back(t.flags);
        }
        // Without the flag not even the chunk's number is written, unlike a chunk that is present
        // with a count of zero.
        if (polygonChunk) {
            b.push_back(12);
            Put(&b, uint16_t(polygons.size()));
            for (const Polygon & p : polygons) {
                b.push_back(uint8_t(p.points.size()));
                Put(&b, p.region);
                for (const Vec2 & v : p.points) {
                    Put(&b, v.x);
                    Put(&b, v.y);
                }
            }
        }
        if (end)
            b.push_back(255);
        return b;
    }
};

// The names the bodies' indices refer to.
constexpr wchar_t NAMES[] = L"layer\0water\0night\0";

} // namespace EnvTest
