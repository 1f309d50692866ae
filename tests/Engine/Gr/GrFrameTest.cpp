/*
 * Sends device calls through a recorder and checks what comes out: the command text, stored shader
 * constants, return values and converted pixels. The fixture makes a windowed device and a 64 by
 * 64 render target for every test. GoldenFrame cuts its recording into headed parts with Step,
 * which also adds the upkeep names gathered by the hook, and compares the joined text once. Other
 * tests set the recorder's answers, or run a callback on a command, to play the back end.
 */
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrGolden.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// File-level because RecordUpkeep is a free function with no fixture to reach. The constructor and
// Step empty it, so names don't run over into the next test or step.
std::vector<std::string> s_upkeep;

void RecordUpkeep(const char step[]) {
    s_upkeep.push_back(step);
}

class GrFrame : public testing::Test {
protected:
    // Clear comes after creation and validation so that what they record stays out of the text the
    // tests compare. The hook goes in last, on an emptied list.
    GrFrame() {
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        EXPECT_TRUE(GrDeviceValidate(m_device));
        m_recorder.Clear();
        m_id = GrTestDeviceId(m_device);
        m_texture = GrTextureCreateRenderTarget({64, 64}, true);
        s_upkeep.clear();
        GrDeviceTestSetUpkeepHook(RecordUpkeep);
    }
    ~GrFrame() override {
        // The hook comes off first so that closing the handles adds no upkeep names.
        GrDeviceTestSetUpkeepHook(nullptr);
        HandleClose(m_texture);
        HandleClose(m_device);
    }

    // The recording so far under a heading, with the upkeep steps seen; the recording restarts.
    void Step(const std::string & heading) {
        m_text += "# " + heading + "\n" + m_recorder.Text();
        for (const std::string & step : s_upkeep)
            m_text += "upkeep " + step + "\n";
        m_recorder.Clear();
        s_upkeep.clear();
    }

    uint32_t TextureId() const {
        return GrTextureGetId(GrTextureRefFromHandle(m_texture));
    }

    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so it exists during the device calls in both.
    CGrRecorder m_recorder{DDI_BACKEND_DX9};
    HGrDevice   m_device = nullptr;
    uint32_t    m_id = 0;
    HandleRec * m_texture = nullptr;
    std::string m_text;
};

} // namespace

// A frame as the renderer drives it: state set before and inside the frame, a reset between
// presents, and the per-frame upkeep after each present.
TEST_F(GrFrame, GoldenFrame) {
    const Plane plane = {{0, 0, 1}, -5};
    GrDeviceSetViewport(m_device, {0, 0, 0.5f, 1});
    GrDeviceSetClipPlanes(m_device, 1, &plane);
    GrDeviceSetFog(m_device, 0xff808080, 10, 100);
    Step("outside a frame: nothing sent");
    GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0xff102030);
    GrDevicePushFog(m_device);
    GrDeviceSetFog(m_device, 0xff0000ff, 1, 2);
    GrDeviceSetFogRange(m_device, 3, 4);
    GrDevicePopFog(m_device);
    GrDeviceSetViewport(m_device, {0.25f, 0.5f, 1, 1});
    GrDeviceSetClipPlanes(m_device, 0, nullptr);
    const float value[4] = {1, 2, 3, 4};
    GrDeviceSetShaderConstant(m_device, 5, value);
    Step("clear applies the pending changes; the frame waits in the buffer");
    GrDevicePresent(m_device);
    Step("present");
    // The reset arrives through the recorder's table, by device id. Plain presents before and
    // after it let the golden text show what the reset adds.
    m_recorder.Table().deviceNotifyReset(m_id);
    GrDevicePresent(m_device);
    Step("present after a reset");
    GrDevicePresent(m_device);
    Step("present");
    GrDevicePushFog(m_device);
    GrDevicePopFog(m_device);
    EXPECT_TRUE(GrDeviceValidate(m_device));
    Step("push and pop outside a frame, then validation");
    EXPECT_TRUE(GrDeviceEndScene(m_device));
    GrDeviceFlush(m_device);
    Step("an empty scene, flush");
    // Graph numbers are replaced by a fixed letter so that the golden text doesn't depend on their
    // values.
    GrExpectGolden("frame", std::regex_replace(m_text, std::regex("graph=[0-9]+"), "graph=G"));

    uint32_t count = 0;
    const float * vectors = nullptr;
    m_recorder.Table().deviceGetShaderConstants(m_id, &count, &vectors);
    // The count is the highest register written plus one: register 5 gives 6. Its floats start at
    // 5 * 4 = 20, and registers 0 to 4 read as zero. ASSERT stops the test here because the reads
    // below rely on this length.
    ASSERT_EQ(count, 6u);
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(vectors[i], 0.0f) << i;
    EXPECT_EQ(vectors[20], 1.0f);
    EXPECT_EQ(vectors[23], 4.0f);
    // Without a handle (the default device): a register in use, then one past the end.
    GrDeviceSetShaderConstant(nullptr, 2, value);
    // Register 7 raises the count to 8, and the skipped register 6 (floats 24 to 27) reads as
    // zero. Register 2 lies at floats 8 to 11.
    GrDeviceSetShaderConstant(nullptr, 7, value);
    m_recorder.Table().deviceGetShaderConstants(m_id, &count, &vectors);
    ASSERT_EQ(count, 8u);
    EXPECT_EQ(vectors[8], 1.0f);
    EXPECT_EQ(vectors[11], 4.0f);
    EXPECT_EQ(vectors[24], 0.0f);
    EXPECT_EQ(vectors[28], 1.0f);
    EXPECT_EQ(vectors[31], 4.0f);
    EXPECT_ASSERTS(GrDevicePopFog(m_device));
    // The numbers are two corners, not a corner and a size: here the right edge 0.4 lies left of
    // 0.5. The next two leave the range 0 to 1.
    EXPECT_ASSERTS(GrDeviceSetViewport(m_device, {0.5f, 0, 0.4f, 1}));
    EXPECT_ASSERTS(GrDeviceSetViewport(m_device, {0, -0.1f, 1, 1}));
    EXPECT_ASSERTS(GrDeviceSetViewport(m_device, {0, 0, 1, 1.5f}));
}

