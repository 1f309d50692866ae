// Damaged Path bodies, each ending at a no-access page: the import fails cleanly, or the map it
// makes answers every location and route query, never an assertion, a hang or a read past the body.
#include "Engine/Map/PathData.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "PathTestBodies.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace PathTest;

namespace {

constexpr uint32_t SEED = 0x70617468;
constexpr int      CASES = 5000;

// A child of some node turned to another node of the map, a cycle now and then.
void Relink(std::mt19937 & rng, MapPlan * m) {
    const uint32_t refs[] = {uint32_t(rng() % 3), VERTEX | uint32_t(rng() % 3), LEAF | uint32_t(rng() % 3), NONE};
    const uint32_t to = refs[rng() % 4];
    if (rng() % 2 && !m->segments.empty())
        m->segments[rng() % m->segments.size()][2 + rng() % 2] = to;
    else if (!m->vertices.empty())
        m->vertices[rng() % m->vertices.size()][1 + rng() % 2] = to;
}

Bytes Damaged(std::mt19937 & rng) {
    Plan plan = Bridge();
    plan.obstacles = {2, 1, {{1, 0}, {0, 1}}, {{50, 25, 10}}};
    switch (rng() % 3) {
    case 0:
        Relink(rng, &plan.maps[rng() % 2]);
        break;
    case 1:
        plan.maps[rng() % 2].countChange[rng() % 8] = int32_t(rng() % 5) - 2;
        break;
    default:
        break;
    }
    Bytes body = Body(plan);
    const uint32_t words[] = {0, 1, 2, 3, NONE, VERTEX, VERTEX | 2, LEAF | 1, 0xFFFF, 0x7FFFFFFF};
    for (uint32_t n = 1 + rng() % 3; n-- > 0;) {
        const size_t at = rng() % body.size();
        switch (rng() % 5) {
        case 0:
            body[at] ^= uint8_t(1 + rng() % 255);
            break;
        case 1:
            if (at + 4 <= body.size()) {
                const uint32_t w = words[rng() % std::size(words)];
                std::memcpy(&body[at & ~size_t(3)], &w, 4);
            }
            break;
        case 2:
            body.resize(at);  // a cut sub-chunk
            break;
        case 3:
            body.erase(body.begin() + long(at), body.begin() + long(std::min(body.size(), at + 1 + rng() % 12)));
            break;
        default:
            body.insert(body.begin() + long(at), size_t(1 + rng() % 8), uint8_t(rng()));
            break;
        }
        if (body.empty())
            break;
    }
    return body;
}

// Loads `cases` bodies that `damage` makes, each ending at a no-access page, and asks `query` of
// every object that loads; how many loaded.
int LoadDamaged(int cases, Bytes (*damage)(std::mt19937 &), const std::function<void(IPath::PathObject *)> & query) {
    std::mt19937 rng(SEED);
    CTestLogLines quiet(true);
    int loaded = 0;
    for (int i = 0; i < cases; ++i) {
        const Bytes body = damage(rng);
        CGuarded copy(body);
        const uint32_t guid[4] = {};
        IPath::PathObject * object = PathLoad(guid, body.size(), copy.Data(), nullptr);
        if (!object)
            continue;
        ++loaded;
        query(object);
        PathDestroy(object);
    }
    return loaded;
}

} // namespace

TEST(PathMutation, DamagedBodies) {
    const int loaded = LoadDamaged(CASES, Damaged, [](IPath::PathObject * object) {
        const uint32_t planes = uint32_t(object->set.pathMaps.size()) + 1;
        for (uint32_t plane = 0; plane < planes; ++plane) {
            for (float x = -80; x <= 380; x += 20) {
                for (float y = -80; y <= 180; y += 20) {
                    const PathPoint p = {x, y, plane, 0};
                    PathPoint out;
                    PathLocate(object, p, &out);
                    PathIsPointInside(object, {-1024, -1024, 1024, 1024}, p);
                }
            }
        }
        // Routes between the corners of the bodies' squares and beyond, on every plane.
        const float spots[][2] = {{10, 10}, {90, 90}, {210, 10}, {290, 90}, {-40, 50}, {340, 50}, {150, 50}};
        for (uint32_t from = 0; from < planes; ++from) {
            for (uint32_t to = 0; to < planes; ++to) {
                for (const auto & a : spots) {
                    for (const auto & b : spots) {
                        PathPoint way[4];
                        uint32_t count = 0;
                        PathFindRoute(object, {a[0], a[1], from, 0}, {b[0], b[1], to, 0}, 1000, 4, &count, way);
                        EXPECT_LE(count, 4u);
                        // Moves toward b, single steps and slides.
                        const Vec2 d = {b[0] - a[0], b[1] - a[1]};
                        const float length = std::hypot(d.x, d.y);
                        if (length > 0) {
                            PathTraceMove(object, {a[0], a[1], from, 0}, {d.x / length, d.y / length}, length,
                                          (from + to) % 2 == 0, 4, &count, way);
                            EXPECT_LE(count, 4u);
                        }
                    }
                }
            }
        }
    });
    std::printf("path mutation seed %#x: %d of %d damaged bodies loaded\n", SEED, loaded, CASES);
    EXPECT_GT(loaded, 0);
}

