// Bloated "Path" section bodies written field by field for the path tests, and the small maps
// they hold.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/PathData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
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

// Trapezoids in slabs from the bottom up (each slab's left to right), found by a chain of vertex
// nodes at the slab boundaries and, in each slab, segment nodes on the trapezoids' sides.
inline MapPlan Slabs(std::vector<Trap> traps, const std::vector<std::vector<uint32_t>> & slabs) {
    MapPlan m;
    m.trapezoids = std::move(traps);
    std::vector<uint32_t> slabRoot;
    for (const std::vector<uint32_t> & slab : slabs) {
        slabRoot.push_back(uint32_t(m.segments.size()));
        for (size_t k = 0; k < slab.size(); ++k) {
            const Trap & t = m.trapezoids[slab[k]];
            const uint32_t p = uint32_t(m.points.size()), s = uint32_t(m.segments.size());
            m.points.insert(m.points.end(), {{t.bottomXLeft, t.bottomY}, {t.topXLeft, t.topY},
                                             {t.bottomXRight, t.bottomY}, {t.topXRight, t.topY}});
            m.leaves.push_back(slab[k]);
            const uint32_t leaf = LEAF | uint32_t(m.leaves.size() - 1);
            // Right of the left side: on to the right side; left of that: the trapezoid.
            m.segments.push_back({p, p + 1, s + 1, NONE});
            m.segments.push_back({p + 2, p + 3, k + 1 < slab.size() ? s + 2 : NONE, leaf});
        }
    }
    const uint32_t n = uint32_t(slabs.size());
    m.rootKind = n > 1 ? 1 : 0;
    for (uint32_t k = 0; k + 1 < n; ++k) {
        m.points.push_back({-1e6f, m.trapezoids[slabs[k][0]].topY});
        m.vertices.push_back({uint32_t(m.points.size() - 1), k + 2 < n ? VERTEX | (k + 1) : slabRoot[k + 1],
                              slabRoot[k]});
    }
    return m;
}

inline MapPlan Stack(std::vector<Trap> traps) {
    std::vector<std::vector<uint32_t>> slabs;
    for (uint32_t i = 0; i < traps.size(); ++i)
        slabs.push_back({i});
    return Slabs(std::move(traps), slabs);
}

inline Trap Box(float x0, float x1, float y0, float y1) {
    return {{NONE, NONE}, {NONE, NONE}, WALL, WALL, y1, y0, x0, x1, x0, x1};
}

// The box lowerX0..lowerX1 by 0..50 with the box upperX0..upperX1 by 50..100 on it.
inline MapPlan OnTop(float lowerX0, float lowerX1, float upperX0, float upperX1) {
    Trap lower = Box(lowerX0, lowerX1, 0, 50), upper = Box(upperX0, upperX1, 50, 100);
    lower.above[0] = 1;
    upper.below[0] = 0;
    return Stack({lower, upper});
}

// A path object loaded from a plan's body; null when it does not load.
struct LoadedPlan {
    IPath::PathObject * object;
    explicit LoadedPlan(const Plan & plan) {
        const Bytes body = Body(plan);
        const uint32_t guid[4] = {};
        object = PathLoad(guid, body.size(), body.data(), nullptr);
    }
    ~LoadedPlan() {
        if (object)
            PathDestroy(object);
    }
};

inline Plan One(MapPlan m) {
    Plan s;
    s.maps = {std::move(m)};
    return s;
}

struct Way {
    float    x, y;
    uint32_t plane;
};

// The point lies on the trapezoid or its outline, within 1e-3.
inline bool Covers(const IPath::Trapezoid & t, const PathPoint & p) {
    constexpr float SLACK = 1e-3f;
    if (p.y < t.bottom.y - SLACK || p.y > t.top.y + SLACK)
        return false;
    const float f = t.top.y > t.bottom.y ? (p.y - t.bottom.y) / (t.top.y - t.bottom.y) : 0.0f;
    const float left = t.bottom.xLeft + f * (t.top.xLeft - t.bottom.xLeft);
    const float right = t.bottom.xRight + f * (t.top.xRight - t.bottom.xRight);
    return p.x >= left - SLACK && p.x <= right + SLACK;
}

// The way points are those expected (within 1e-3), each with a trapezoid of its plane that,
// with `onTrapezoid`, covers it.
inline void ExpectWay(const IPath::PathObject * object, const PathPoint * points, uint32_t count,
                      const std::vector<Way> & way, const char * what, bool onTrapezoid = true) {
    ASSERT_EQ(count, way.size()) << what;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_NEAR(points[i].x, way[i].x, 1e-3) << what << " " << i;
        EXPECT_NEAR(points[i].y, way[i].y, 1e-3) << what << " " << i;
        EXPECT_EQ(points[i].plane, way[i].plane) << what << " " << i;
        const IPath::Trapezoid * t = PathTrapezoidOf(object, points[i]);
        ASSERT_NE(t, nullptr) << what << " " << i;
        if (onTrapezoid) {
            EXPECT_TRUE(Covers(*t, points[i])) << what << " " << i;
        }
    }
}

} // namespace PathTest
