// The water on the recording back end: the tier each capability word, video memory and set of
// water settings gives, with what it holds and draws; the reflection target's size; the edge
// cases of the alphas and the Water body; the rebuild after a texture name changes.
#include "Engine/Map/Water/MapWaterInt.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrRecorder.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Bits of the capability word that Open scripts into the adapter. In the tier table, a word
// without TARGETS gives tier 0, and TARGETS without the shader bits stops at tier 2 even when
// fresnel is set.
constexpr uint32_t P = 0x200, PIXEL = 0x8000, TARGETS = 0x80000, VERTEX = 0x800000;
constexpr uint32_t SHADERS = PIXEL | VERTEX | TARGETS;
// The least memory that gives the full-size reflection target: one byte less already halves it, as
// VideoMemoryAndQualitySizeTheTarget checks.
constexpr uint32_t FULL_MEMORY = 0x4000000;
constexpr uint32_t PROGRAMS_KIND = 0x10000000;  // material object flag
constexpr Vec3     SUN = {0.6f, 0.0f, 0.8f};
constexpr uint8_t  SUN_COLOUR[3] = {200, 220, 240};

// Takes the settings that the tier depends on and fixes the rest. The fourth bytes of the two
// colours are their alphas, 192 and 96: the first is not 0 and the second not 255, so that neither
// suppresses the reflection. The list is positional and must follow the field order of
// MapWaterParams.
MapWaterParams Params(float fresnel, float specular, float bumpScale2) {
    MapWaterParams p = {-20.0f, MAP_WATER_RADIUS, 1, 1, bumpScale2, 1, 1, 1, fresnel, specular, 0.5f, 1, 0,
                        {208, 176, 128, 192}, {128, 128, 128, 96}};
    return p;
}

// Each test calls Open with the capabilities it needs, then Update, which builds what the settings
// ask for, and reads the outcome through State, Drawn or the recorder's handlers. Open and Close
// come in pairs, so a loop can run every case on a fresh device.
class MapWaterTest : public testing::Test {
protected:
    // Also cleans up after a failed assertion has left the test early. The body runs before the
    // members are destroyed, so the recorder is still there while the water and the device go.
    ~MapWaterTest() override { Close(); }

    // The adapter and back buffer are scripted before the devices are created, since these start
    // from what the recorder reports. A failed ASSERT here leaves only Open, not the calling test,
    // and m_water is then not set.
    void Open(uint32_t caps, uint32_t memory = FULL_MEMORY, uint32_t width = 1024, uint32_t height = 768) {
        m_recorder.ScriptAdapter({0, 0, caps, 0, 0, 0, memory});
        m_recorder.ScriptBackBuffer(32, width, height);
        // The windowed device only serves as the last argument for creating the real one, so its
        // handle is closed as soon as that one is the default.
        HGrDevice windowed = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        GrDeviceSetDisplayMode(windowed, GR_DISPLAY_WINDOWED);
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, windowed);
        GrDeviceSetDefault(m_device);
        HandleClose(windowed);
        ASSERT_TRUE(GrDeviceValidate(m_device));
        ASSERT_EQ(GrDeviceGetOption(nullptr, GR_OPT_CAPS), caps);
        m_water = MapWaterCreate();
    }
    // The water goes before the device it was built on. Clearing both pointers makes a second call
    // harmless, which the destructor relies on after a test has closed by itself.
    void Close() {
        if (m_water)
            MapWaterDestroy(m_water);
        m_water = nullptr;
        HandleCloseSafe(m_device);
        m_device = nullptr;
    }
    // Eye, time step and sun are the same on every call, so a difference between two updates comes
    // from the parameters alone. The result tells whether a reflection pass is wanted.
    bool Update(const MapWaterParams & p) { return MapWaterUpdate(m_water, {0, 0, -100}, 0.016f, SUN, SUN_COLOUR, p); }
    MapWaterDevState State() const { return MapWaterDevGet(m_water); }
    std::vector<HandleRec *> Drawn() {
        std::vector<HandleRec *> list;
        MapWaterDraw(m_water, &list);
        return list;
    }
    // The textures the shown material reads, by their ids.
    std::vector<uint32_t> MaterialTextures() {
        // Needs a built model, so call it only after an Update that left State().model set.
        const GrModelPart & part = GrModelTestPart(State().model, 0);
        const uint32_t * ids = nullptr;
        const uint32_t count = DdiMaterialGetTextures(part.collageId, &ids);
        return std::vector<uint32_t>(ids, ids + count);
    }

    CGrRecorder m_recorder{DDI_BACKEND_DX9};
    HGrDevice   m_device = nullptr;
    MapWater *  m_water = nullptr;
};

