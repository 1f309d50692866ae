// The gadget client's prop messages with the generator's map open, on the recording graphics
// back end: its props built by their own frame under the loading camera; the prop keyed 7 is the
// catalogue's sign, whose texture is in slot 1.
#include "Base/rtl/Time.h"
#include "Client/Gadget/GdCli.h"
#include "Const/ConstColor.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Props.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlRecords.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/Model.h"
#include "Engine/Terrain/Zones/ZnTestWorld.h"
#include "Client/MsCliTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SIGN_KEY = 7, SIGN = 0, UNKNOWN_KEY = 99;
constexpr uint32_t IDLE_SEQUENCE = 9, IDLE_KEY = 0x36F05E31;  // the gadgets' idle, the sign's second
constexpr uint32_t TEAM_COLOUR = 3, PAINTER_USER = 812;

std::vector<std::array<float, 5>> s_adjusted;

void OnAdjust(HGrTexture texture, const float colour[5]) {
    if (texture)
        s_adjusted.push_back({colour[0], colour[1], colour[2], colour[3], colour[4]});
}

std::string NoNotice(uint32_t, const void *) {
    return {};
}

// The map's models and the catalogue's skins are archive files before the device and the map.
struct GdCliPropsArchive {
    GdCliPropsArchive() {
        const std::filesystem::path models = std::string("Z:") + OV_CONTENT_ROOT + "/models";
        for (const auto & entry : std::filesystem::directory_iterator(models))
            if (entry.path().extension() == ".tga")
                m_archive.Put(uint32_t(std::stoul(entry.path().stem().string())), TestReadFile(entry.path()));
        for (const char * name : {"prop_sign", "zone_pine", "zone_boulder"})
            ZnTestPutCatalogueModel(m_archive, name);
    }
    CTestDefaultArchive m_archive{"gdcli_props"};
};

class GdCliProps : private GdCliPropsArchive, public GrTextureFixture {
protected:
    GdCliProps() : m_bench(NoNotice) {
        // The game model's clock, as the bench's other tests run it.
        TimeSetThreadClock(0xFFFF0000u, TIME_EPOCH_FILETIME);
        TimeUseThreadClocks();
        MsCliTestOpenGeneratedMap();
        GrTextureTestSetAdjustHook(OnAdjust);
        ModelSkipTextureWait(1);
        MapVisMarkAllVisible();
    }
    ~GdCliProps() override {
        ModelSkipTextureWait(0);
        GrTextureTestSetAdjustHook(nullptr);
        MapSetCurrent(nullptr);
        s_adjusted.clear();
        TimeUseRealClock();
    }

    static Props * MapProps() { return MapGetCurrent() ? MapGetCurrent()->props : nullptr; }
    // One frame of the props as the loading camera sees them.
    static void Frame() {
        Vec3 eye, target;
        MapGetMissionVectors(&eye, &target);
        PropsUpdate(MapProps(), eye, target, PropsMaxViewDistance());
        std::vector<HandleRec *> list;
        PropsDraw(MapProps(), false, ++s_frameKey, 0.0f, &list, nullptr);
    }
    static const ModelInstance * Sign() {
        HandleRec * model = PropsDevGetProp(MapProps(), SIGN).model;
        return model ? ModelFromHandle(model) : nullptr;
    }
    void Feed(const std::vector<uint8_t> & bytes) { ASSERT_EQ(m_driver.Feed(bytes), 1); }
    // A sequence, a team colour and a painter for the key.
    void Messages(uint32_t key) {
        Feed(GmdMsg(273, {GmdU16(key), GmdU8(IDLE_SEQUENCE), GmdU32(0)}));
        Feed(GmdMsg(274, {GmdU16(key), GmdU8(TEAM_COLOUR)}));
        Feed(GmdMsg(275, {GmdU16(key), GmdU32(PAINTER_USER)}));
    }

    static inline uint32_t s_frameKey = 0;
    CGameModelBench        m_bench;
    CGameMsgDriver         m_driver;
};

TEST_F(GdCliProps, TheMessagesReachTheKeyedPropsModel) {
    ASSERT_NE(MapProps(), nullptr) << "the generated map did not load";
    Frame();
    ASSERT_NE(Sign(), nullptr);
    HandleRec * slot1 = nullptr;
    ModelGetTexture(PropsDevGetProp(MapProps(), SIGN).model, 1, &slot1, nullptr);
    ASSERT_NE(slot1, nullptr) << "the sign's texture is not in slot 1";
    HandleClose(slot1);
    const ModelSequence * before = Sign()->primary.sequence;
    Logged();

    // A key no prop has: nothing played, adjusted or painted.
    Messages(UNKNOWN_KEY);
    EXPECT_EQ(Sign()->primary.sequence, before);
    EXPECT_TRUE(s_adjusted.empty());
    EXPECT_TRUE(Logged().empty());

    // The sign plays the idle sequence, its slot-1 texture takes the team colour, and the painter
    // is called with it (no team battle: the painter leaves it as it is and says so).
    Messages(SIGN_KEY);
    ASSERT_NE(Sign()->primary.sequence, nullptr);
    EXPECT_EQ(Sign()->primary.sequence->id, IDLE_KEY);
    const ConstColorTransform c = ConstGetTeamColorRecord(TEAM_COLOUR);
    ASSERT_EQ(s_adjusted.size(), 1u);
    EXPECT_EQ(s_adjusted[0], (std::array<float, 5>{c.offset, c.scale, c.hue, c.saturation, c.lightness}));
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Prop texture: team key 812 unknown, texture left as it is"}));
}

} // namespace
