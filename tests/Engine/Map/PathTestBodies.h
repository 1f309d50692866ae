// Bloated "Path" section bodies written field by field for the path tests, and the small maps
// they hold.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace PathTest {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t NONE = 0xFFFFFFFF;
constexpr uint16_t WALL = 0xFFFF;
constexpr uint32_t VERTEX = 0x40000000, LEAF = 0x80000000;

struct Trap {
    uint32_t above[2], below[2];
    uint16_t left = WALL, right = WALL;
    float    topY, bottomY, topXLeft, topXRight, bottomXLeft, bottomXRight;
};

struct PortalRecord {
    uint16_t length, first, otherMap, tag;
    uint8_t  flags;
};

struct MapPlan {
    std::vector<Vec2>                    seeds;
    std::vector<Vec2>                    points;
    std::vector<Trap>                    trapezoids;
    uint8_t                              rootKind = 1;
    std::vector<std::array<uint32_t, 4>> segments;  // point A, point B, child right, child left
    std::vector<std::array<uint32_t, 3>> vertices;  // point, child above, child below
    std::vector<uint32_t>                leaves;
    std::vector<uint32_t>                list;
    std::vector<PortalRecord>            portals;
    std::array<int32_t, 8>               countChange{};  // added to the counts sub-chunk 0 states
};

struct Obstacles {
    uint16_t                              columns = 0, rows = 0;
    std::vector<std::pair<uint8_t, uint16_t>> cells;
    std::vector<std::array<float, 3>>     entries;
};

struct Plan {
    uint32_t              build = 7;
    std::vector<MapPlan>  maps;
    std::vector<uint16_t> props;
    Obstacles             obstacles;
    uint32_t              stored = 0;
    uint8_t               mismatch = 0;
};

template <typename T> void Put(Bytes * out, T value) {
    const size_t at = out->size();
    out->resize(at + sizeof value);
    std::memcpy(out->data() + at, &value, sizeof value);
}

inline void Chunk(Bytes * out, uint8_t tag, const Bytes & payload) {
    out->push_back(tag);
    Put(out, uint32_t(payload.size()));
    out->insert(out->end(), payload.begin(), payload.end());
}

inline Bytes PathMapChunks(const MapPlan & m) {
    Bytes out, p;
    const uint32_t counts[8] = {uint32_t(m.seeds.size()),    uint32_t(m.points.size()),   uint32_t(m.trapezoids.size()),
                                uint32_t(m.segments.size()), uint32_t(m.vertices.size()), uint32_t(m.leaves.size()),
                                uint32_t(m.portals.size()),  uint32_t(m.list.size())};
    for (int i = 0; i < 8; ++i)
        Put(&p, uint32_t(counts[i] + m.countChange[i]));
    Chunk(&out, 0, p);
    const auto points = [](const std::vector<Vec2> & list) {
        Bytes b;
        for (Vec2 v : list)
            Put(&b, v.x), Put(&b, v.y);
        return b;
    };
    Chunk(&out, 11, points(m.seeds));
    Chunk(&out, 1, points(m.points));
    p.clear();
    for (const Trap & t : m.trapezoids) {
        for (uint32_t n : {t.above[0], t.above[1], t.below[0], t.below[1]})
            Put(&p, n);
        Put(&p, t.left), Put(&p, t.right);
        for (float f : {t.topY, t.bottomY, t.topXLeft, t.topXRight, t.bottomXLeft, t.bottomXRight})
            Put(&p, f);
    }
    Chunk(&out, 2, p);
    Chunk(&out, 3, {m.rootKind});
    p.clear();
    for (const auto & s : m.segments)
        for (uint32_t w : s)
            Put(&p, w);
    Chunk(&out, 4, p);
    p.clear();
    for (const auto & v : m.vertices)
        for (uint32_t w : v)
            Put(&p, w);
    Chunk(&out, 5, p);
    p.clear();
    for (uint32_t w : m.leaves)
        Put(&p, w);
    Chunk(&out, 6, p);
    p.clear();
    for (uint32_t w : m.list)
        Put(&p, w);
    Chunk(&out, 10, p);
    p.clear();
    for (const PortalRecord & r : m.portals)
        Put(&p, r.length), Put(&p, r.first), Put(&p, r.otherMap), Put(&p, r.tag), Put(&p, r.flags);
    Chunk(&out, 9, p);
    return out;
}

inline Bytes Body(const Plan & s) {
    Bytes out;
    for (uint32_t w : {0xEEFE704Cu, 12u, s.build})
        Put(&out, w);
    Bytes p;
    Put(&p, uint16_t(1)), Put(&p, 0.0f), Put(&p, 0.0f);
    Chunk(&out, 7, p);
    p.clear();
    Put(&p, uint32_t(s.maps.size()));
    for (const MapPlan & m : s.maps) {
        const Bytes chunks = PathMapChunks(m);
        p.insert(p.end(), chunks.begin(), chunks.end());
    }
    Chunk(&out, 8, p);
    p.clear();
    Put(&p, uint16_t(s.props.size()));
    for (uint16_t prop : s.props)
        Put(&p, prop);
    Chunk(&out, 12, p);
    p.clear();
    Put(&p, s.obstacles.columns), Put(&p, s.obstacles.rows), Put(&p, uint16_t(s.obstacles.entries.size()));
    for (const auto & [count, first] : s.obstacles.cells)
        Put(&p, count), Put(&p, first);
    for (const auto & e : s.obstacles.entries)
        for (float f : e)
            Put(&p, f);
    Chunk(&out, 13, p);
    p.clear();
    Put(&p, s.stored), Put(&p, s.mismatch);
    Chunk(&out, 14, p);
    Chunk(&out, 255, {});
    return out;
}

// The square 0..100 a side from the origin, cut at y = 50 into a lower trapezoid 0 and an upper
// one 1; its sides are segment nodes, the cut and the square's top and bottom vertex nodes.
inline MapPlan Square(float x0 = 0.0f) {
    MapPlan m;
    m.points = {{x0, 0}, {x0, 100}, {x0 + 100, 0}, {x0 + 100, 100}, {x0, 50}};
    m.trapezoids = {{{1, NONE}, {NONE, NONE}, WALL, WALL, 50, 0, x0, x0 + 100, x0, x0 + 100},
                    {{NONE, NONE}, {0, NONE}, WALL, WALL, 100, 50, x0, x0 + 100, x0, x0 + 100}};
    m.rootKind = 1;
    m.vertices = {{1, NONE, VERTEX | 1}, {0, 0, NONE}, {4, LEAF | 1, LEAF | 0}};
    m.segments = {{0, 1, 1, NONE}, {2, 3, NONE, VERTEX | 2}};
    m.leaves = {0, 1};
    return m;
}

// The ground square and a second square (a bridge deck beside it from x = 200) joined by a
// pair of portals on the ground's right side and the deck's left side.
inline Plan Bridge() {
    Plan s;
    s.maps = {Square(), Square(200)};
    s.maps[0].trapezoids[0].right = 0;
    s.maps[0].list = {0};
    s.maps[0].portals = {{1, 0, 1, 5, 0}};
    s.maps[1].trapezoids[0].left = 0;
    s.maps[1].list = {0};
    s.maps[1].portals = {{1, 0, 0, 5, 4}};
    s.props = {0, 3};
    return s;
}

} // namespace PathTest