// Without a handle the registers written are the default device's, also after it changes.
TEST_F(GrFrame, ConstantsFollowTheDefaultDevice) {
    const float one[4] = {1, 1, 1, 1}, two[4] = {2, 2, 2, 2};
    // Gives the first float of register 3, at 3 * 4 = 12, or -1 if the device holds too few
    // registers. The guard is needed because EXPECT_EQ carries on after a mismatch.
    auto reg3 = [&](uint32_t id, uint32_t expectedCount) {
        uint32_t count = 0;
        const float * vectors = nullptr;
        m_recorder.Table().deviceGetShaderConstants(id, &count, &vectors);
        EXPECT_EQ(count, expectedCount);
        return count > 3 ? vectors[12] : -1.0f;
    };
    GrDeviceSetShaderConstant(nullptr, 3, one);
    HGrDevice other = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    const uint32_t otherId = GrTestDeviceId(other);
    GrDeviceSetDefault(other);
    GrDeviceSetShaderConstant(nullptr, 3, two);
    EXPECT_EQ(reg3(m_id, 4), 1.0f);
    EXPECT_EQ(reg3(otherId, 4), 2.0f);
    // The default moves back before the other device is closed, so the last write without a handle
    // has a live device to land on.
    GrDeviceSetDefault(m_device);
    HandleClose(other);
    GrDeviceSetShaderConstant(nullptr, 3, two);
    EXPECT_EQ(reg3(m_id, 4), 2.0f);
}

// Operations that must not run inside an open scene.
TEST_F(GrFrame, NoOpenScene) {
    const std::function<void()> operations[] = {
        [&] { GrDeviceGetWindow(m_device); },
        [&] { GrDeviceImeControl(m_device, 1, 0, 0); },
        [&] { GrDeviceCopyBackBuffer(m_device, m_texture); },
        [&] { GrDeviceSetCursor(m_device, m_texture, 0, 0); },
        [&] { GrDeviceSetRenderTarget(m_device, m_texture, false); },
    };
    GrDeviceClear(m_device, GR_CLEAR_COLOR, 0);
    for (const auto & operation : operations)
        EXPECT_ASSERTS(operation());
    EXPECT_TRUE(GrDeviceEndScene(m_device));
    for (const auto & operation : operations)
        operation();
    // No scene is open now, so it is the arguments that assert: no texture together with false.
    // TargetsCursorAndQueries passes true and is accepted.
    EXPECT_ASSERTS(GrDeviceSetRenderTarget(m_device, nullptr, false));
}