// Tier by capability word and settings: what it holds, the kind of material and whether a
// reflection pass is asked for.
TEST_F(MapWaterTest, EachCapabilityWordAndSettingTakeItsTier) {
    const struct {
        const char *   what;
        uint32_t       caps;
        MapWaterParams params;
        // Makes the first material preparation fail. With fresnel and specular set, tier 4 is
        // tried first, is refused, and the water settles on tier 3 with 3 textures instead of 4.
        bool           refuseFirst;
        uint32_t       tier;
        bool           programs, compiled;
        uint32_t       textures;  // read by the material
    } cases[] = {
        {"no render targets: the base texture alone", SHADERS & ~TARGETS, Params(0.5f, 1, 1), false, 0, false, false, 1},
        {"fresnel 0 and bumpScale2 0: animated frames", TARGETS, Params(0, 0, 0), false, 1, false, false, 4},
        {"bumpScale2 only: bump stages", TARGETS, Params(0, 0, 1), false, 2, false, false, 4},
        {"fresnel without shaders: bump stages", TARGETS, Params(0.5f, 0, 1), false, 2, false, false, 4},
        {"fresnel: programs", SHADERS | P, Params(0.5f, 0, 1), false, 3, true, false, 3},
        {"fresnel without program materials: compiled", SHADERS, Params(0.5f, 0, 1), false, 3, false, true, 3},
        {"fresnel and specular: two program passes", SHADERS | P, Params(0.5f, 1, 1), false, 4, true, false, 4},
        {"fresnel and specular compiled", SHADERS, Params(0.5f, 1, 1), false, 4, false, true, 4},
        {"fresnel refused: one tier down", SHADERS | P, Params(0.5f, 0, 1), true, 2, false, false, 4},
        {"specular refused: one tier down", SHADERS | P, Params(0.5f, 1, 1), true, 3, true, false, 3},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        // Counts preparations within one case, as it starts at 0 on each pass of the loop. The
        // handler is installed before Open and Update so that it sees the very first material.
        uint32_t prepared = 0;
        // The answer is read once the action ran: the first material only is refused.
        m_recorder.OnRecord(DDI_CMD_PREPARE_MATERIAL, [&](uint32_t, const DdiCommand &) {
            m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, c.refuseFirst && ++prepared == 1 ? DDI_FAILED : DDI_OK);
        });
        Open(c.caps);
        const bool reflection = Update(c.params);
        const MapWaterDevState s = State();
        EXPECT_EQ(s.tier, c.tier);
        ASSERT_TRUE(s.model && s.material);
        EXPECT_EQ(GrModelTestLayer(s.model), 7u);
        EXPECT_EQ(reflection, c.tier > 0);
        // The textures held add up to the count the material reads: tier 0 has base alone; tier 1
        // target, colour, frame0 and base; tier 2 the same with bump for frame0; tier 3 target,
        // bump and fresnel; tier 4 adds glint.
        EXPECT_EQ(s.target != nullptr, c.tier > 0);
        EXPECT_EQ(s.colour != nullptr, c.tier == 1 || c.tier == 2);
        EXPECT_EQ(s.frame0 != nullptr, c.tier == 1);
        EXPECT_EQ(s.bump != nullptr, c.tier >= 2);
        EXPECT_EQ(s.fresnel != nullptr, c.tier >= 3);
        EXPECT_EQ(s.glint != nullptr, c.tier == 4);
        EXPECT_EQ(s.base != nullptr, c.tier <= 2);
        const GrModelPart & part = GrModelTestPart(s.model, 0);
        // From tier 3 on exactly one of the two holds: a program material if the capability word
        // has P, a compiled one otherwise. Below that neither does.
        EXPECT_EQ((part.materialFlags & PROGRAMS_KIND) != 0, c.programs);
        EXPECT_EQ(DdiMaterialIsCompiled(part.materialObjectId) != 0, c.compiled);
        EXPECT_EQ(MaterialTextures().size(), c.textures);
        EXPECT_EQ(Drawn(), std::vector<HandleRec *>{s.model});
        // The handler refers to locals of this loop pass, so it has to be removed before they go
        // out of scope.
        m_recorder.OnRecord(DDI_CMD_PREPARE_MATERIAL, nullptr);
        Close();
    }
}

