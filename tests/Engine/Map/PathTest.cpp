// The Path section: import of hand-written bodies and their rejection, the bloat's checksum flag,
// the prop lookups, and point location directly and through the map's walkable-surface questions.
#include "Engine/Map/PathData.h"
#include "Client/CliPending.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "MapTestImages.h"
#include "PathTestBodies.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PathTest;

namespace {

constexpr uint32_t GUID[4] = {0x11, 0x22, 0x33, 0x44};

// The body is gone when the constructor returns, so every test that uses the object also relies on
// the import keeping no pointer into it. A refused body leaves object null. Do not copy a Loaded:
// both copies would destroy the same object.
struct Loaded {
    IPath::PathObject * object;
    explicit Loaded(const Plan & plan) {
        const Bytes body = Body(plan);
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        object = PathLoad(GUID, body.size(), body.data(), &progress);
    }
    ~Loaded() {
        if (object)
            PathDestroy(object);
    }
};

// The fourth field, reserved, is 0 here, which stands for no known trapezoid. PathLocate fills it
// with the global trapezoid index plus 1.
PathPoint At(float x, float y, uint32_t plane = 0) {
    return {x, y, plane, 0};
}

// The trapezoid's global index, -1 for none.
int Found(const IPath::Trapezoid * t) {
    return t ? int(t->index) : -1;
}

} // namespace

TEST(Path, CreatedSectionFindsNothing) {
    const Vec2 seed = {0, 0};
    IPath::PathObject * object = PathCreateEmpty(GUID, 1, &seed);
    PathPoint out;
    EXPECT_EQ(PathFindTrapezoid(object, At(0, 0)), nullptr);
    EXPECT_EQ(PathFindBufferTrapezoid(object, At(0, 0)), nullptr);
    // A failed location still writes the point out, with its coordinates unchanged and reserved at
    // 0, so a caller never reads an unset result.
    EXPECT_EQ(PathLocate(object, At(3, 4), &out), nullptr);
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(out.reserved, 0u);
    EXPECT_FALSE(PathIsPointInside(object, {-10, -10, 10, 10}, At(0, 0)));
    EXPECT_TRUE(PathHasMatchingData(object));
    PathDestroy(object);
}

TEST(Path, ImportsRecordsAndPairsPortals) {
    Loaded loaded(Bridge());
    ASSERT_NE(loaded.object, nullptr);
    const IPath::PathSet & set = loaded.object->set;
    ASSERT_EQ(set.pathMaps.size(), 2u);
    EXPECT_EQ(set.trapezoidCount, 4u);
    // The index runs on across the path maps: the ground has trapezoids 0 and 1, so the deck's
    // second one is 2 + 1 = 3.
    EXPECT_EQ(set.pathMaps[1].trapezoids[1].index, 3u);
    // Node ids start at 1 and also run on across the maps: the ground takes 1 to 7 and the deck
    // starts at 8.
    EXPECT_EQ(set.pathMaps[1].firstNodeId, 8u);  // after the ground's 7 nodes
    // The direction is the full step between the segment's points, not a unit vector.
    EXPECT_EQ(set.pathMaps[0].segmentNodes[0].direction.y, 100.0f);
    const IPath::Portal & ground = set.pathMaps[0].portals[0], & deck = set.pathMaps[1].portals[0];
    // 0 is a valid partner, the first portal in the other map's list, so a test for a missing
    // partner must compare with PATH_NONE and not with 0.
    EXPECT_EQ(ground.partner, 0u);
    EXPECT_EQ(deck.partner, 0u);
    EXPECT_EQ(deck.ownMap, 1u);
    EXPECT_EQ(deck.flags, PORTAL_FLAG_NO_ROUTE);
    EXPECT_EQ(loaded.object->disabled, (std::vector<uint32_t>{0, 0}));

    // A portal whose partner is never read stays a wall.
    Plan unpaired = Bridge();
    // Portals pair by equal tags. With the deck's tag changed alone, neither side finds the other,
    // yet the body still loads.
    unpaired.maps[1].portals[0].tag = 6;
    Loaded alone(unpaired);
    ASSERT_NE(alone.object, nullptr);
    EXPECT_EQ(alone.object->set.pathMaps[0].portals[0].partner, PATH_NONE);
    EXPECT_EQ(alone.object->set.pathMaps[1].portals[0].partner, PATH_NONE);
}

