// Run by tools/av_loopback_check.py --monsters: the game server announces the generated monster
// classes (content composites/monsters.txt) as NPC entries 1-3 and creates characters of them
// (agents 10-13, two of the second class), then a title marker (245). Their character views make
// monster composites: the class's model, its scale, its skin shared by the class and hue-shifted
// once for it; a class without a skin file has none and is not kept.
#include "AvLoopbackScene.h"
#include "Client/ClientLoopback.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Composite/CpsTex.h"
#include "Client/Character/CharCli.h"
#include "Exe/ExeTestSupport.h"
#include "Support/TestDefaultArchive.h"
#include "Support/TestFolder.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr uint32_t TITLE = 0x10000064;
constexpr AgentId FIRST = 10;
constexpr uint32_t CLASS_OF[] = {1, 2, 2, 3};  // agents 10-13

std::vector<std::array<float, 5>> g_adjusted;

void OnAdjust(HGrTexture, const float colour[5]) {
    g_adjusted.push_back({colour[0], colour[1], colour[2], colour[3], colour[4]});
}

std::string Format(uint32_t message, const void * record) {
    if (message != TITLE)
        return {};
    const auto * w = static_cast<const uint32_t *>(record);
    return "TITLE " + std::to_string(w[0]) + " " + std::to_string(w[1]);
}

struct MonsterClass {
    std::string name;
    uint32_t    model = 0, skin = 0, appearance = 0;
};

// The generated classes, their model and skin files stored in the archive.
std::vector<MonsterClass> StoreClasses(const CTestDefaultArchive & archive) {
    const std::string root = std::string("Z:") + OV_CONTENT_ROOT;
    std::ifstream list(root + "/composites/monsters.txt");
    std::vector<MonsterClass> classes;
    for (MonsterClass c; list >> c.name >> c.model >> c.skin >> c.appearance;) {
        archive.Put(c.model, TestReadFile(root + "/models/" + std::to_string(c.model) + ".mdl"));
        if (c.skin)
            archive.Put(c.skin, TestReadFile(root + "/composites/" + std::to_string(c.skin) + ".dds"));
        classes.push_back(c);
    }
    return classes;
}

} // namespace

TEST(AvMonsterLoopback, TheServersMonsterClassesMakeMonsterComposites) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/av_loopback_check.py --monsters";
    CTestDefaultArchive archive("avmonsters");  // set before the bench's property context
    CGameModelBench bench(Format);
    const std::vector<MonsterClass> classes = StoreClasses(archive);
    ASSERT_EQ(classes.size(), 3u);
    g_adjusted.clear();
    GrTextureTestSetAdjustHook(OnAdjust);
    AvLoopbackSceneStart();
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        ASSERT_TRUE(ExeTestWaitFor([&] {
            GcTestPump(0);
            AvUpdate(0.02f);
            for (const std::string & line : bench.Take())
                if (line == "TITLE 7 1")
                    return true;
            return false;
        }));
        AvUpdate(0.02f);
        std::vector<uint32_t> skins;
        for (uint32_t i = 0; i < std::size(CLASS_OF); ++i) {
            const AgentId agent = FIRST + i;
            const MonsterClass & c = classes[CLASS_OF[i] - 1];
            SCOPED_TRACE(agent);
            auto * view = static_cast<CCharView *>(AvManagerFindView(agent));
            ASSERT_TRUE(view);
            ASSERT_EQ(view->kind, AV_KIND_CHAR);
            ASSERT_TRUE(view->composite);
            EXPECT_FLOAT_EQ(view->scale, float(c.appearance >> 24) / 100);
            HGrTexture skin = nullptr;
            ModelGetTexture(view->model, CPS_BLIT_SKIN, &skin, nullptr);
            EXPECT_EQ(skin != nullptr, c.skin != 0);
            skins.push_back(skin ? GrTextureGetId(GrTextureRefFromHandle(skin)) : 0);
            HandleCloseSafe(skin);
        }
        // The two characters of the second class share its skin; the classes keep their own.
        EXPECT_EQ(skins[1], skins[2]);
        EXPECT_NE(skins[1], skins[3]);
        EXPECT_EQ(CpsSkinCacheCount(), 2u);
        // Only the second class is shifted: bytes 40, -20, 10, once.
        ASSERT_EQ(g_adjusted.size(), 1u);
        const std::array<float, 5> shift = {0, 1.0f, 2.512f, 0.8f, 1.1f};
        for (size_t n = 0; n < shift.size(); ++n)
            EXPECT_FLOAT_EQ(g_adjusted[0][n], shift[n]);
        CharCliSendTitleRequest94(1);
    }
    GrTextureTestSetAdjustHook(nullptr);
    AvShutdown();
    EXPECT_EQ(AvManagerViewCount(), 0u);
}