TEST_F(GrFrame, TargetsCursorAndQueries) {
    uint32_t texture = TextureId();
    GrDeviceSetRenderTarget(m_device, m_texture, true);
    GrDeviceClear(m_device, GR_CLEAR_COLOR, 0);
    // Back to the back buffer: what was drawn into the texture is sent at once.
    GrDeviceSetRenderTarget(m_device, nullptr, true);
    m_recorder.Answer(DDI_CMD_COPY_BACK_BUFFER, DDI_FAILED);
    EXPECT_FALSE(GrDeviceCopyBackBuffer(m_device, m_texture));
    m_recorder.Answer(DDI_CMD_COPY_BACK_BUFFER, DDI_OK);
    EXPECT_TRUE(GrDeviceCopyBackBuffer(m_device, m_texture));
    EXPECT_TRUE(GrDeviceSetCursor(m_device, m_texture, 3, -4));
    m_recorder.Answer(DDI_CMD_SET_CURSOR, DDI_FAILED);
    EXPECT_FALSE(GrDeviceSetCursor(m_device, nullptr, 0, 0));
    m_recorder.Answer(DDI_CMD_IME_CONTROL, DDI_FAILED);
    EXPECT_FALSE(GrDeviceImeControl(m_device, 2, 1, 5));
    GrDeviceDisableFeatures(m_device, 0xc08000);
    GrDeviceEndScene(m_device);
    char expected[1024];
    // An arrow line closes each batch with its answer: 0 for DDI_OK, 7 for DDI_FAILED. The first
    // batch holds the target switch and the clear together, and a null texture is written as
    // 0xffffffff.
    std::snprintf(expected, sizeof(expected),
                  "b2 SET_RENDER_TARGET texture=0x%x depth=1\nb2 CLEAR flags=0x1 argb=0x0\nb2 -> 0\n"
                  "b2 SET_RENDER_TARGET texture=0xffffffff depth=1\nb2 -> 0\n"
                  "b2 COPY_BACK_BUFFER texture=%u\nb2 -> 7\nb2 COPY_BACK_BUFFER texture=%u\nb2 -> 0\n"
                  "b2 SET_CURSOR texture=0x%x x=3 y=-4\nb2 -> 0\n"
                  "b2 SET_CURSOR texture=0xffffffff x=0 y=0\nb2 -> 7\nb2 IME_CONTROL op=2 list=1 index=5\nb2 -> 7\n"
                  "b2 DISABLE_FEATURES bits=0xc08000\nb2 -> 0\n",
                  texture, texture, texture, texture);
    EXPECT_EQ(m_recorder.Text(), expected);
    // Display modes are counted by asking until the answer is false.
    uint32_t width = 1, height = 1, bits = 1, refresh = 1;
    m_recorder.Answer(DDI_CMD_ENUM_DISPLAY_MODE, DDI_RANGE);
    EXPECT_FALSE(GrDeviceEnumDisplayMode(DDI_BACKEND_DX9, 0, 7, &width, &height, &bits, &refresh));
    EXPECT_EQ(width + height + bits + refresh, 0u);
    EXPECT_ASSERTS(GrDeviceEnumDisplayMode(DDI_BACKEND_DX9, 0, 0, &width, nullptr, &bits, &refresh));
}

// The back end hands "RGB 565" pixels, then none; the scene open before is ended first.
TEST_F(GrFrame, ReadBack) {
    const uint16_t source[2][3] = {{0xf800, 0x07e0, 0x001f}, {0x8410, 0x0000, 0xffff}};
    const void * handed = source;
    // Plays the back end: when the read command is recorded, it calls the command's own converter
    // with the source pixels. The cast holds because the callback is registered for this command
    // alone. It captures by reference, so changing handed later changes what the next read gets.
    m_recorder.OnRecord(DDI_CMD_READ_BACK_BUFFER, [&](uint32_t, const DdiCommand & command) {
        const auto & read = reinterpret_cast<const DdiCmdReadBackBuffer &>(command);
        read.convert(read.pixels, read.format, read.width, read.height, handed, IMG_RGB_565, 3, 2, sizeof(source[0]));
    });
    // The destination is wider than the source and one row taller: only the overlap is written.
    uint32_t image[3][4];
    std::fill(&image[0][0], &image[0][0] + 12, 0xaaaaaaaau);
    GrDeviceClear(m_device, GR_CLEAR_COLOR, 0);
    GrDeviceReadBackBuffer(m_device, IMG_ARGB_8888, {4, 3}, image);
    // Five and six bit channels widen by repeating their top bits: 0x8410 holds 16, 32, 16, which
    // become 0x84, 0x82, 0x84. Alpha is filled with 0xff, and 0xaaaaaaaa marks pixels that must
    // stay untouched.
    const uint32_t expected[3][4] = {{0xffff0000, 0xff00ff00, 0xff0000ff, 0xaaaaaaaa},
                                     {0xff848284, 0xff000000, 0xffffffff, 0xaaaaaaaa},
                                     {0xaaaaaaaa, 0xaaaaaaaa, 0xaaaaaaaa, 0xaaaaaaaa}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image[y][x], expected[y][x]) << x << ", " << y;
    EXPECT_EQ(m_recorder.Text(), "b2 CLEAR flags=0x1 argb=0x0\nb2 -> 0\n"
                                 "b2 READ_BACK_BUFFER convert=set format=0 width=4 height=3 pixels=set\nb2 -> 0\n");
    // With no source pixels the whole destination is zeroed, including the column and row the
    // first read left alone.
    handed = nullptr;
    GrDeviceReadBackBuffer(m_device, IMG_ARGB_8888, {4, 3}, image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image[y][x], 0u) << x << ", " << y;
    EXPECT_ASSERTS(GrDeviceReadBackBuffer(m_device, IMG_DXT1, {4, 4}, image));
    EXPECT_ASSERTS(GrDeviceReadBackBuffer(m_device, IMG_ARGB_8888, {4, 4}, nullptr));
}
