// The agent model on the generator's map opened as the program opens it, its Path section the
// generator's path maps (the map's bloated form with that body in place of the stand-in's), and
// no test double set: an agent's last valid position follows it and is never inside a pillar, an
// agent sent round the pillar along the way points of MapFindPath (its track written for
// tools/path_check.py by the disabled writer), and an agent sent at an obstacle circle (a stone
// gridded into the body) stops at its rim; a traced move into a wall slides along it or stops.
#include "AgTestKind.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/PathData.h"
#include "Engine/Map/MapTestImages.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Zones/Zones.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Support/TestFolder.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// A stone of radius 50 in the field north of the rooms, as the bloat would grid it.
constexpr float STONE_X = 5000, STONE_Y = 8000, STONE_RADIUS = 50;

// The generator's body (its obstacle sub-chunk the last before the checksum's) with the grid of
// the stone over the map in place of its empty one.
Bytes WithStone(const Bytes & body) {
    const ZnExportRecord stone = {L"stone", {STONE_X, STONE_Y, 0}, {1, 0, 0}, {0, 0, -1}, STONE_RADIUS, 1};
    IPath::ObstacleGrid grid;
    PathObstacleBuild({0, 0, 24576, 18432}, 1, &stone, &grid);
    TArray<uint8_t> payload;
    PathObstacleWrite(grid, &payload);
    const uint8_t empty[] = {13, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto at = std::search(body.begin(), body.end(), std::begin(empty), std::end(empty));
    if (at == body.end())
        return body;
    Bytes out(body.begin(), at);
    const uint32_t length = uint32_t(payload.Count());
    out.push_back(13);
    out.insert(out.end(), reinterpret_cast<const uint8_t *>(&length), reinterpret_cast<const uint8_t *>(&length) + 4);
    out.insert(out.end(), payload.Data(), payload.Data() + payload.Count());
    out.insert(out.end(), at + long(std::size(empty)), body.end());
    return out;
}

class AgPathWalk : public CAgTest {
protected:
    AgPathWalk() {
        MapDevReset();
        const Bytes stored = Generated();
        const std::string path = TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/terrain/map.path");
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        TArray<uint8_t> bloated;
        EXPECT_TRUE(MapDataBloat(L"map.dat", stored.size(), stored.data(), MAP_KIND_CLIENT, MAP_VARIANT_BLOATED,
                                 &progress, &bloated));
        Chunks chunks = Read(Bytes(bloated.begin(), bloated.end()));
        chunks[MapChunkId(MAP_SECTION_PATH, MAP_VARIANT_BLOATED)] = WithStone(Bytes(path.begin(), path.end()));
        const Bytes image = Container(3, chunks);
        m_folder.Put(L"walk.map", std::string(image.begin(), image.end()));
        MsProgressInit(&progress, nullptr, nullptr);
        m_opened = MapOpen(m_folder.Path(L"walk.map").c_str(), MAP_KIND_CLIENT, false, &progress);
        AgSetWorldBounds(0, 0, 24576, 18432);
    }
    ~AgPathWalk() override { MapClose(); }

    // The agent at `from` sent to every way point of the route to `to` in turn: where it stood
    // every 100 ms, the way points included.
    std::vector<AgPosition> WalkRound(AgPosition from, AgPosition to, uint32_t * wayPoints) {
        Create(AgTestPlaced(1, from.x, from.y));
        MapPosition points[9];
        MapFindPath(&from, &to, 10000, 9, wayPoints, points);
        std::vector<AgPosition> track = {AgGetAgentPosition(1)};
        for (uint32_t i = 0; i < *wayPoints; ++i) {
            const AgPosition target = {points[i]};
            AgMoveAgentToPoint(1, &target, 1, 1, 0);
            for (int step = 0; step < 400 && !(track.back().x == target.x && track.back().y == target.y); ++step) {
                AgTestAdvance(100);
                track.push_back(AgGetAgentPosition(1));
            }
        }
        return track;
    }

    CTestFolder m_folder{"ag_path_walk"};
    bool        m_opened = false;
};

// West of the pillar to east of it: the straight line would cross it.
constexpr AgPosition ROUND_FROM = {{1000, 1300, 0, 0}}, ROUND_TO = {{1700, 1300, 0, 0}};

} // namespace

