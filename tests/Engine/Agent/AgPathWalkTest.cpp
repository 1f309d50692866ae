// The agent model on the generator's map opened as the program opens it, its Path section the
// generator's path maps (the map's bloated form with that body in place of the stand-in's), and
// no test double set: an agent's last valid position follows it and is never inside a pillar, and
// an agent sent round the pillar along the way points of MapFindPath (its track written for
// tools/path_check.py by the disabled writer).
#include "AgTestKind.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapTestImages.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Support/TestFolder.h"

#include <cstdlib>
#include <vector>

namespace {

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
        chunks[MapChunkId(MAP_SECTION_PATH, MAP_VARIANT_BLOATED)] = Bytes(path.begin(), path.end());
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
