// The agent model on the generator's map opened as the program opens it, its Path section the
// generator's path maps (the map's bloated form with that body in place of the stand-in's), and
// no test double set: an agent's last valid position follows it and is never inside a pillar.
#include "AgTestKind.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapTestImages.h"
#include "Engine/Services/MsProgress.h"
#include "Support/TestFolder.h"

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

    CTestFolder m_folder{"ag_path_walk"};
    bool        m_opened = false;
};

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
