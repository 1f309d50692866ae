/*
 * Tests the map spring and the post-processing passes on a device whose backend records commands
 * instead of drawing. A test opens the device with chosen capabilities and size, sets effect
 * targets, steps them with an update, then checks either the computed outputs or the text of the
 * recorded commands. The post-processing functions take no object, so their state is shared: it
 * carries over from one call to the next until a reset, and it must be shut down before the device
 * is closed.
 */
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/PostProcInt.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Gr/Support/GrGolden.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Support/TestAssert.h"
#include "Ui/Map/MapSpring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

// Both bits are needed before the pass targets are created; SupportedDevices checks that either
// one alone is not enough.
constexpr uint32_t CAPS = 0x80000 | 0x4000;
constexpr uint32_t MEMORY = 64u << 20;
// Appears as argb=0xff102030 in the frame text that Targets expects, so a change here must be made
// there too.
constexpr uint32_t CLEAR = 0xFF102030;

// The device is not made in the constructor, because tests differ in capabilities and back buffer
// size. Each test calls Open itself, and the destructor takes down what Open built.
class PostProc : public testing::Test {
protected:
    void Open(uint32_t caps = CAPS, uint32_t width = 64, uint32_t height = 64) {
        m_recorder.ScriptAdapter({0, 0, caps, 0, 0, 0, MEMORY});
        m_recorder.ScriptBackBuffer(32, width, height);
        m_recorder.ScriptResidentOnTouch();
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        // The post-processing calls take no device argument, so the default has to be set before
        // PostProcDetectSupport below.
        GrDeviceSetDefault(m_device);
        // Level 0 sends the scene down the direct road with the fallback overlay, as Roads shows,
        // so a nonzero level is needed for the pass chain.
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL, 3);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(m_device));
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_CAPS, caps);
        m_scene = GrBuildSolidMaterial(0xFF808080);
        const float rect[4] = {0, 0, 1, 1};
        m_model = GrBuildRectModel(rect, 1, 0, m_scene);
        GrModelBindView(m_model);
        // Overlays are drawn from sort class 16 only.
        m_overlay = GrBuildRectModel(rect, 1, 0, m_scene);
        GrModelBindView(m_overlay);
        GrModelTestPart(m_overlay, 0).sortClass = 16;
        PostProcDetectSupport();
        // Drops the commands of the setup, so a test that expects empty text, such as Targets,
        // sees just its own calls.
        m_recorder.Clear();
    }
    // Takes things down in dependency order: the passes first, then a present, then the models
    // before the material they were built with, and the device last.
    ~PostProc() override {
        // Null when Open never ran or when the test closed the handles itself, as SupportedDevices
        // does; closing them again here would release them twice.
        if (!m_device)
            return;
        PostProcShutdown();
        GrDevicePresent(m_device);
        HandleClose(m_overlay);
        HandleClose(m_model);
        HandleClose(m_scene);
        HandleClose(m_device);
    }

    // Gives lower-case digits with no prefix and no leading zeros, for example 26 gives 1a;
    // Commands puts the 0x in front when it builds its pattern. Eight digits and the terminator
    // fit easily in 16 characters.
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof(text), "%x", value);
        return text;
    }
    // One frame after an update that changes nothing: the road's commands, then the composites
    // the pass cache holds.
    std::string Frame(bool overlay = false) {
        TArray<HGrModel> models;
        models.Push(m_model);
        TArray<HGrModel> over;
        if (overlay)
            over.Push(m_overlay);
        // A step of zero seconds gives the springs no time to move, so the frame shows the state
        // the test has set up. Time has to be passed beforehand, as BlendFully does.
        PostProcUpdate(0);
        // Anything the update sent is dropped here, so the text begins with the scene's own
        // commands.
        m_recorder.Clear();
        PostProcRenderScene(&models, &over, true, CLEAR);
        GrDevicePresent(m_device);
        return Commands() + "composite " + CompositeName(PostProcTestSlotData(0)) + ", distorted " +
               CompositeName(PostProcTestSlotData(1)) + "\n";
    }
    // Compares addresses, not contents: a slot holds a pointer to one of the program arrays. An
    // empty slot or an unlisted program gives "none".
    static const char * CompositeName(const void * data) {
        const struct {
            const uint8_t * data;
            const char *    name;
        } names[] = {{g_postAdd, "additive"}, {g_postSaturate, "saturation"}, {g_postTint, "tinted"},
                     {g_postDistort, "distorted"}, {g_postScreenBlend, "screen blend"}};
        for (const auto & n : names)
            if (n.data == data)
                return n.name;
        return "none";
    }
    // The commands that show the road: targets, clears, copies, batches (their part count) and
    // results, with the targets named by number.
    std::string Commands() {
        std::string text;
        for (std::string line : m_recorder.Lines()) {
            // Texture ids depend on the order of creation, so they are replaced by target numbers
            // to keep the expected text stable. A target without a texture is skipped.
            for (uint32_t target = 1; target < 5; ++target) {
                HandleRec * texture = PostProcGetTexture(target);
                if (!texture)
                    continue;
                const uint32_t id = GrTestTextureId(texture);
                char name[16];
                std::snprintf(name, sizeof(name), "texture=T%u", target);
                // Accepts the id in hex or decimal. The word boundary keeps a short id from
                // matching the start of a longer one: id 1 must not turn texture=12 into T12 for
                // target 1.
                line = std::regex_replace(line, std::regex("texture=(0x" + Hex(id) + "|" + std::to_string(id) + ")\\b"),
                                          name);
            }
            if (line.find("DRAW_BATCH") != std::string::npos) {
                size_t parts = 0;
                for (size_t at = line.find("BATCH_GEOSET_PART"); at != std::string::npos;
                     at = line.find("BATCH_GEOSET_PART", at + 1))
                    ++parts;
                // Keeps the three-character prefix, such as "b2 ", and replaces the rest of the
                // batch by its part count, so the text does not depend on the batch's other
                // fields.
                line = line.substr(0, 3) + "DRAW_BATCH parts=" + std::to_string(parts);
            }
            // These lines say nothing about the road taken, so they are left out of the compared
            // text.
            if (line.find("TOUCH_TEXTURES") == std::string::npos && line.find("PERF_GRAPH") == std::string::npos &&
                line != "b1 -> 0")
                text += line + "\n";
        }
        return text;
    }
    // One second is a thousand times the smoothing time of 0.001, so the blend ends within 1e-4 of
    // 1 without stepping many frames.
    void BlendFully() {
        PostProcBlendIn(0.001f);
        PostProcUpdate(1.0f);
    }
    // Reads back the four floats of a named constant from the device, so it has to be called after
    // the draw that sets them. Returns null when the register lies beyond the constants the device
    // holds.
    const float * Constant(const char name[]) {
        uint32_t count = 0;
        const float * vectors = nullptr;
        m_recorder.Table().deviceGetShaderConstants(GrTestDeviceId(m_device), &count, &vectors);
        const uint32_t reg = GrMatConstGetRegister(name);
        return reg < count ? vectors + 4 * reg : nullptr;
    }

    // A member, so it is destroyed after the destructor body has closed the device that sends its
    // commands here.
    CGrRecorder  m_recorder{DDI_BACKEND_DX9};
    HGrDevice    m_device = nullptr;
    HGrMaterial  m_scene = nullptr;
    HGrModel     m_model = nullptr;
    HGrModel     m_overlay = nullptr;
};

} // namespace