TEST(Path, PropTableAndPathMapSwitches) {
    Plan plan = Bridge();
    plan.maps = {Square(), Square(200), Square(400), Square(600), Square(800)};
    plan.props = {0, 7, 7, 9};  // path map 4 has no entry
    Loaded loaded(plan);
    ASSERT_NE(loaded.object, nullptr);
    struct Case {
        uint32_t plane;
        int32_t  prop, part;
    };
    // The part is the number of earlier path maps with the same prop: maps 1 and 2 both carry prop
    // 7 and get parts 0 and 1. The ground answers -1 for both values, while map 4, which is past
    // the end of the table, answers 0 for both and still returns true.
    for (const Case & c : {Case{0, -1, -1}, Case{1, 7, 0}, Case{2, 7, 1}, Case{3, 9, 0}, Case{4, 0, 0}}) {
        int32_t prop = 99, part = 99;
        EXPECT_TRUE(PathGetProp(loaded.object, c.plane, &prop, &part)) << c.plane;
        EXPECT_EQ(prop, c.prop) << c.plane;
        EXPECT_EQ(part, c.part) << c.plane;
    }
    EXPECT_EQ(PathFindPropPathMap(loaded.object, 7, 0), 1u);
    EXPECT_EQ(PathFindPropPathMap(loaded.object, 7, 1), 2u);
    EXPECT_EQ(PathFindPropPathMap(loaded.object, 9, 0), 3u);
    EXPECT_EQ(PathFindPropPathMap(loaded.object, 0, 0), 0u);
    // Four entries were written but three are kept, since the ground's entry is not part of the
    // table.
    EXPECT_EQ(loaded.object->set.propTable.size(), 3u);
    PathDisablePathMap(loaded.object, 2);
    EXPECT_EQ(loaded.object->disabled[2], 1u);
    PathEnablePathMap(loaded.object, 2);
    EXPECT_EQ(loaded.object->disabled[2], 0u);

    // A plane from a stale game message: logged, nothing found.
    CTestLogLines log(true);
    int32_t prop = 0, part = 0;
    // Plane 5 is the first one past the five path maps.
    EXPECT_FALSE(PathGetProp(loaded.object, 5, &prop, &part));
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], "1 PathGetProp: Map=5 (guid=00000011-00000022-00000033-00000044)");
    // rfind with start 0 only matches at the front of the line, so this checks the prefix and
    // leaves the rest of the line open.
    EXPECT_EQ(log.Lines()[1].rfind("1 PathGetProp: mission=", 0), 0u);
}

TEST(Path, ChecksumFlag) {
    // Only 0 means that the data matches; every other value counts as a mismatch, not just 1. A
    // mismatch does not stop the import.
    for (uint8_t flag : {0, 1, 2, 255}) {
        Plan plan = Bridge();
        plan.mismatch = flag;
        Loaded loaded(plan);
        ASSERT_NE(loaded.object, nullptr);
        EXPECT_EQ(PathHasMatchingData(loaded.object), flag == 0) << int(flag);
    }
}