namespace {

constexpr int OBSTACLE_CASES = 2000;

// A grid of 3 by 2 cells over 0..3072 by 0..2048 with three circles, one of them in two cells;
// then its cells' pairs, its sizes, its entry count or its bytes damaged.
Bytes DamagedObstacles(std::mt19937 & rng) {
    Plan plan = Bridge();
    Obstacles & o = plan.obstacles;
    o = {3, 2, {{1, 0}, {2, 1}, {0, 3}, {0, 3}, {0, 3}, {0, 3}}, {{500, 1500, 40}, {1000, 1500, 30}, {1100, 1500, 30}}};
    const uint16_t sizes[] = {0, 1, 2, 3, 255, 256, 4096, 65535};
    for (uint32_t n = 1 + rng() % 3; n-- > 0;) {
        switch (rng() % 5) {
        case 0:
            if (!o.cells.empty())
                o.cells[rng() % o.cells.size()] = {uint8_t(rng()), uint16_t(rng() % 2 ? rng() % 8 : rng())};
            break;
        case 1:
            (rng() % 2 ? o.columns : o.rows) = sizes[rng() % std::size(sizes)];
            break;
        case 2:
            if (rng() % 2)
                o.cells.resize(rng() % 9);
            else
                o.entries.resize(rng() % 6, {float(rng() % 4000), float(rng() % 3000), float(rng() % 600)});
            break;
        default:
            break;
        }
    }
    Bytes body = Body(plan);
    // The sub-chunk's entry count, or a byte of its payload, against the bytes that follow.
    const size_t payload = 6 + o.cells.size() * 3 + o.entries.size() * 12;
    size_t at = 0;
    for (size_t i = 0; i + 5 <= body.size(); ++i) {
        uint32_t length;
        std::memcpy(&length, &body[i + 1], 4);
        if (body[i] == 13 && length == payload)
            at = i + 5;
    }
    if (at && rng() % 2) {
        if (rng() % 2) {
            const uint16_t count = sizes[rng() % std::size(sizes)];
            std::memcpy(&body[at + 4], &count, 2);
        } else {
            body[at + rng() % payload] ^= uint8_t(1 + rng() % 255);
        }
    }
    return body;
}

} // namespace

// Damaged obstacle grids: the import fails cleanly, or the point test and the sweep answer over
// the map and beyond it, within its cells only.
TEST(PathMutation, DamagedObstacles) {
    const int loaded = LoadDamaged(OBSTACLE_CASES, DamagedObstacles, [](IPath::PathObject * object) {
        for (const RectF & map : {RectF{0, 0, 3072, 2048}, RectF{-5000, -5000, 5000, 5000}}) {
            for (float x = -600; x <= 3600; x += 300) {
                for (float y = -600; y <= 2600; y += 300) {
                    PathIsPointInside(object, map, {x, y, 0, 0});
                    for (const Vec2 d : {Vec2{700, 0}, Vec2{-300, 400}, Vec2{0, -900}}) {
                        Vec2 centre;
                        float radius;
                        const float f = PathSweepObstacles(object, map, {x, y}, d, 20, map, &centre, &radius);
                        EXPECT_TRUE(f >= 0) << f;
                    }
                }
            }
        }
    });
    std::printf("obstacle mutation seed %#x: %d of %d damaged grids loaded\n", SEED, loaded, OBSTACLE_CASES);
    EXPECT_GT(loaded, 0);
}