// Steps of the spring against values worked out by hand from the stepping rule.
TEST(MapSpring, StepsTowardsTheTarget) {
    // The expected numbers take current and velocity to start at zero.
    MapSpring2 spring;
    spring.smoothing = 0.5f;
    spring.target[0] = 1;
    spring.target[1] = -2;
    // omega 4, x 0.4: k = 1 / 1.490667; temp = (0 + 4 * -1) * 0.1 = -0.4.
    SpringSmooth2(&spring, 0.1f);
    // k is 1 / (1 + x + x²/2 + x³/6) with x = omega * dt, here 1 / (1 + 0.4 + 0.08 + 0.010667).
    // The first axis lands at about 0.061, and the second, with a target of -2, at -2 times that.
    EXPECT_NEAR(spring.current[0], 1 + (-1 - 0.4) / 1.490667, 1e-5);
    EXPECT_NEAR(spring.velocity[0], (0 + 4 * 0.4) / 1.490667, 1e-5);
    EXPECT_NEAR(spring.current[1], -2 + (2 + 0.8) / 1.490667, 1e-5);
    // About 3.3 seconds, more than six times the smoothing time, which brings both axes within the
    // 1e-4 checked below.
    for (int i = 0; i < 200; ++i)
        SpringSmooth2(&spring, 1.0f / 60);
    EXPECT_NEAR(spring.current[0], 1, 1e-4);
    EXPECT_NEAR(spring.current[1], -2, 1e-4);
}