// Changes that make a body unreadable; each fails the import.
TEST(Path, RejectsBrokenBodies) {
    struct Case {
        const char * what;
        void (*change)(Plan *);
    };
    // Most of the bad indices are the first one past their list, such as trapezoid 2 where 0 and 1
    // exist, so that a check off by one shows up. In the child cycle, segment 1 names itself. A
    // reference holds its kind in the top two bits, so 0xC0000000 is kind 3 with index 0. The NaN
    // edge is there because every ordered comparison with NaN is false: a check written as "left >
    // right is bad" would let it through.
    const Case cases[] = {
        {"build value 0xFFFFFFFF", [](Plan * s) { s->build = NONE; }},
        {"child cycle", [](Plan * s) { s->maps[0].segments[1][3] = 1; }},
        {"child back to the root", [](Plan * s) { s->maps[1].vertices[2][1] = VERTEX | 0; }},
        {"child beyond the nodes", [](Plan * s) { s->maps[0].vertices[0][2] = VERTEX | 3; }},
        {"child of kind 3", [](Plan * s) { s->maps[0].vertices[0][2] = 0xC0000000; }},
        {"point beyond the list", [](Plan * s) { s->maps[0].segments[0][1] = 5; }},
        {"leaf trapezoid beyond", [](Plan * s) { s->maps[0].leaves[1] = 2; }},
        {"neighbour beyond", [](Plan * s) { s->maps[0].trapezoids[0].above[1] = 2; }},
        {"side portal beyond", [](Plan * s) { s->maps[0].trapezoids[1].left = 1; }},
        {"edge right to left", [](Plan * s) { s->maps[0].trapezoids[1].topXLeft = 101; }},
        {"edge of NaN", [](Plan * s) { s->maps[0].trapezoids[1].bottomXRight = NAN; }},
        {"root kind 3", [](Plan * s) { s->maps[0].rootKind = 3; }},
        {"root kind without nodes", [](Plan * s) { s->maps[0].rootKind = 2, s->maps[0].leaves.clear(); }},
        {"list entry beyond", [](Plan * s) { s->maps[0].list[0] = 2; }},
        {"portal run beyond the list", [](Plan * s) { s->maps[0].portals[0].length = 2; }},
        {"other map beyond", [](Plan * s) { s->maps[0].portals[0].otherMap = 2; }},
        {"pairing twice", [](Plan * s) { s->maps[1].portals.push_back(s->maps[1].portals[0]); }},
        {"prop table longer than the path maps", [](Plan * s) { s->props = {0, 1, 2}; }},
        {"count above its bytes", [](Plan * s) { s->maps[0].countChange[2] = 1; }},
        {"count below its bytes", [](Plan * s) { s->maps[1].countChange[3] = -1; }},
        {"obstacle cell beyond the entries", [](Plan * s) { s->obstacles = {1, 1, {{1, 0}}, {}}; }},
    };
    for (const Case & c : cases) {
        // Each case starts from a fresh plan, so a refusal can only come from its own change.
        Plan plan = Bridge();
        c.change(&plan);
        Loaded loaded(plan);
        EXPECT_EQ(loaded.object, nullptr) << c.what;
    }
    // The unchanged plan must load, or all the refusals above would prove nothing.
    Loaded good(Bridge());
    EXPECT_NE(good.object, nullptr);

    // Damage to the frame of the body.
    const Bytes body = Body(Bridge());
    struct Frame {
        const char * what;
        size_t       at;
        uint8_t      value;
    };
    // The seed sub-chunk starts at byte 12 with a head of 5 bytes and a payload of 10, a 16-bit
    // count and one pair of floats, which puts the path map's tag at 12 + 5 + 10 = 27.
    for (const Frame & f : {Frame{"signature", 0, 0x4D}, Frame{"version", 4, 11}, Frame{"seed tag", 12, 8},
                            Frame{"path map tag", 12 + 5 + 10, 9}}) {
        Bytes damaged = body;
        damaged[f.at] = f.value;
        EXPECT_EQ(PathLoad(GUID, damaged.size(), damaged.data(), nullptr), nullptr) << f.what;
    }
    // The cut at 11 ends inside the 12 bytes that come before the first sub-chunk; the last two
    // cuts lose only the tail.
    for (size_t cut : {size_t(0), size_t(11), body.size() - 5, body.size() - 1}) {
        EXPECT_EQ(PathLoad(GUID, cut, body.data(), nullptr), nullptr) << cut;
    }
}

