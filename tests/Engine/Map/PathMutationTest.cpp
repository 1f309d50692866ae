// Damaged Path bodies, each ending at a no-access page: the import fails cleanly, or the map it
// makes answers every location and route query, never an assertion, a hang or a read past the body.
#include "Engine/Map/PathData.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "PathTestBodies.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <random>

using namespace PathTest;

namespace {

// std::mt19937 gives the same sequence for the same seed on every platform, so a failing case
// comes back when the test is run again with the same build.
constexpr uint32_t SEED = 0x70617468;
constexpr int      CASES = 5000;

// A child of some node turned to another node of the map, a cycle now and then.
void Relink(std::mt19937 & rng, MapPlan * m) {
    const uint32_t refs[] = {uint32_t(rng() % 3), VERTEX | uint32_t(rng() % 3), LEAF | uint32_t(rng() % 3), NONE};
    const uint32_t to = refs[rng() % 4];
    // Children sit at index 2 and 3 of a segment, after its two points, and at 1 and 2 of a
    // vertex, after its one point. A segment pick on a map without segments falls through to the
    // vertices.
    if (rng() % 2 && !m->segments.empty())
        m->segments[rng() % m->segments.size()][2 + rng() % 2] = to;
    else if (!m->vertices.empty())
        m->vertices[rng() % m->vertices.size()][1 + rng() % 2] = to;
}

// Damage comes in two stages: at most one change to the plan, which Body still writes out in good
// form, then one to three edits of the raw bytes. The first reaches the checks on links and
// counts, the second the reader itself.
Bytes Damaged(std::mt19937 & rng) {
    Plan plan = Bridge();
    plan.obstacles = {2, 1, {{1, 0}, {0, 1}}, {{50, 25, 10}}};
    switch (rng() % 3) {
    case 0:
        Relink(rng, &plan.maps[rng() % 2]);
        break;
    case 1:
        // The change is -2 to 2, so one draw in five leaves the count as it was.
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
            // The mask is never 0, so the byte always changes.
            body[at] ^= uint8_t(1 + rng() % 255);
            break;
        case 1:
            // The write starts at the offset rounded down to a multiple of 4, so this check is
            // enough: at = 7 writes bytes 4 to 7. An offset in the last three bytes changes
            // nothing.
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
        // A cut at 0 or an erase can empty the body, and the next pass would then take a remainder
        // by zero.
        if (body.empty())
            break;
    }
    return body;
}

} // namespace

TEST(PathMutation, DamagedBodies) {
    std::mt19937 rng(SEED);
    CTestLogLines quiet(true);
    int loaded = 0;
    for (int i = 0; i < CASES; ++i) {
        const Bytes body = Damaged(rng);
        CGuarded copy(body);
        const uint32_t guid[4] = {};
        IPath::PathObject * object = PathLoad(guid, body.size(), copy.Data(), nullptr);
        if (!object)
            continue;
        ++loaded;
        // One plane more than there are path maps, so the last one has no map behind it.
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
                    }
                }
            }
        }
        PathDestroy(object);
    }
    std::printf("path mutation seed %#x: %d of %d damaged bodies loaded\n", SEED, loaded, CASES);
    // Without this the test would pass if every body were refused and no query ever ran.
    EXPECT_GT(loaded, 0);
}