TEST_F(PostProc, IdleBlendKeepsRestingValues) {
    Open();
    PostProcReset();
    PostProcSetScalarTarget(0.8f);
    PostProcSetPairTarget(0.5f, 1.2f);
    PostProcSetColorTarget(0xFF00FF00, 0.5f, 0.2f);
    PostProcSetVectorTarget(0.1f, 2, 3);
    PostProcSetEnvironmentScalar(false, 0.25f);
    PostProcUpdate(0.1f);
    PostProcTestOutputs out = PostProcTestGetOutputs();
    // No blend-in was asked for, so the targets set above must leave no trace. The environment's
    // bloom of 0.25 comes through because it is itself a resting value.
    EXPECT_EQ(out.active, 0u);
    EXPECT_EQ(out.bloom, 0.25f);
    EXPECT_EQ(out.motion[0], 0.0f);
    EXPECT_EQ(out.motion[1], 1.0f);
    EXPECT_EQ(out.grade[1], 1.0f);
    EXPECT_EQ(out.tint[0], 1.0f);
    EXPECT_EQ(out.requests, 1u) << "only the resting bloom";
    PostProcSetEnvironmentScalar(false, 0);
    PostProcUpdate(0.1f);
    EXPECT_EQ(PostProcTestGetOutputs().requests, 0u);

    // Blended in, the effects show; blended out at once, they are gone in the same frame.
    PostProcSetScalarTarget(0.8f);
    BlendFully();
    out = PostProcTestGetOutputs();
    EXPECT_NEAR(out.blend, 1, 1e-4);
    EXPECT_EQ(out.active, 1u);
    // The blend is already within 1e-4 of 1 here while the bloom is still short of its 0.8 target,
    // so the bloom eases separately from the blend.
    EXPECT_GT(out.bloom, 0.3f) << "eased from the resting bloom";
    EXPECT_LT(out.bloom, 0.8f);
    // A smoothing time of zero must end the blend in one step, however short the frame.
    PostProcBlendOut(0);
    PostProcUpdate(0.016f);
    out = PostProcTestGetOutputs();
    EXPECT_NEAR(out.blend, 0.0f, 1e-6);
    EXPECT_EQ(out.active, 0u);
    EXPECT_EQ(out.requests, 0u);
}

TEST_F(PostProc, SaturationThreshold) {
    Open();
    const struct {
        // A saturation close enough to 1 counts as no effect and requests no pass. 0.97 still asks
        // for request bit 8, while 0.98 already asks for nothing.
        float saturation;
        uint32_t requests;
    } cases[] = {{0.97f, 8}, {0.98f, 0}, {1.0f, 0}};
    for (const auto & c : cases) {
        PostProcReset();
        PostProcSetColorTarget(0xFFFFFFFF, 0, c.saturation);
        BlendFully();
        EXPECT_EQ(PostProcTestGetOutputs().requests, c.requests) << c.saturation;
    }
}