// The bloat writes the set without path maps and an empty grid of 1,024-unit cells; its checksum
// is the CRC-32 of those two payloads, as zlib computes it: 0x13076df7 for a 3 x 3 grid.
TEST(Path, BloatChecksumFlag) {
    // The second value differs from the right checksum in its lowest bit. The bloat must still
    // succeed and the result must still load; only the mismatch flag changes.
    for (uint32_t stored : {0x13076df7u, 0x13076df6u}) {
        Bytes stripped;
        for (uint32_t w : {0xEEFE704Cu})
            Put(&stripped, w);
        stripped.push_back(12);
        Put(&stripped, uint32_t(9));
        stripped.push_back(7);
        Put(&stripped, uint16_t(1)), Put(&stripped, 0.0f), Put(&stripped, 0.0f);
        stripped.push_back(14);
        Put(&stripped, stored), stripped.push_back(0);
        stripped.push_back(255);
        MapBloatContext context{};
        // The grid's size comes from the map rectangle: 3072 / 1024 = 3 cells each way, 9 in all.
        context.params.rect = {0, 0, 3072, 3072};
        TArray<uint8_t> out;
        ASSERT_TRUE(PathBloat(0, &context, stripped.data(), stripped.size(), nullptr, &out));
        IPath::PathObject * object = PathLoad(GUID, out.Count(), out.Data(), nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(PathHasMatchingData(object), stored == 0x13076df7u);
        EXPECT_EQ(object->set.pathMaps.size(), 0u);
        EXPECT_EQ(object->set.obstacles.columns, 3u);
        EXPECT_EQ(object->set.obstacles.cellCounts.size(), 9u);
        // The build value 9 is carried over from the stripped input to byte 8 of the output, low
        // byte first.
        EXPECT_EQ(std::memcmp(out.Data() + 8, "\x09\0\0\0", 4), 0);  // the build value
        PathDestroy(object);
        // Every shorter prefix must be refused, including the one that lacks only the final byte
        // 255.
        for (size_t cut = 0; cut < stripped.size(); ++cut) {
            TArray<uint8_t> partial;
            EXPECT_FALSE(PathBloat(0, &context, stripped.data(), cut, nullptr, &partial)) << cut;
        }
    }
}

TEST(Path, ExactAndBufferedLocation) {
    Loaded loaded(Bridge());
    ASSERT_NE(loaded.object, nullptr);
    IPath::PathObject * object = loaded.object;
    struct Case {
        const char * what;
        PathPoint    point;
        int          exact, buffered;
    };
    // The exact and buffered columns hold global trapezoid indices: 0 and 1 on the ground, 2 and 3
    // on the deck. The buffered search still answers 30 units outside and no longer at 60. Plane 2
    // is the first one past the two path maps.
    const Case cases[] = {
        {"lower", At(50, 25), 0, 0},
        {"upper", At(50, 75), 1, 1},
        {"on the shared edge: the child above first", At(50, 50), 1, 1},
        {"on the cut's vertex", At(0, 50), 1, 1},
        {"deck", At(250, 75, 1), 3, 3},
        {"30 units left", At(-30, 25), -1, 0},
        {"30 units above", At(50, 130), -1, 1},
        {"60 units left", At(-60, 25), -1, -1},
        {"plane = path map count", At(50, 25, 2), -1, -1},
        {"NaN", At(NAN, 25), -1, -1},
    };
    CTestLogLines log(true);
    for (const Case & c : cases) {
        EXPECT_EQ(Found(PathFindTrapezoid(object, c.point)), c.exact) << c.what;
        EXPECT_EQ(Found(PathFindBufferTrapezoid(object, c.point)), c.buffered) << c.what;
        // The buffered search marks the nodes it has been to. The marks must be gone when it
        // returns, or the next search on the same object would skip those nodes.
        EXPECT_EQ(object->visited.count, 0u) << c.what;
    }
    // Unlike PathGetProp, the searches log nothing for a plane out of range or for NaN.
    EXPECT_TRUE(log.Lines().empty());

    // A buffered point moves onto the trapezoid, 0.01 in from its corners.
    PathPoint out;
    ASSERT_NE(PathLocate(object, At(-30, 25), &out), nullptr);
    EXPECT_NEAR(out.x, 0.01f, 1e-5f);
    EXPECT_EQ(out.y, 25.0f);
    // Reserved is the index plus 1: trapezoid 0 gives 1 here, and the deck's lower trapezoid,
    // index 2, gives 3 below.
    EXPECT_EQ(out.reserved, 1u);
    // This point is beyond both the left side and the top, and it lands exactly on the corner (0,
    // 100), without the 0.01.
    ASSERT_NE(PathLocate(object, At(-30, 130), &out), nullptr);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 100.0f);
    ASSERT_NE(PathLocate(object, At(260, 30, 1), &out), nullptr);
    EXPECT_EQ(out.x, 260.0f);
    EXPECT_EQ(out.reserved, 3u);
    const RectF rect = {-1000, -1000, 1000, 1000};
    EXPECT_TRUE(PathIsPointInside(object, rect, At(50, 25)));
    // PathIsPointInside goes by the exact search: the point that PathLocate has just moved onto
    // the ground is not inside.
    EXPECT_FALSE(PathIsPointInside(object, rect, At(-30, 25)));
    EXPECT_FALSE(PathIsPointInside(object, rect, At(50, 25, 1)));
}

TEST(Path, ObstacleCircles) {
    Plan plan = Bridge();
    // A 2 x 2 grid over -1024..1024: the circle of radius 10 at (50, 25) in the cell at the top right.
    plan.obstacles = {2, 2, {{0, 0}, {1, 0}, {0, 1}, {0, 1}}, {{50, 25, 10}}};
    Loaded loaded(plan);
    ASSERT_NE(loaded.object, nullptr);
    // The rectangle is passed with each query, and the obstacle grid is laid over it, so it must
    // be the one the cells were made for.
    const RectF rect = {-1024, -1024, 1024, 1024};
    // (52, 27) is about 2.8 from the circle's centre, well within its radius of 10, while (60, 40)
    // is about 18 away. Both lie on the ground's lower trapezoid, so only the circle makes the
    // answers differ.
    EXPECT_FALSE(PathIsPointInside(loaded.object, rect, At(52, 27)));
    EXPECT_TRUE(PathIsPointInside(loaded.object, rect, At(60, 40)));
    // The rim itself is outside: at x = 60 the distance is exactly 10, at 59.9 it is just below.
    EXPECT_FALSE(PathObstacleContains(loaded.object->set.obstacles, rect, 60, 25));  // on the rim
    EXPECT_TRUE(PathObstacleContains(loaded.object->set.obstacles, rect, 59.9f, 25));
    EXPECT_FALSE(PathObstacleContains(loaded.object->set.obstacles, {50, -1024, 1024, 1024}, 50, 25));  // on the edge
}

