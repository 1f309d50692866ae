// The compass's map texture over files that tools/compass_map_check.py makes with ImageMagick
// (OV_COMPASS_FILES names their folder; a writer test the tool runs): an archive of the test's own holds
// them as a map's minimap, as its world's tiles and as the fallback pattern; the texture's blocks
// are written beside them, with the region they hold, for the tool to compare.
#include "../Labels/AtTestSupport.h"

#include "AgentView/AvManager.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Party/PyCli.h"
#include "Const/ConstMission.h"
#include "Const/ConstWorld.h"
#include "Engine/Map/MapNav.h"
#include "Ui/Game/Compass/CompassMap.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewState.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr float MAP_SIDE = 20000.0f;  // the label tests' map: -20000 .. 20000 both ways
constexpr uint32_t FALLBACK_FILE = 9153, OBSERVED = 7;

std::string ReadFile(const std::string & path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CompassFilesTest : public CAtLabelTest {
protected:
    void SetUp() override {
        const char * folder = std::getenv("OV_COMPASS_FILES");
        ASSERT_TRUE(folder) << "OV_COMPASS_FILES names no folder";
        m_folder = folder;
        // The default archive is chosen before the thread's contexts exist.
        const std::string path = m_folder + "\\compass.dat";
        std::remove(path.c_str());
        const std::wstring wide(path.begin(), path.end());
        uint32_t error = 0;
        m_archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        FileSetDefaultArchive(m_archive);
        PropSetSlot(PYCLI_PROP_SLOT, PyCliContextCreate());
        CAtLabelTest::SetUp();
        Put(FALLBACK_FILE, "fallback.dds");
    }
    void TearDown() override {
        if (!m_archive)
            return;
        CAtLabelTest::TearDown();
        PyCliContextDestroy(PropGetSlot(PYCLI_PROP_SLOT));
        PropSetSlot(PYCLI_PROP_SLOT, nullptr);
        FileSetDefaultArchive(nullptr);
        HandleClose(m_archive);
    }

    void PutNamed(const wchar_t name[], const std::string & source) {
        const std::string bytes = ReadFile(m_folder + "\\" + source);
        ASSERT_FALSE(bytes.empty()) << source;
        uint32_t error = 0;
        HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
        ASSERT_TRUE(file) << error;
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(file);
    }
    void Put(uint32_t id, const std::string & source) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(id, name);
        PutNamed(name, source);
    }
    // The in-game view made again for the map, as map entry makes it, centred on map pixel (a, b).
    void Enter(uint32_t map, float a, float b) {
        auto & mission = *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
        mission.mapId = map;
        mission.instanceKind = 0;
        FrDestroy(m_view);
        m_view = FrCreate(m_host, FR_STYLE_FILL, 6, GmViewProc, 0, nullptr);
        MoveTo(a, b);
    }
    void MoveTo(float a, float b) {
        std::vector<CharCliMapMarker> & markers = CharCliGetContext()->mapMarkers;
        markers.resize(OBSERVED + 1);
        markers[OBSERVED].number = OBSERVED;
        markers[OBSERVED].position = {{-MAP_SIDE + a * 96, MAP_SIDE - b * 96, 0, 0}};
        AvManagerSetObservedAgent(OBSERVED, markers[OBSERVED].position);
        Frame();
    }
    // The texture's blocks as <name>.bin; <name>.txt: the region, the map's bounds and the map.
    void Dump(const std::string & name, uint32_t mapId) {
        const CCompassMap * map = CompassTestGetMap(FrGetChild(m_view, GM_CHILD_COMPASS));
        ASSERT_TRUE(map && CompassMapTestBuffer(map));
        std::ofstream(m_folder + "\\" + name + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char *>(CompassMapTestBuffer(map)), COMPASS_MAP_BYTES);
        int32_t region[4], bounds[2];
        CompassMapTestRegion(map, region, bounds);
        std::ofstream(m_folder + "\\" + name + ".txt") << region[0] << ' ' << region[1] << ' ' << region[2] << ' '
                                                         << region[3] << ' ' << bounds[0] << ' ' << bounds[1] << ' '
                                                         << mapId << '\n';
    }

    std::string m_folder;
    HArchive    m_archive = nullptr;
};

TEST_F(CompassFilesTest, DISABLED_MinimapTilesAndFallback) {
    // A map with a minimap: inside, then over its upper-left corner.
    uint32_t withImage = 0;
    while (!ConstGetMission(withImage)->image)
        ++withImage;
    Put(ConstGetMission(withImage)->image, "minimap.dds");
    Enter(withImage, 100, 60);
    Dump("minimap", withImage);
    MoveTo(10, 8);
    Dump("minimap-corner", withImage);

    // A map of a tiled world without a minimap, centred inside one of its world's tiles: every
    // tile of the world is the one tile file.
    uint32_t tiled = CONST_MAP_NONE;
    float a = 0, b = 0;
    for (uint32_t map = 0; map < CONST_MAP_NONE && tiled == CONST_MAP_NONE; ++map) {
        const ConstMission * m = ConstGetMission(map);
        if (m->image || m->region >= 7 || m->rects[0][0] == m->rects[0][2])
            continue;
        const ConstWorld * w = ConstGetWorld(m->region);
        for (uint32_t row = 0; row < w->height1 && tiled == CONST_MAP_NONE; ++row)
            for (uint32_t column = 0; column < w->width1 && tiled == CONST_MAP_NONE; ++column) {
                // Near the tile's upper-left corner, so that the region reaches its neighbours too.
                a = float(column * 512 + 20) - float(m->rects[0][0] & ~3u);
                b = float(row * 512 + 20) - float(m->rects[0][1] & ~3u);
                if (ConstGetWorldMapTileName(m->region, column, row) && a >= 60 && a <= 360 && b >= 60 && b <= 360)
                    tiled = map;
            }
    }
    ASSERT_LT(tiled, CONST_MAP_NONE);
    const ConstMission * mission = ConstGetMission(tiled);
    const ConstWorld * world = ConstGetWorld(mission->region);
    for (uint32_t row = 0; row < world->height1; ++row)
        for (uint32_t column = 0; column < world->width1; ++column)
            if (const wchar_t * tile = ConstGetWorldMapTileName(mission->region, column, row))
                PutNamed(tile, "tile.dds");
    Enter(tiled, a, b);
    Dump("tiles", tiled);

    // No map record: the fallback only.
    Enter(CONST_MAP_NONE, 50, 50);
    Dump("none", CONST_MAP_NONE);
}

// Damaged minimaps: cut short, of the wrong size, uncompressed (converted to DXT1 on load): no
// assertion; the first two leave the fallback.
TEST_F(CompassFilesTest, DISABLED_DamagedMinimaps) {
    uint32_t withImage = 0;
    while (!ConstGetMission(withImage)->image)
        ++withImage;
    for (const char * source : {"truncated.dds", "small.dds", "plain.dds"}) {
        Put(ConstGetMission(withImage)->image, source);
        Enter(withImage, 100, 60);
        Dump(std::string(source, std::strlen(source) - 4), withImage);
    }
}

} // namespace