// The spring pair of the colour grade and the tint, the motion blur and the distortion's phase.
TEST_F(PostProc, OutputsFollowTheSprings) {
    Open();
    PostProcReset();
    PostProcSetEnvironmentColor(0xFF000000, 0.2f, 1.0f);
    PostProcUpdate(0);  // idle: the outputs at their resting values
    PostProcSetColorTarget(0xFFFF0000, 0.6f, 0.5f);
    PostProcSetPairTarget(0.5f, 1.5f);
    PostProcSetVectorTarget(0.1f, 2, 4);
    PostProcBlendIn(1);
    PostProcUpdate(0.1f);
    const PostProcTestOutputs out = PostProcTestGetOutputs();
    // Twice stepped from 0 with omega 2: the blend after two steps of 0.1 s.
    const float k = 1 / (1 + 0.2f + 0.02f + 0.008f / 6);
    // The same stepping rule as in the MapSpring test, with x = 2 * 0.1 = 0.2. The first step
    // gives b1 of about 0.0175 and v1 of about 0.3275; the second gives b2 of about 0.0614.
    const float b1 = 1 - (1 + 0.2f) * k;
    const float v1 = (0 - 2 * (-0.2f)) * k;
    const float temp = (v1 + 2 * (b1 - 1)) * 0.1f;
    const float b2 = 1 + (b1 - 1 + temp) * k;
    EXPECT_NEAR(out.blend, b2, 1e-6);
    // Each output is resting + (target - resting) * blend: here 0.2 + 0.4 * 0.0614, about 0.225.
    EXPECT_NEAR(out.grade[0], 0.2f + (0.6f - 0.2f) * b2, 1e-6);
    EXPECT_NEAR(out.grade[1], 1 + (0.5f - 1) * b2, 1e-6);
    EXPECT_NEAR(out.tint[0], b2, 1e-6) << "from the resting black towards red, by the blend";
    EXPECT_EQ(out.tint[1], 0.0f);
    EXPECT_NEAR(out.motion[0], 0.5f * b2, 1e-6);
    EXPECT_NEAR(out.motion[1], 1 + 0.5f * b2, 1e-6);
    // The phase advances by speed times time, 4 * 0.1, and is not scaled by the blend.
    EXPECT_NEAR(out.phase, 0.4f, 1e-6);
    EXPECT_EQ(out.requests, 4u | 8u);
}

TEST_F(PostProc, Roads) {
    Open();
    std::string text;
    // The title becomes part of the text compared with the golden file, so rewording one changes
    // the expected result.
    auto road = [&](const char title[], bool overlay = false) { text += std::string("# ") + title + "\n" + Frame(overlay); };
    // The roads build on each other: targets, blend and device options stay set until a later line
    // changes them. Moving or inserting a road can therefore change the ones after it.
    PostProcReset();
    road("idle: direct");
    road("overlay only: scene into target 3, copied, overlay on top", true);
    PostProcSetPairTarget(0.5f, 1.25f);
    BlendFully();
    road("motion blur only: previous frame over the back buffer, captured");
    PostProcReset();
    PostProcSetScalarTarget(0.5f);
    BlendFully();
    road("bloom: the chain and the additive composite");
    PostProcSetEnvironmentScalar(true, 0);
    road("alternate: the screen blend");
    PostProcSetEnvironmentScalar(false, 0);
    PostProcSetColorTarget(0xFF8040C0, 0, 0.5f);
    road("saturation");
    PostProcSetColorTarget(0xFF8040C0, 0.5f, 0.5f);
    PostProcUpdate(1.0f);
    road("tint");
    PostProcSetVectorTarget(0.05f, 2, 1);
    road("distortion: the tinted program on the grid");
    GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_ANTIALIAS, 2);
    road("anti-aliasing: the scene on the back buffer, captured, then the chain");
    // The option is put back so that the next road differs from the earlier ones by shader quality
    // and not by anti-aliasing as well.
    GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_ANTIALIAS, 0);
    GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL, 0);
    road("shader quality 0: direct, with the fallback overlay");
    GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL, 3);
    GrDeviceSetDebugMode(m_device, 2);
    road("debug mode 2: direct, no overlay");
    GrDeviceSetDebugMode(m_device, 0);
    GrExpectGolden("postproc_roads", text);
}