// A graph whose nodes all lie on the point's line, without a leaf, explores both children
// everywhere: the exact search stops at its guard, the buffered one visits each node once.
TEST(Path, LoopGuard) {
    Plan plan;
    MapPlan m = Square();
    m.rootKind = 0;
    m.vertices.clear();
    m.segments.clear();
    // Both children of each node lead to the next one. This is no cycle, so the import accepts it,
    // but the number of ways down doubles at each of the 30 levels, to about a billion at the
    // last.
    for (uint32_t i = 0; i < 30; ++i)
        m.segments.push_back({0, 1, i + 1 < 30 ? i + 1 : NONE, i + 1 < 30 ? i + 1 : NONE});
    plan.maps = {m};
    Loaded loaded(plan);
    ASSERT_NE(loaded.object, nullptr);
    CTestLogLines log(true);
    EXPECT_EQ(PathFindTrapezoid(loaded.object, At(0, 20)), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"1 Path: FindTrapezoid loop count exceeded"}));
    EXPECT_EQ(PathFindBufferTrapezoid(loaded.object, At(0, 20)), nullptr);
    // Still the one line from the exact search: the buffered search skips nodes it has visited, so
    // it handles 30 nodes and never comes near a limit.
    EXPECT_EQ(log.Lines().size(), 1u);
}

// The map's walkable-surface questions on a loaded map with this Path section, the test double
// of the flat stand-in not set.
TEST(Path, MapQuestionsAnswerFromThePathSection) {
    MapDevReset();
    const Bytes image = Container(3, {{Data(MAP_SECTION_HEADER), ::Header()},
                                      {Data(MAP_SECTION_PARAMS), Params()},
                                      {Data(MAP_SECTION_PATH), Body(Bridge())}});
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    MapObject * map = MapDataLoad(MAP_KIND_CLIENT, L"bridge.map", image.size(), image.data(), &progress);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->path, nullptr);
    MapSetCurrent(map);
    struct Case {
        const char * what;
        PathPoint    point;
        bool         on, inside;
    };
    // MapIsPointOnPath accepts what the buffered search finds, MapIsPointInsidePath only what the
    // exact one does, so the point 30 outside is on the path but not inside it. The last case has
    // the deck's coordinates on plane 0, where the ground is 150 units away: the plane picks the
    // path map, not the position.
    for (const Case & c : {Case{"inside", At(50, 25), true, true}, Case{"30 outside", At(-30, 25), true, false},
                           Case{"60 outside", At(-60, 25), false, false}, Case{"deck", At(250, 25, 1), true, true},
                           Case{"deck point on the ground", At(250, 25), false, false}}) {
        EXPECT_EQ(MapIsPointOnPath(&c.point), c.on) << c.what;
        EXPECT_EQ(MapIsPointInsidePath(&c.point), c.inside) << c.what;
    }
    EXPECT_TRUE(MapHasPathData());
    // The switch overrides the answer even though the loaded map has a Path section, and it is
    // turned back on so that it does not stay off after this check.
    MapDevSetPathData(false);
    EXPECT_FALSE(MapHasPathData());
    MapDevSetPathData(true);
    MapSetCurrent(nullptr);

    // A broken Path section fails the load.
    Bytes broken = Body(Bridge());
    // Byte 4 is the version, the same damage that PathLoad refuses in RejectsBrokenBodies. Here
    // the refusal must reach the caller as a null map with exactly one log line, which names the
    // map and the chunk.
    broken[4] = 11;
    const Bytes bad = Container(3, {{Data(MAP_SECTION_HEADER), ::Header()},
                                    {Data(MAP_SECTION_PARAMS), Params()}, {Data(MAP_SECTION_PATH), broken}});
    CTestLogLines log;
    EXPECT_EQ(MapDataLoad(MAP_KIND_CLIENT, L"m", bad.size(), bad.data(), &progress), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Map 'm' corrupt chunk 'Path Bloated Data'"}));
}