// The reflection pass: into the target with the surface's clip plane, the depth cleared, then
// the back buffer again without planes.
TEST_F(MapWaterTest, TheReflectionRendersIntoItsTargetAboveTheSurface) {
    Open(SHADERS | P);
    std::vector<std::string> seen;
    // All three handlers append to one list, so the order between the different kinds of command
    // is checked, not just that each occurs. They are in place before Update, which therefore must
    // not issue such commands of its own.
    m_recorder.OnRecord(DDI_CMD_SET_RENDER_TARGET, [&](uint32_t, const DdiCommand & c) {
        const auto & t = reinterpret_cast<const DdiCmdSetRenderTarget &>(c);
        seen.push_back(t.textureId == DDI_NO_TEXTURE ? "back buffer" : "target " + std::to_string(t.textureId));
    });
    m_recorder.OnRecord(DDI_CMD_SET_CLIP_PLANES, [&](uint32_t, const DdiCommand & c) {
        seen.push_back("planes " + std::to_string(reinterpret_cast<const DdiCmdSetClipPlanes &>(c).count));
    });
    m_recorder.OnRecord(DDI_CMD_CLEAR, [&](uint32_t, const DdiCommand & c) {
        seen.push_back("clear " + std::to_string(reinterpret_cast<const DdiCmdClear &>(c).flags));
    });
    ASSERT_TRUE(Update(Params(0.5f, 0, 1)));
    const MapWaterDevState s = State();
    MapWaterDrawReflection(m_water, 0, nullptr);
    // Flushed before the comparison, so that commands still queued reach the handlers.
    GrDeviceFlush(nullptr);
    const std::string target = "target " + std::to_string(GrTestTextureId(s.target));
    const std::vector<std::string> expected = {target, "planes 1", "clear 2", "back buffer", "planes 0"};
    EXPECT_EQ(seen, expected);
    // The handlers write into the local list, and the fixture still closes the water and device
    // after the test body has ended, so they are removed here.
    m_recorder.OnRecord(DDI_CMD_SET_RENDER_TARGET, nullptr);
    m_recorder.OnRecord(DDI_CMD_SET_CLIP_PLANES, nullptr);
    m_recorder.OnRecord(DDI_CMD_CLEAR, nullptr);
}

// Drawing needs one alpha above 0; reflecting needs the first above 0 and the second below 255.
// All cases run on the same water, so a change of alpha must take effect at the next Update
// without reopening.
TEST_F(MapWaterTest, TheAlphasDecideDrawingAndReflecting) {
    const struct {
        const char * what;
        uint8_t      alpha1, alpha2;
        bool         drawn, reflection;
    } cases[] = {
        {"both alphas 0: neither", 0, 0, false, false},
        {"colour2 opaque: drawn, nothing to reflect through", 192, 255, true, false},
        {"colour1 alone: drawn, no reflection", 0, 96, true, false},
        {"both: drawn and reflected", 192, 96, true, true},
    };
    Open(SHADERS | P);
    for (const auto & c : cases) {
        MapWaterParams p = Params(0.5f, 0, 1);
        p.color1[3] = c.alpha1, p.color2[3] = c.alpha2;
        EXPECT_EQ(Update(p), c.reflection) << c.what;
        EXPECT_EQ(!Drawn().empty(), c.drawn) << c.what;
    }
}

// Each side drops to a power of two, at most 1024 by 512, and is halved without full quality: 1024
// x 768 gives 1024 x 512, or 512 x 256. The height does not exceed the width, so 300 x 2000 gives
// 256 x 256. The 8 x 8 results are no general minimum, as 2 x 2 halved gives 1 x 1.
TEST(MapWaterTarget, TheScreenSizesTheReflectionTarget) {
    const struct {
        uint32_t width, height;
        bool     full;
        uint32_t w, h;
    } cases[] = {
        {1024, 768, true, 1024, 512}, {1024, 768, false, 512, 256}, {1600, 200, true, 1024, 128},
        {640, 480, true, 512, 256},   {300, 2000, true, 256, 256},  {1, 768, true, 8, 8},
        {1024, 0, false, 8, 8},       {4096, 4096, true, 1024, 512}, {2, 2, false, 1, 1},
    };
    for (const auto & c : cases) {
        uint32_t w = 0, h = 0;
        MapWaterTargetSize(c.width, c.height, c.full, &w, &h);
        EXPECT_EQ(w, c.w) << c.width << " x " << c.height << " full " << c.full;
        EXPECT_EQ(h, c.h) << c.width << " x " << c.height << " full " << c.full;
    }
}