// Quarter targets round down; a second prepare at the same size and flush count sends nothing;
// a failed check gives the targets up until they are requested again.
TEST_F(PostProc, Targets) {
    Open(CAPS, 1023, 767);
    // Indexed by target number, with zero meaning no texture. 1023 / 4 = 255.75 and 767 / 4 =
    // 191.75 round down to 255 x 191, while target 3 keeps the full size.
    const uint32_t expected[5][2] = {{0, 0}, {255, 191}, {255, 191}, {1023, 767}, {0, 0}};
    for (uint32_t target = 1; target < 5; ++target) {
        HandleRec * texture = PostProcGetTexture(target);
        if (!expected[target][0]) {
            EXPECT_FALSE(texture);
            continue;
        }
        ASSERT_TRUE(texture);
        DdiSize size{};
        uint32_t levels = 0, flags = 0;
        m_recorder.Table().textureGetData(GrTestTextureId(texture), &size, &levels, &flags);
        EXPECT_EQ(size.width, expected[target][0]) << target;
        EXPECT_EQ(size.height, expected[target][1]) << target;
    }
    EXPECT_FALSE(PostProcGetTexture(0));
    EXPECT_TRUE(PostProcPrepareTargets());
    EXPECT_TRUE(PostProcPrepareTargets());
    // Open cleared the recorder, so the empty text covers both calls above.
    EXPECT_EQ(m_recorder.Text(), "");

    // The next flush: the targets are checked, and a failure gives them up.
    GrDeviceFlush(m_device);
    m_recorder.Clear();
    EXPECT_TRUE(PostProcPrepareTargets());
    EXPECT_NE(m_recorder.Text().find("SET_RENDER_TARGET"), std::string::npos);
    // The targets are checked once per flush count, so without another flush the scripted failure
    // would not be met.
    GrDeviceFlush(m_device);
    m_recorder.Answer(DDI_CMD_SET_RENDER_TARGET, DDI_FAILED);
    EXPECT_FALSE(PostProcPrepareTargets());
    EXPECT_FALSE(PostProcGetTexture(3));
    m_recorder.Answer(DDI_CMD_SET_RENDER_TARGET, DDI_OK);
    // The backend answers normally again, yet the call still fails: a failed check is remembered
    // until PostProcRequestTargets.
    EXPECT_FALSE(PostProcPrepareTargets()) << "given up";
    PostProcSetScalarTarget(0.5f);
    BlendFully();
    // The batch's two parts are the scene's rectangle and the fallback overlay.
    EXPECT_EQ(Frame(), "b2 CLEAR flags=0x3 argb=0xff102030\nb2 DRAW_BATCH parts=2\nb2 -> 0\n"
                       "b2 PRESENT skip=0\nb2 -> 0\ncomposite none, distorted none\n")
        << "drawn directly, the bloom through the fallback overlay";
    EXPECT_TRUE(PostProcRequestTargets(POSTPROC_TARGET_3));
    EXPECT_TRUE(PostProcGetTexture(3));
}