// Westward room: 0..2000 by 0..2000 with a pillar over 1200..1500 by 1100..1500; the walk along
// y = 1300 crosses the pillar in steps of 100 units.
TEST_F(AgPathWalk, LastValidPositionSkipsThePillar) {
    ASSERT_TRUE(m_opened);
    Create(AgTestPlaced(1, 150, 1300));
    CAgent * agent = AgTableAgent(AG_CLOCK_DISPLAY, 1);
    ASSERT_NE(agent, nullptr);
    float lastFree = 150;
    for (float x = 250; x <= 1950; x += 100) {
        const AgPosition to = {x, 1300, 0, 0};
        AgMoveAgentToPoint(1, &to, 1, 1, 0);
        AgTestAdvance(1100);
        EXPECT_EQ(AgGetAgentPosition(1).x, x);
        // A leg's start records where the agent stands when that is walkable: a leg of no length.
        AgMoveAgentToPoint(1, &to, 1, 1, 0);
        const bool inPillar = x > 1200 && x < 1500;
        if (!inPillar)
            lastFree = x;
        EXPECT_EQ(agent->lastValid.x, lastFree) << x;
        EXPECT_EQ(agent->lastValid.y, 1300.0f) << x;
    }
    EXPECT_EQ(lastFree, 1950.0f);
}

TEST_F(AgPathWalk, AgentFollowsTheWayPointsRoundThePillar) {
    ASSERT_TRUE(m_opened);
    uint32_t wayPoints = 0;
    const std::vector<AgPosition> track = WalkRound(ROUND_FROM, ROUND_TO, &wayPoints);
    EXPECT_GE(wayPoints, 3u);  // two corners of the pillar's side, then the goal
    EXPECT_EQ(track.back().x, ROUND_TO.x);
    EXPECT_EQ(track.back().y, ROUND_TO.y);
    for (const AgPosition & p : track)
        EXPECT_FALSE(p.x > 1200 && p.x < 1500 && p.y > 1100 && p.y < 1500) << p.x << " " << p.y;
}

// A move into the west room's south wall (y = 0) as the character client and the contacts trace
// it: slid along the wall for the rest of its length, or, as a route's straight try, stopped there.
TEST_F(AgPathWalk, MovesIntoAWallSlideOrStop) {
    ASSERT_TRUE(m_opened);
    const MapPosition from = {1000, 300, 0, 0};
    const float move[2] = {600, -800};  // 1,000 long; it meets the wall after 375
    MapPosition points[4];
    uint32_t count = 0;
    MapTraceMove(&from, move, 0, 4, &count, points);
    ASSERT_EQ(count, 2u);
    EXPECT_NEAR(points[0].x, 1225, 1e-2);
    EXPECT_EQ(points[0].y, 0.0f);
    EXPECT_NEAR(points[1].x, 1225 + 625.5f, 1e-2);  // the move's length + 0.5, less the way to the wall
    EXPECT_EQ(points[1].y, 0.0f);
    MapTraceMove(&from, move, MAP_TRACE_STRAIGHT, 4, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_NEAR(points[0].x, 1225, 1e-2);
    EXPECT_EQ(points[0].y, 0.0f);
}

// An agent sent at the stone's centre from 400 units west: the sweep through the map's obstacle
// grid stops it at the rim, its radius and the stone's apart (within a 64 ms step of its walk).
TEST_F(AgPathWalk, AgentStopsAtAnObstacleCircle) {
    ASSERT_TRUE(m_opened);
    Create(AgTestPlaced(1, STONE_X - 400, STONE_Y));
    const AgPosition goal = {STONE_X, STONE_Y, 0, 0};
    AgMoveAgentToPoint(1, &goal, 1, 1, 0);
    AgTestAdvance(6000);
    const AgPosition at = AgGetAgentPosition(1);
    EXPECT_NEAR(at.x, STONE_X - STONE_RADIUS - 20, 6.4f);
    EXPECT_EQ(at.y, STONE_Y);
}

// Run by tools/path_check.py with a folder in OV_PATH_DIR: the walk's track to track.bin (u32
// count, then f32 x, f32 y, u32 plane each).
TEST_F(AgPathWalk, DISABLED_TrackForPython) {
    ASSERT_TRUE(m_opened);
    const char * folder = std::getenv("OV_PATH_DIR");
    ASSERT_NE(folder, nullptr);
    uint32_t wayPoints = 0;
    const std::vector<AgPosition> track = WalkRound(ROUND_FROM, ROUND_TO, &wayPoints);
    COutput out(std::string(folder) + "\\track.bin");
    out.U32(uint32_t(track.size()));
    for (const AgPosition & p : track) {
        out.Bytes(&p.x, 8);
        out.U32(p.plane);
    }
}