// Full quality with the video memory it needs; less memory or the reduced quality halves it.
TEST_F(MapWaterTest, VideoMemoryAndQualitySizeTheTarget) {
    const struct {
        uint32_t memory, quality, w, h;
    } cases[] = {
        {FULL_MEMORY, 1, 1024, 512}, {FULL_MEMORY - 1, 1, 512, 256}, {FULL_MEMORY, 0, 512, 256}};
    for (const auto & c : cases) {
        Open(SHADERS | P, c.memory);
        // Set before the first Update, which is where the target gets its size.
        MapWaterSetQuality(m_water, c.quality);
        Update(Params(0.5f, 0, 1));
        EXPECT_EQ(State().targetWidth, c.w) << c.memory << " " << c.quality;
        EXPECT_EQ(State().targetHeight, c.h) << c.memory << " " << c.quality;
        Close();
    }
}

TEST_F(MapWaterTest, ANewTextureNameRebuildsAtTheNextUpdate) {
    Open(SHADERS | P);
    Update(Params(0.5f, 0, 1));
    const MapWaterDevState before = State();
    ASSERT_TRUE(before.model);
    // Kept as a number because the water lets go of this texture when the name changes, so the old
    // handle is not to be used afterwards.
    const uint32_t procedural = GrTestTextureId(before.bump);
    // The name change drops model and bump at once, but the new ones come only with the next
    // Update; in between nothing is drawn.
    MapWaterSetBumpTexture(m_water, L"ripples");
    EXPECT_FALSE(State().model);
    EXPECT_FALSE(State().bump);
    EXPECT_TRUE(Drawn().empty());
    Update(Params(0.5f, 0, 1));
    const MapWaterDevState after = State();
    ASSERT_TRUE(after.model && after.bump);
    EXPECT_NE(GrTestTextureId(after.bump), procedural);
    // The same settings again build nothing.
    Update(Params(0.5f, 0, 1));
    // The same handles as before show that the objects were kept, not replaced by equal ones.
    EXPECT_EQ(State().model, after.model);
    EXPECT_EQ(State().material, after.material);
}

TEST(MapWaterLoad, TheBodySetsTheQuality) {
    std::wstring names;
    for (int i = 0; i < 32; ++i)
        names += L"frame" + std::to_wstring(i) + L'\0';
    // Each name ends in a zero and an empty name ends the list. The load is given no length, so it
    // depends on this terminator.
    names += L'\0';
    const struct {
        const char *         what;
        // The first four bytes are the version, low byte first, and the fifth is the quality,
        // where any non-zero value means full and further bytes are ignored. An empty body means
        // full quality, while another version or a missing fifth byte means reduced.
        std::vector<uint8_t> body;
        uint32_t             quality;
    } cases[] = {
        {"empty", {}, 1},
        {"version 1, full", {1, 0, 0, 0, 1}, 1},
        {"version 1, reduced", {1, 0, 0, 0, 0}, 0},
        {"version 1, any other non-zero", {1, 0, 0, 0, 7, 9}, 1},
        {"version 2", {2, 0, 0, 0, 1}, 0},
        {"too short", {1, 0, 0, 0}, 0},
    };
    CTestLogLines log;
    for (const auto & c : cases) {
        MapWater * water = MapWaterLoad(c.body.size(), c.body.empty() ? nullptr : c.body.data(), names.c_str());
        ASSERT_TRUE(water) << c.what;
        EXPECT_EQ(MapWaterDevGet(water).quality, c.quality) << c.what;
        EXPECT_EQ(water->frameNames[31], L"frame31") << c.what;
        MapWaterDestroy(water);
    }
    // The unknown version and the short body are accepted silently: neither may log a line.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

// Fewer than 32 frame names: the rest are grey, said once; the map still loads.
TEST(MapWaterLoad, MissingFramesAreGreyAndLoggedOnce) {
    CTestLogLines log;
    const uint8_t body[5] = {1, 0, 0, 0, 1};
    // The literal's own closing zero follows the one after "two" and so ends the list after two
    // names.
    MapWater * water = MapWaterLoad(sizeof body, body, L"one\0two\0");
    ASSERT_TRUE(water);
    EXPECT_EQ(water->frameNames[1], L"two");
    EXPECT_TRUE(water->frameNames[2].empty());
    // One line covers all 30 missing names, and it gives the number found.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("2 of 32"), std::string::npos);
    MapWaterDestroy(water);
}

} // namespace