TEST_F(PostProc, EmptyClientAreaFailsTheFrameOnly) {
    Open(CAPS, 0, 0);
    // An empty client area fails the call but is not remembered as a failure, unlike the failed
    // check in Targets; once there is a size, the targets come back without a request.
    EXPECT_FALSE(PostProcPrepareTargets());
    EXPECT_FALSE(PostProcGetTexture(3));
    m_recorder.ScriptBackBuffer(32, 32, 16);
    GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, 32);
    GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, 16);
    EXPECT_TRUE(PostProcPrepareTargets()) << "not given up";
    EXPECT_TRUE(PostProcGetTexture(3));
}

// Both capabilities are needed; bit 0x200 is not read.
TEST_F(PostProc, SupportedDevices) {
    const struct {
        uint32_t caps;
        bool supported;
    } cases[] = {{0x80000, false}, {0x4000, false}, {CAPS | 0x200, true}};
    for (const auto & c : cases) {
        Open(c.caps);
        // True even for devices lacking a capability, so it does not tell whether the targets
        // exist; the texture does.
        EXPECT_TRUE(PostProcIsEnabled());
        EXPECT_EQ(PostProcGetTexture(3) != nullptr, c.supported) << std::hex << c.caps;
        PostProcShutdown();
        GrDevicePresent(m_device);
        EXPECT_FALSE(PostProcIsEnabled());
        HandleClose(m_overlay);
        HandleClose(m_model);
        HandleClose(m_scene);
        HandleClose(m_device);
        // Keeps the destructor from closing the handles a second time, and the next pass of the
        // loop opens a new device.
        m_device = nullptr;
    }
}

// The fallback overlay's grey: floor(k x bloom x 255 + 128), k a quarter, an eighth for the
// alternate composite, capped at 255.
TEST_F(PostProc, FallbackOverlayColour) {
    Open(0);
    const struct {
        float bloom;
        bool alternate;
        // 0.5 / 4 * 255 + 128 = 159.875 gives 159; 0.5 / 8 * 255 + 128 = 143.94 gives 143; 4 / 4 *
        // 255 + 128 = 383 is capped at 255.
        uint32_t grey;
    } cases[] = {{0.5f, false, 159}, {0.5f, true, 143}, {4.0f, false, 255}};
    for (const auto & c : cases) {
        PostProcReset();
        PostProcSetEnvironmentScalar(c.alternate, c.bloom);
        PostProcUpdate(0);
        // Starts empty, so the single model found afterwards is the overlay that the render call
        // itself appended to the caller's list.
        TArray<HGrModel> models;
        PostProcRenderScene(&models, nullptr, false, CLEAR);
        ASSERT_EQ(models.Count(), 1u);
        EXPECT_EQ(models[0], PostProcTestOverlayModel());
        // The multiplication copies the grey into all four bytes, alpha included: 159 is 0x9f and
        // gives 0x9f9f9f9f.
        EXPECT_EQ(GrModelTestPart(models[0], 0).argb, c.grey * 0x01010101u) << c.bloom;
        GrDevicePresent(m_device);
    }
}

// Switching composites rebuilds slot 0's material but keeps its model; the grid's size; the
// constants each pass leaves.
TEST_F(PostProc, PassesAndConstants) {
    Open();
    PostProcGrade grade{0.5f, 0.25f, 0.75f, {0.2f, 0.4f, 0.6f}, {0.1f, 2.0f, 0.3f}};
    PostProcDrawComposite(POSTPROC_ADDITIVE, 3, 1, 0, grade);
    HandleRec * model = PostProcTestSlotModel(0);
    ASSERT_TRUE(model);
    for (int frame = 0; frame < 4; ++frame) {
        // Starts with the tinted kind because the slot already holds the additive one, so each
        // round really switches.
        const PostProcComposite kind = frame % 2 ? POSTPROC_ADDITIVE : POSTPROC_TINTED;
        PostProcDrawComposite(kind, 3, 1, 0, grade);
        EXPECT_EQ(PostProcTestSlotModel(0), model);
        EXPECT_EQ(PostProcTestSlotData(0), kind == POSTPROC_ADDITIVE ? g_postAdd : g_postTint);
    }
    const auto expect4 = [&](const char name[], std::initializer_list<float> values) {
        const float * got = Constant(name);
        // An assertion in a lambda leaves just the lambda: a missing constant is reported without
        // being read, and the remaining checks still run.
        ASSERT_TRUE(got) << name;
        int i = 0;
        for (float v : values)
            EXPECT_FLOAT_EQ(got[i++], v) << name << " " << i - 1;
    };
    // Amounts are scaled and shifted before they reach the shader: 0.5 becomes 0.498 and 0.75
    // becomes 0.743.
    const float bloom = 0.98f * 0.5f + 0.008f, saturation = 0.98f * 0.75f + 0.008f;
    expect4("BloomAmount", {bloom, bloom, bloom, bloom});
    expect4("PostProcSaturation", {saturation, saturation, saturation, saturation});
    expect4("PostProcTintColor", {0.2f, 0.4f, 0.6f, 0.25f});
    // One minus each tint channel, with the same tint amount of 0.25 in the fourth place.
    expect4("PostProcTintColorComp", {0.8f, 0.6f, 0.4f, 0.25f});
    PostProcDrawComposite(POSTPROC_DISTORTED, 3, 1, 0, grade);
    expect4("DistortAFT", {0.1f, 2.0f * 3.1415927f, 0.3f, 0});
    uint32_t vertices = 0, indices = 0;
    PostProcTestGeometry(true, &vertices, &indices);
    // A grid of 40 x 40 vertices has 39 x 39 cells of two triangles each: 1521 * 6 = 9126 indices.
    EXPECT_EQ(vertices, 1600u);
    EXPECT_EQ(indices, 9126u);
    PostProcTestGeometry(false, &vertices, &indices);
    EXPECT_EQ(vertices, 4u);
    EXPECT_EQ(indices, 6u);
    PostProcDrawDownsample(3, 1);
    expect4("ScreenDimsInv", {1 / 64.0f, 1 / 64.0f, 0, 0});
    PostProcDrawBlur(1, 2, true, 1.5f);
    // The source here is target 1, a quarter of 64 on each side, so the texel size is 1/16 and not
    // 1/64.
    expect4("BlurParams", {1 / 16.0f, 1 / 16.0f, 0, 1.5f});
    PostProcDrawMotionBlur(3, 0, 0.4f, 1.5f);
    expect4("MotionBlur", {0.25f, 0.5f, 0, 0.4f});
    GrDevicePresent(m_device);
}

TEST_F(PostProc, ProgrammingErrors) {
    Open();
    PostProcReset();
    PostProcSetEnvironmentScalar(true, 0);
    PostProcSetColorTarget(0xFFFFFFFF, 0.5f, 1);
    BlendFully();
    TArray<HGrModel> models;
    EXPECT_ASSERTS(PostProcRenderScene(&models, nullptr, true, CLEAR));  // a colour grade on the alternate composite
    // Ends the frame and selects the back buffer again, so the next checks do not start from
    // whatever the interrupted render left selected.
    GrDevicePresent(m_device);
    PostProcSelectBackBuffer();
    PostProcReset();
    PostProcReleaseTargets();
    EXPECT_ASSERTS(PostProcDrawCopy(3, 0));  // no source texture
    PostProcRequestTargets(POSTPROC_TARGET_1);
    // Target 1 is 16 x 16 here and the back buffer 64 x 64; a capture needs equal sizes.
    EXPECT_ASSERTS(PostProcCaptureBackBuffer(1));  // a target of another size
    PostProcSelectTarget(1, false);
    EXPECT_ASSERTS(PostProcPrepareTargets());  // while a pass target is selected
    // Leaves no pass target selected when the destructor shuts the passes down.
    PostProcSelectBackBuffer();
}
